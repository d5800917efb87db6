// The options window from inside the program: what another process cannot
// read under Wine (the menu; the tab texts the e2e suite reads across
// processes too), and the menu's matching rules.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../../src/app/Unit1.h"
#include "../../src/app/Unit2.form.h"
#include "../../src/app/Unit2.h"
#include "../../src/app/Unit3.h"
#include "../../src/winui/MainMenu.h"
#include "ProgramWindows.h"

namespace {

using winui::kAlt;
using winui::kCtrl;
using winui::kShift;
using winui::ShortCut;

// The page captions in page order, written out rather than taken from the
// program's table: slot 4's page comes last; "«" "»" are 0xAB and 0xBB, and
// slot 9's caption has a Latin k.
const std::vector<std::string> kPageCaptions = {
    "Опции",       "Victorina от Lumbo", "AntiMat",      "CF4ServToolsBot",
    "CF4GamesBot", "Мафия",              "Угадай фильм", "PictPubBot",
    "Викторин" "\x6B" "а [бот]", "Игра \xAB" "Сборка\xBB", "Банилка [бот]", "cron [bot]",
    "CommFort",
};

// The slot whose page stands at each position 2..13.
const int kSlotOfPage[] = {0, 0, 1, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 4};

std::string TabCaption(HWND tabs, int index) {
    char text[256] = {};
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    if (!::SendMessageA(tabs, TCM_GETITEMA, index, reinterpret_cast<LPARAM>(&item))) return "<no item>";
    return item.pszText;  // the control may hand back its own buffer
}

std::string MenuString(HMENU menu, UINT position) {
    char text[256] = {};
    ::GetMenuStringA(menu, position, text, sizeof text, MF_BYPOSITION);
    return text;
}

MENUITEMINFOA MenuItemAt(HMENU menu, UINT position, char (&text)[256]) {
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_SUBMENU | MIIM_STRING | MIIM_STATE;
    info.dwTypeData = text;
    info.cch = sizeof text;
    ::GetMenuItemInfoA(menu, position, TRUE, &info);
    return info;
}

TEST(OptionsNotebookInside, TabCaptionsStandInPageOrder) {
    program_windows::App();
    Form2->Handle();  // its windows are made when first needed
    winui::TabbedNotebook* notebook = Form2->Notebook();
    ASSERT_NE(notebook, nullptr);
    const HWND tabs = notebook->Handle();
    ASSERT_EQ(::SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 13);
    std::vector<std::string> captions;
    for (int i = 0; i < 13; ++i) captions.push_back(TabCaption(tabs, i));
    EXPECT_EQ(captions, kPageCaptions);
    EXPECT_EQ(::SendMessageA(tabs, TCM_GETROWCOUNT, 0, 0), 1) << "one row of tabs";
    EXPECT_FALSE(::GetWindowLongA(tabs, GWL_STYLE) & TCS_MULTILINE);
}

TEST(OptionsNotebookInside, EachSlotsControlsStandOnItsOwnPage) {
    program_windows::App();
    Form2->Handle();  // its windows are made when first needed
    winui::TabbedNotebook* notebook = Form2->Notebook();
    ASSERT_NE(notebook, nullptr);
    const auto& pages = notebook->Pages();
    ASSERT_EQ(pages.size(), 13u);
    for (const winui::Control* page : pages) EXPECT_EQ(::GetParent(page->Handle()), notebook->Handle());

    const winui::Control& group = Form2->Find("GroupBox1");
    EXPECT_EQ(group.Parent(), pages[0]);
    for (int position = 2; position <= 13; ++position) {
        const int slot = kSlotOfPage[position];
        SCOPED_TRACE("page " + std::to_string(position) + ", slot " + std::to_string(slot));
        EXPECT_EQ(Form2->Edit(slot).Parent(), pages[position - 1]);
        EXPECT_EQ(Form2->CheckBox(slot).Parent(), &group);
        EXPECT_EQ(Form2->Edit(slot).Name(), "Edit" + std::to_string(slot));
        EXPECT_EQ(Form2->CheckBox(slot).Name(), "CheckBox" + std::to_string(slot));
        const winui::Control& prompt = Form2->At(Form2Row::Label(slot));
        EXPECT_EQ(prompt.Kind(), winui::ControlKind::Label);
        EXPECT_EQ(prompt.Name(), kSlotLayouts[slot - 1].label);
        EXPECT_EQ(prompt.Parent(), pages[position - 1]);
    }
    EXPECT_EQ(Form2->At(Form2Row::GroupBox1).Name(), "GroupBox1");
    EXPECT_EQ(Form2->At(Form2Row::Page1).Name(), "Page1");
}

TEST(OptionsNotebookInside, PagesChangeOneAtATimeAndComeRound) {
    program_windows::App();
    Form2->Handle();  // its windows are made when first needed
    winui::TabbedNotebook* notebook = Form2->Notebook();
    ASSERT_NE(notebook, nullptr);
    const auto shownPages = [&] {
        std::vector<int> shown;
        for (std::size_t i = 0; i < notebook->Pages().size(); ++i) {
            if (::GetWindowLongA(notebook->Pages()[i]->Handle(), GWL_STYLE) & WS_VISIBLE)
                shown.push_back(static_cast<int>(i));
        }
        return shown;
    };
    EXPECT_EQ(notebook->PageIndex(), 0) << "page 1 shows first";
    EXPECT_EQ(shownPages(), std::vector<int>{0});
    notebook->SelectNextPage(false);
    EXPECT_EQ(notebook->PageIndex(), 12);
    EXPECT_EQ(shownPages(), std::vector<int>{12});
    notebook->SelectNextPage(true);
    EXPECT_EQ(notebook->PageIndex(), 0);
    notebook->SelectNextPage(true);
    EXPECT_EQ(shownPages(), std::vector<int>{1});
    notebook->SetPageIndex(0);
}

TEST(OptionsMenuInside, StructureCaptionsAndOwnerDrawing) {
    program_windows::App();
    const HMENU bar = ::GetMenu(Form2->Handle());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(::GetMenu(Form1->Handle()), nullptr);
    EXPECT_EQ(::GetMenu(Form3->Handle()), nullptr);
    ASSERT_EQ(::GetMenuItemCount(bar), 2);
    EXPECT_EQ(MenuString(bar, 0), "&Меню");
    EXPECT_EQ(MenuString(bar, 1), "&Help");

    char text[256];
    const MENUITEMINFOA n1 = MenuItemAt(bar, 0, text);
    EXPECT_TRUE(n1.fType & MFT_OWNERDRAW);
    ASSERT_NE(n1.hSubMenu, nullptr);
    ASSERT_EQ(::GetMenuItemCount(n1.hSubMenu), 2);
    const MENUITEMINFOA n30 = MenuItemAt(n1.hSubMenu, 0, text);
    EXPECT_TRUE(n30.fType & MFT_SEPARATOR);
    const MENUITEMINFOA n4 = MenuItemAt(n1.hSubMenu, 1, text);
    EXPECT_STREQ(text, "Выход");
    EXPECT_TRUE(n4.fType & MFT_OWNERDRAW);
    EXPECT_FALSE(n4.fType & MFT_SEPARATOR);
    EXPECT_EQ(n4.hSubMenu, nullptr);
    EXPECT_FALSE(n4.fState & MFS_DISABLED);

    const MENUITEMINFOA help1 = MenuItemAt(bar, 1, text);
    EXPECT_STREQ(text, "&Help");
    ASSERT_NE(help1.hSubMenu, nullptr);
    ASSERT_EQ(::GetMenuItemCount(help1.hSubMenu), 1);
    const MENUITEMINFOA n9 = MenuItemAt(help1.hSubMenu, 0, text);
    EXPECT_STREQ(text, "&О программе");
    EXPECT_TRUE(n9.fType & MFT_OWNERDRAW);
    EXPECT_EQ(n9.hSubMenu, nullptr);

    // The shortcut values as the form description stores them.
    EXPECT_EQ(Form2->Menu()->Item("N1").ShortCutKey(), 16449);
    EXPECT_EQ(Form2->Menu()->Item("N9").ShortCutKey(), 112);
    for (const char* name : {"N30", "N4", "Help1"}) EXPECT_EQ(Form2->Menu()->Item(name).ShortCutKey(), 0) << name;
}

TEST(OptionsMenuInside, ShortCutTextAsADropDownShowsIt) {
    const struct {
        ShortCut shortcut;
        const char* text;
    } cases[] = {
        {VK_F1, "F1"},
        {kCtrl | 'A', "Ctrl+A"},
        {kShift | kAlt | VK_F5, "Shift+Alt+F5"},
        {kCtrl | '0', "Ctrl+0"},
        {VK_F12, "F12"},
        {0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(winui::ShortCutText(c.shortcut), c.text) << c.shortcut;
}

// On every code page: the system asks with a Unicode character.
TEST(OptionsMenuInside, AcceleratorLettersAnswerMenuChar) {
    program_windows::App();
    winui::MainMenu* menu = Form2->Menu();
    ASSERT_NE(menu, nullptr);
    const HMENU bar = menu->Handle();
    const HMENU n1 = menu->Item("N1").SubMenu();
    const HMENU help = menu->Item("Help1").SubMenu();
    const struct {
        const char* what;
        wchar_t key;
        HMENU menu;
        LRESULT answer;
    } cases[] = {
        {"м on the bar", L'м', bar, MAKELRESULT(0, MNC_EXECUTE)},
        {"М on the bar", L'М', bar, MAKELRESULT(0, MNC_EXECUTE)},
        {"h on the bar", L'h', bar, MAKELRESULT(1, MNC_EXECUTE)},
        {"H on the bar", L'H', bar, MAKELRESULT(1, MNC_EXECUTE)},
        {"Latin M is not М", L'M', bar, MAKELRESULT(0, MNC_IGNORE)},
        {"i with grave, which the byte of м reads as at code page 1252, is not м", L'ì', bar, MAKELRESULT(0, MNC_IGNORE)},
        {"о in Help", L'о', help, MAKELRESULT(0, MNC_EXECUTE)},
        {"О in Help", L'О', help, MAKELRESULT(0, MNC_EXECUTE)},
        {"h in Help", L'h', help, MAKELRESULT(0, MNC_IGNORE)},
        {"В of Выход, which has no accelerator", L'в', n1, MAKELRESULT(0, MNC_IGNORE)},
    };
    const bool russian = ::GetACP() == 1251;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(menu->MenuChar(c.key, c.menu), c.answer);
        // The same through the window, as the system asks it while a menu is open.
        const WPARAM flags = c.menu == bar ? 0 : MF_POPUP;
        EXPECT_EQ(::SendMessageW(Form2->Handle(), WM_MENUCHAR, MAKEWPARAM(c.key, flags), reinterpret_cast<LPARAM>(c.menu)),
                  c.answer);
        // And as an ANSI program would ask, in the code page's own byte.
        char ansi = 0;
        BOOL lost = FALSE;
        if (russian && ::WideCharToMultiByte(1251, 0, &c.key, 1, &ansi, 1, nullptr, &lost) == 1 && !lost) {
            EXPECT_EQ(::SendMessageA(Form2->Handle(), WM_MENUCHAR, MAKEWPARAM(static_cast<unsigned char>(ansi), flags),
                                     reinterpret_cast<LPARAM>(c.menu)),
                      c.answer);
        }
    }
}

// A menu of our own to show the matching rule: depth-first in menu order,
// the bar items included, parents clicked before the item, and a disabled
// item or parent stops the click but still uses the key up.
class ShortcutMatching : public testing::Test {
protected:
    static constexpr winui::MenuItemSpec kItems[] = {
        {"File", nullptr, "&File"},
        {"Open", "File", "Open", VK_F2},
        {"Recent", "File", "Recent"},
        {"First", "Recent", "First", VK_F3},
        {"Edit", nullptr, "&Edit", VK_F2},
        {"Tools", nullptr, "&Tools", VK_F4},
        {"Options", "Tools", "Options", VK_F4},
        {"Last", "Tools", "Last", kCtrl | VK_F3},
    };

    ShortcutMatching() : menu(kItems) {
        for (const auto& row : kItems) {
            const std::string name = row.name;
            menu.Item(row.name).OnClick = [this, name] { clicked.push_back(name); };
        }
    }

    // Clicks what the menu says the shortcut clicks, as the form does.
    bool Press(ShortCut shortcut) {
        clicked.clear();
        const auto match = menu.ItemsClickedBy(shortcut);
        if (!match) return false;
        for (const winui::MenuItem* item : match->clicks) item->OnClick();
        return true;
    }

    winui::MainMenu menu;
    std::vector<std::string> clicked;
};

TEST_F(ShortcutMatching, FirstItemInDepthFirstOrderIsClickedWithItsParentsFirst) {
    using Names = std::vector<std::string>;
    EXPECT_TRUE(Press(VK_F2));
    EXPECT_EQ(clicked, (Names{"File", "Open"})) << "Open comes before the bar item Edit";
    EXPECT_TRUE(Press(VK_F3));
    EXPECT_EQ(clicked, (Names{"File", "Recent", "First"}));
    EXPECT_TRUE(Press(VK_F4));
    EXPECT_EQ(clicked, (Names{"Tools"})) << "a bar item is looked at before its items";
    EXPECT_TRUE(Press(kCtrl | VK_F3));
    EXPECT_EQ(clicked, (Names{"Tools", "Last"})) << "the modifiers are part of the shortcut";
    EXPECT_FALSE(Press(VK_F5));
    EXPECT_TRUE(clicked.empty());
    EXPECT_FALSE(Press(kShift | VK_F2));
    EXPECT_FALSE(Press(kAlt | VK_F3));
    EXPECT_TRUE(clicked.empty());
}

TEST_F(ShortcutMatching, DisabledItemOrParentClicksNothingButUsesTheKeyUp) {
    const struct {
        const char* disabled;
        ShortCut shortcut;
    } cases[] = {
        {"First", VK_F3},
        {"Recent", VK_F3},
        {"File", VK_F3},
        {"Open", VK_F2},  // the bar item Edit with the same shortcut is not tried instead
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disabled);
        menu.Item(c.disabled).SetEnabled(false);
        EXPECT_TRUE(Press(c.shortcut));
        EXPECT_TRUE(clicked.empty()) << clicked.front();
        menu.Item(c.disabled).SetEnabled(true);
    }
}

TEST(OptionsMenuInside, CtrlAIsUsedUpByTheMenuAndF1ClicksOnlyTheAboutItem) {
    program_windows::App();
    Form2->Handle();
    winui::MainMenu* menu = Form2->Menu();
    ASSERT_NE(menu, nullptr);
    const auto clickedBy = [&](ShortCut shortcut) -> std::optional<std::vector<std::string>> {
        const auto match = menu->ItemsClickedBy(shortcut);
        if (!match) return std::nullopt;
        std::vector<std::string> names;
        for (const winui::MenuItem* item : match->clicks) names.push_back(item->Name());
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(clickedBy(kCtrl | 'A'), Names{"N1"});
    EXPECT_FALSE(menu->Item("N1").OnClick) << "N1 does nothing of its own";
    EXPECT_EQ(clickedBy(VK_F1), (Names{"Help1", "N9"}));
    EXPECT_FALSE(menu->Item("Help1").OnClick);
    EXPECT_TRUE(menu->Item("N9").OnClick);
    EXPECT_EQ(clickedBy('A'), std::nullopt);
    EXPECT_EQ(clickedBy(kShift | VK_F1), std::nullopt);
    EXPECT_EQ(clickedBy(VK_ESCAPE), std::nullopt);

    // The form looks at the key before the path field does, with the
    // modifiers held at that moment. Ctrl+Alt (AltGr on many keyboards) is
    // a key press of WM_KEYDOWN whose Alt bit is clear; it is not Ctrl+A,
    // and what it types reaches the field.
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    const struct {
        const char* what;
        std::vector<int> held;
        UINT message;
        LPARAM lParam;
        ShortCut shortcut;
        bool usedUp;
    } cases[] = {
        {"Ctrl", {VK_CONTROL}, WM_KEYDOWN, 0x001E0001, kCtrl | 'A', true},
        {"Ctrl+Alt", {VK_CONTROL, VK_MENU}, WM_KEYDOWN, 0x001E0001, kCtrl | kAlt | 'A', false},
        {"Ctrl+Shift", {VK_CONTROL, VK_SHIFT}, WM_KEYDOWN, 0x001E0001, kCtrl | kShift | 'A', false},
        {"none", {}, WM_KEYDOWN, 0x001E0001, 'A', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BYTE held[256];
        std::copy(std::begin(keys), std::end(keys), held);
        for (int key : c.held) held[key] = 0x80;
        ::SetKeyboardState(held);
        MSG message{Form2->Edit(1).Handle(), c.message, 'A', c.lParam, 0, {}};
        const ShortCut shortcut = winui::ShortCutOfKey(message);
        const bool usedUp = Form2->PreprocessKey(message);
        ::SetKeyboardState(keys);
        EXPECT_EQ(shortcut, c.shortcut);
        EXPECT_EQ(usedUp, c.usedUp);
    }
}

// Ctrl+Tab turns the page; with Alt held too (Ctrl+Alt, or AltGr) it is a
// key press of WM_KEYDOWN all the same, and is none of the form's.
TEST(OptionsNotebookInside, CtrlTabTurnsThePageButNotWithAltHeld) {
    program_windows::App();
    Form2->Handle();
    winui::TabbedNotebook* notebook = Form2->Notebook();
    ASSERT_NE(notebook, nullptr);
    notebook->SetPageIndex(0);
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);
    const struct {
        const char* what;
        std::vector<int> held;
        bool usedUp;
        int page;
    } cases[] = {
        {"Ctrl", {VK_CONTROL}, true, 1},
        {"Ctrl+Alt", {VK_CONTROL, VK_MENU}, false, 0},
        {"Ctrl+Shift+Alt", {VK_CONTROL, VK_SHIFT, VK_MENU}, false, 0},
        {"Ctrl+Shift", {VK_CONTROL, VK_SHIFT}, true, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        notebook->SetPageIndex(0);
        BYTE held[256];
        std::copy(std::begin(keys), std::end(keys), held);
        for (int key : c.held) held[key] = 0x80;
        ::SetKeyboardState(held);
        MSG message{Form2->Edit(1).Handle(), WM_KEYDOWN, VK_TAB, 0x000F0001, 0, {}};
        const bool usedUp = Form2->PreprocessKey(message);
        ::SetKeyboardState(keys);
        EXPECT_EQ(usedUp, c.usedUp);
        EXPECT_EQ(notebook->PageIndex(), c.page);
    }
    notebook->SetPageIndex(0);
}

}  // namespace
