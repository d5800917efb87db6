// The options window driven through the real launcher: opened with
// "Настройки", read across processes, clicked and typed into as a user would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "../common/StartRecords.h"
#include "Harness.h"

using namespace e2e;

namespace {

// Heights are not kept, since each kind of control has one: 17 for a check box, 13 for a prompt,
// 21 for a path field.
struct Place {
    int left, top, width;
};

// The slots as the window must show them, written out here rather than taken
// from the program's table. "«" and "»" are the code page's 0xAB and 0xBB.
struct ExpectedSlot {
    // Counts from 1 and is the number in the settings keys: slot 3 owns "check3" and "Edit3".
    int slot;
    // The check box's text, which is not the tab's caption for every slot: slots 3, 7, 9, 11 and
    // 12 differ. Both are compared exactly, odd spellings included.
    const char* checkBox;
    const char* page;
    // Counts from 1, with the page of check boxes as page 1, so slot pages run from 2 to 13. The
    // tab control counts from 0, hence the "- 1" wherever a position is turned into a tab index.
    int pagePosition;
    const char* prompt;
    // The label's width is the designed one. The real label follows its font, so it is compared
    // with a tolerance, unlike the other two.
    Place check, label, edit;
};

// Rows must stay in slot order because SlotAt indexes by position. Page order is different: slot 4
// sits on the last page, 13, and slots 5 to 12 on pages 5 to 12. The literals are split around the
// \x escapes because an escape takes in every hex digit that follows it; the \x6B in slot 9's page
// caption is a Latin "k" among Cyrillic letters.
const ExpectedSlot kExpected[] = {
    {1, "Victorina от Lumbo", "Victorina от Lumbo", 2, "Укажите путь до бота Victorina от Lumbo", {16, 24, 217},
     {88, 32, 236}, {8, 104, 409}},
    {2, "AntiMat", "AntiMat", 3, "Укажите путь до бота AntiMat", {16, 48, 97}, {112, 48, 179}, {8, 136, 409}},
    {3, "CF4SevToolsBot", "CF4ServToolsBot", 4, "Укажите путь до бота CF4ServToolsBot", {16, 72, 129},
     {96, 56, 234}, {8, 96, 409}},
    {4, "CommFort", "CommFort", 13, "Укажите путь до CommFort чата ", {160, 96, 97}, {104, 56, 194},
     {8, 120, 409}},
    {5, "CF4GamesBot", "CF4GamesBot", 5, "Укажите путь до бота CF4GamesBot", {16, 96, 97}, {104, 40, 215},
     {16, 136, 385}},
    {6, "Мафия", "Мафия", 6, "Укажите путь до бота Мафия", {16, 120, 97}, {120, 64, 176}, {8, 136, 409}},
    {7, "Угодай фильм", "Угадай фильм", 7, "Укажите путь до бота Угадай фильм", {16, 144, 113}, {96, 56, 222},
     {8, 136, 409}},
    {8, "PictPubBot", "PictPubBot", 8, "Укажите путь до бота PictPubBot", {16, 168, 97}, {104, 48, 199},
     {16, 144, 401}},
    {9, "Викторина (бот)", "Викторин" "\x6B" "а [бот]", 9, "Укажите путь до  Викторина (бот)", {16, 192, 105},
     {104, 56, 204}, {8, 136, 401}},
    {10, "Игра \xAB" "Сборка\xBB", "Игра \xAB" "Сборка\xBB", 10, "Укажите путь до бота Игра \xAB" "Сборка\xBB",
     {160, 24, 97}, {104, 48, 226}, {8, 144, 409}},
    {11, "Банилка (бот)", "Банилка [бот]", 11, "Укажите путь до Банилка (бот)", {160, 48, 97}, {112, 64, 187},
     {8, 152, 409}},
    {12, "cron (bot)", "cron [bot]", 12, "Укажите путь до cron (bot)", {160, 72, 97}, {128, 40, 160},
     {8, 128, 409}},
};

// Takes 1 to 12 and does not check the range.
const ExpectedSlot& SlotAt(int slot) { return kExpected[slot - 1]; }

const ExpectedSlot& SlotOfPage(int pagePosition) {
    for (const ExpectedSlot& s : kExpected) {
        if (s.pagePosition == pagePosition) return s;
    }
    // Page 1 ends up here too, since it holds the check boxes and belongs to no slot; callers deal
    // with it before they ask.
    throw std::logic_error("no slot on that page");
}

// Builds the text of a settings file with the one section the tests use. The map sorts the keys as
// text, so "Edit10" comes before "Edit2"; an empty value still writes its key, as "Edit2=".
std::string Settings(const std::map<std::string, std::string>& values) {
    std::string text = "[tools]\r\n";
    for (const auto& [key, value] : values) text += key + "=" + value + "\r\n";
    return text;
}

HWND FindByText(HWND parent, const std::string& text) { return FindChild(parent, {}, text); }

// Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so a bare file name comes
// back whole.
std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

TEST(OptionsWindow, OpensModallyInItsPlaceAndGivesTheMainWindowBack) {
    Session session;
    session.Start();
    HWND options = session.OpenOptions();
    ASSERT_NE(options, nullptr) << session.Evidence();
    // Modality is judged by its effect: the owner is disabled while the options window is up, and
    // must be enabled again after it closes.
    EXPECT_FALSE(::IsWindowEnabled(session.Main())) << "the main window takes no input meanwhile";

    // Rectangles are compared as text, so a failure prints both in readable form. The four numbers
    // are left, top, width and height.
    EXPECT_EQ(DescribeRect(ScreenRect(options)), DescribeRect(347, 145, 473, 408));
    const DWORD style = StyleOf(options);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(ExStyleOf(options) & WS_EX_TOOLWINDOW);

    HWND tabRow = TabRowOf(options);
    ASSERT_NE(tabRow, nullptr) << session.Evidence();
    EXPECT_EQ(DescribeRect(RectInParent(tabRow)), DescribeRect(16, 8, 433, 281));
    HWND ok = FindChild(options, "Button", "ОК");
    ASSERT_NE(ok, nullptr) << session.Evidence();
    EXPECT_EQ(::GetParent(ok), options);
    EXPECT_EQ(DescribeRect(RectInParent(ok)), DescribeRect(184, 304, 75, 25));
    EXPECT_EQ(SelectedTab(tabRow), 0);
    EXPECT_TRUE(WaitForFocus(options, tabRow)) << "the first showing focuses the tab row" << session.Evidence();

    // Escape closes nothing. The Ctrl+Tab typed after it shows when it has been handled.
    PressKey(VK_ESCAPE);
    PressKey(VK_TAB, true);
    // Keys are handled in the order typed, so once the second tab is selected the Escape before it
    // has been handled as well, and the checks below are not made too early.
    ASSERT_TRUE(WaitUntil([&] { return SelectedTab(tabRow) == 1; })) << session.Evidence();
    EXPECT_TRUE(::IsWindowVisible(options));
    EXPECT_FALSE(::IsWindowEnabled(session.Main()));

    Click(ok);
    ASSERT_TRUE(session.App().WaitForWindowGone(facts::kOptionsCaption)) << session.Evidence();
    // Polled separately, because the options window being gone does not by itself show that the
    // main window takes input again.
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(session.Main()) != FALSE; }));
    EXPECT_TRUE(session.App().Running()) << "closing the options window ends nothing";
}

TEST(OptionsWindow, TabRowAndFirstPageShowTheSlotTable) {
    // Only slots 3 and 7 are switched off. The other ten have no key at all, so the same run also
    // shows that a missing key means ticked.
    Session session(SessionArgs().WithSettings(Settings({{"check3", "0"}, {"check7", "0"}})));
    session.Start();
    HWND options = session.OpenOptions();
    ASSERT_NE(options, nullptr) << session.Evidence();
    HWND tabRow = TabRowOf(options);
    ASSERT_NE(tabRow, nullptr) << session.Evidence();

    std::vector<std::string> expectedCaptions{facts::kOptionsPageCaption};
    // Built in page order, not slot order, so slot 4's caption comes last.
    for (int page = 2; page <= 13; ++page) expectedCaptions.push_back(SlotOfPage(page).page);
    EXPECT_EQ(TabCaptions(session.App().Process(), tabRow), expectedCaptions);

    HWND group = FindByText(options, "Боты");
    ASSERT_NE(group, nullptr) << session.Evidence();
    // The group must be a direct child of the page in front, which ties the boxes to the first
    // tab.
    EXPECT_EQ(::GetParent(group), VisiblePage(tabRow));
    EXPECT_EQ(DescribeRect(RectInParent(group)), DescribeRect(48, 8, 321, 241));

    // Collects the expected focus stops: twelve boxes, then the button, then the tab row again, 14
    // in all.
    std::vector<HWND> tabOrder;
    for (const ExpectedSlot& slot : kExpected) {
        SCOPED_TRACE("slot " + std::to_string(slot.slot));
        HWND box = FindChild(group, "Button", slot.checkBox);
        ASSERT_NE(box, nullptr) << session.Evidence();
        // The button type is a number in the low style bits, not a flag, so it is masked out and
        // compared whole.
        EXPECT_EQ(StyleOf(box) & BS_TYPEMASK, static_cast<DWORD>(BS_AUTOCHECKBOX));
        EXPECT_EQ(DescribeRect(RectInParent(box)), DescribeRect(slot.check.left, slot.check.top, slot.check.width, 17));
        EXPECT_EQ(IsChecked(box), slot.slot != 3 && slot.slot != 7);
        tabOrder.push_back(box);
    }
    // The loop proves that each expected box is there; the count proves that the group holds no
    // others.
    EXPECT_EQ(Children(group, "Button").size(), std::size_t{facts::kSlotCount});

    // Tab from the tab row walks the boxes in slot order, then the button, then back.
    tabOrder.push_back(FindChild(options, "Button", "ОК"));
    tabOrder.push_back(tabRow);
    ASSERT_TRUE(WaitForFocus(options, tabRow)) << session.Evidence();
    // Each press waits for its focus before the next one, so a failure names the exact stop that
    // went wrong. The last of the 14 presses brings the focus back to the tab row.
    for (std::size_t i = 0; i < tabOrder.size(); ++i) {
        PressKey(VK_TAB);
        ASSERT_TRUE(WaitForFocus(options, tabOrder[i]))
            << "Tab number " << i + 1 << " should focus \"" << TextOf(tabOrder[i]) << "\", focus is on \""
            << TextOf(FocusOf(options)) << "\"" << session.Evidence();
    }
    PressKey(VK_TAB, false, true);
    // From the tab row, the last of the 14 entries, one step back is entry 12 counted from 0: the
    // "ОК" button.
    EXPECT_TRUE(WaitForFocus(options, tabOrder[tabOrder.size() - 2])) << "Shift+Tab goes back";
}

TEST(OptionsWindow, EachSlotPageShowsItsPromptAndPathField) {
    std::map<std::string, std::string> values;
    // Every slot gets a different path, such as "D:\bot7.exe" for slot 7, so a page wired to
    // another slot's field shows up at once.
    for (const ExpectedSlot& slot : kExpected) values["Edit" + std::to_string(slot.slot)] = "D:\\bot" + std::to_string(slot.slot) + ".exe";
    Session session(SessionArgs().WithSettings(Settings(values)));
    session.Start();
    HWND options = session.OpenOptions();
    ASSERT_NE(options, nullptr) << session.Evidence();
    HWND tabRow = TabRowOf(options);
    ASSERT_NE(tabRow, nullptr) << session.Evidence();

    // Checks the page expected in front, by its position from 1. The ASSERT macros leave only this
    // lambda when they fail; the test itself then goes on with its next step.
    const auto expectPage = [&](int pagePosition) {
        SCOPED_TRACE("page " + std::to_string(pagePosition));
        ASSERT_TRUE(WaitUntil([&] { return SelectedTab(tabRow) == pagePosition - 1; })) << session.Evidence();
        HWND page = nullptr;
        // The selected tab and the page shown are waited for separately, as the index may change
        // before the page appears.
        ASSERT_TRUE(WaitUntil([&] { return (page = VisiblePage(tabRow)) != nullptr; })) << session.Evidence();
        // Page 1 has no prompt or path field, and SlotOfPage would throw for it.
        if (pagePosition == 1) {
            EXPECT_EQ(::GetParent(FindByText(options, "Боты")), page);
            return;
        }
        const ExpectedSlot& slot = SlotOfPage(pagePosition);
        HWND label = OnlyChild(page, "Static");
        HWND edit = OnlyChild(page, "Edit");
        ASSERT_NE(label, nullptr) << session.Evidence();
        ASSERT_NE(edit, nullptr) << session.Evidence();
        EXPECT_EQ(TextOf(label), slot.prompt);
        const RECT at = RectInParent(label);
        // The width is put as 0 on both sides, which leaves only position and height to this
        // comparison; the width is judged below.
        EXPECT_EQ(DescribeRect(at.left, at.top, 0, at.bottom - at.top), DescribeRect(slot.label.left, slot.label.top, 0, 13));
        // The label takes its text's width in the bold form font, which Wine's
        // look-alike font makes a little different from the designed one.
        const int width = at.right - at.left;
        // Two checks on the width: it must equal the text as measured here in the bold form font,
        // and stay within an eighth of the design. For slot 1, designed at 236, that allows 29
        // pixels either way.
        EXPECT_EQ(width, TextExtent(slot.prompt, -11, true).cx);
        EXPECT_NEAR(width, slot.label.width, slot.label.width / 8);
        EXPECT_EQ(DescribeRect(RectInParent(edit)), DescribeRect(slot.edit.left, slot.edit.top, slot.edit.width, 21));
        EXPECT_EQ(TextOf(edit), "D:\\bot" + std::to_string(slot.slot) + ".exe") << "the slot's own path field";
    };

    // A click on a tab, then the arrow keys on the tab row it focuses.
    ASSERT_NE(session.OpenSlotPage(options, 2), nullptr) << session.Evidence();
    // Tab index 2 is page 3. From there Right leads to page 4, Left twice to page 2, and
    // Ctrl+Shift+Tab to page 1.
    expectPage(3);
    EXPECT_TRUE(WaitForFocus(options, tabRow));
    PressKey(VK_RIGHT);
    expectPage(4);
    PressKey(VK_LEFT);
    PressKey(VK_LEFT);
    expectPage(2);
    PressKey(VK_TAB, true, true);
    expectPage(1);

    // Ctrl+Tab walks every page in order and comes round to the first.
    for (int page = 2; page <= 13; ++page) {
        PressKey(VK_TAB, true);
        expectPage(page);
    }
    // The walk above ended on page 13, so this press must wrap to page 1, and the one with Shift
    // must wrap back to 13.
    PressKey(VK_TAB, true);
    expectPage(1);
    PressKey(VK_TAB, true, true);
    expectPage(13);
    EXPECT_EQ(FocusOf(options), tabRow) << "switching pages leaves the focus on the tab row";

    // On a slot page Tab walks the tab row, the page's path field, the button.
    HWND edit = OnlyChild(VisiblePage(tabRow), "Edit");
    // Page 13 is in front after the wrap, so the path field expected next is slot 4's.
    PressKey(VK_TAB);
    EXPECT_TRUE(WaitForFocus(options, edit)) << session.Evidence();
    PressKey(VK_TAB);
    EXPECT_TRUE(WaitForFocus(options, FindChild(options, "Button", "ОК"))) << session.Evidence();
    PressKey(VK_TAB);
    EXPECT_TRUE(WaitForFocus(options, tabRow)) << session.Evidence();
}

// The ways a user closes the window; each must keep what was changed.
struct Closer {
    // Shown in the trace of a failure, to tell which way of closing was in use.
    const char* name;
    // Returns whether the closing action could be carried out, not whether the window has closed;
    // the test waits for that itself.
    std::function<bool(Session&, HWND)> close;
};

const Closer kClosers[] = {
    {"menu item Выход",
     [](Session&, HWND options) {
         POINT bar{};
         // 12 pixels from the left edge falls on the first menu of the bar.
         if (!MenuBarPoint(options, 12, bar)) return false;
         ClickAt(bar);
         // The keys must wait for the drop-down: typed earlier, they would go to the window
         // instead of the menu.
         if (!WaitForDropDown(options)) return false;
         // A drop-down opened with the mouse has no item chosen yet; Down moves to the first one
         // and Return runs it.
         PressKey(VK_DOWN);
         PressKey(VK_RETURN);
         return true;
     }},
    {"button ОК",
     [](Session&, HWND options) {
         HWND ok = FindChild(options, "Button", "ОК");
         if (!ok) return false;
         Click(ok);
         return true;
     }},
    {"caption close button", [](Session&, HWND options) { return ClickCloseButton(options); }},
};

// Runs the same scenario once for each way of closing, each time with a new launcher. Slot 1 is
// unticked, slot 2 gets a path typed in and slot 3 is left alone; then the programs started and
// the settings file must both show the changes.
TEST(OptionsWindow, ChangesHoldHoweverTheWindowIsClosed) {
    for (const Closer& closer : kClosers) {
        SCOPED_TRACE(closer.name);
        std::map<std::string, std::string> values{{"Edit1", "a.exe"}, {"Edit2", ""}, {"Edit3", "c.exe"}};
        // Slots 4 to 12 are switched off so that only the first three can account for a start.
        for (int slot = 4; slot <= facts::kSlotCount; ++slot) values["check" + std::to_string(slot)] = "0";
        // a.exe is really there, so its missing start can only come from the unticked box and not
        // from a missing file.
        Session session(SessionArgs().WithSettings(Settings(values)).WithPrograms({"a.exe", "b.exe", "c.exe"}));
        session.Start();
        HWND options = session.OpenOptions();
        ASSERT_NE(options, nullptr) << session.Evidence();
        HWND tabRow = TabRowOf(options);
        ASSERT_NE(tabRow, nullptr) << session.Evidence();

        HWND box1 = FindChild(options, "Button", SlotAt(1).checkBox);
        ASSERT_NE(box1, nullptr) << session.Evidence();
        // The click below toggles the box, so it unticks only if the box was ticked to begin with.
        ASSERT_TRUE(IsChecked(box1));
        Click(box1);
        ASSERT_TRUE(WaitUntil([&] { return !IsChecked(box1); })) << session.Evidence();

        HWND edit2 = session.OpenSlotPage(options, SlotAt(2).pagePosition - 1);
        ASSERT_NE(edit2, nullptr) << session.Evidence();
        // The field starts empty and cannot identify its slot; the prompt on the same page does.
        ASSERT_EQ(TextOf(OnlyChild(::GetParent(edit2), "Static")), SlotAt(2).prompt) << session.Evidence();
        Click(edit2);
        ASSERT_TRUE(WaitForFocus(options, edit2)) << session.Evidence();
        TypeText("b.exe");
        // Waits for the whole text, since the window must not be closed while typed characters are
        // still on their way.
        ASSERT_TRUE(WaitUntil([&] { return TextOf(edit2) == "b.exe"; })) << TextOf(edit2) << session.Evidence();

        ASSERT_TRUE(closer.close(session, options)) << session.Evidence();
        ASSERT_TRUE(session.App().WaitForWindowGone(facts::kOptionsCaption)) << session.Evidence();
        // The main window ignores clicks while it is disabled, so the click on its button has to
        // wait for this.
        ASSERT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(session.Main()) != FALSE; })) << session.Evidence();

        // This caption is in Latin letters, while the options window's "ОК" is in Cyrillic; the
        // two are not interchangeable in a search by text.
        Click(FindChild(session.Main(), "Button", "OK"));
        ASSERT_TRUE(session.App().WaitForExit()) << session.Evidence();
        // Slot 1 is off. Once every program has ended, every start is written down.
        std::vector<std::string> started;
        for (const auto& record : session.Starts()) started.push_back(BaseName(record["exe"]));
        // The order counts too: slot 2's program is recorded before slot 3's.
        EXPECT_EQ(started, (std::vector<std::string>{"b.exe", "c.exe"}));

        const std::string file = session.SettingsPath();
        // The file is checked apart from the starts, to show that the changes were also saved.
        // "check2" and "check3" were not in the file written at the start, so their "1" comes from
        // the launcher.
        EXPECT_EQ(SettingsValue(file, "check1"), "0");
        EXPECT_EQ(SettingsValue(file, "Edit1"), "a.exe") << "unticking leaves the path";
        EXPECT_EQ(SettingsValue(file, "check2"), "1");
        EXPECT_EQ(SettingsValue(file, "Edit2"), "b.exe");
        EXPECT_EQ(SettingsValue(file, "check3"), "1");
        EXPECT_EQ(SettingsValue(file, "Edit3"), "c.exe");
    }
}

TEST(OptionsWindow, MenuDropDownsOpenFromTheBarAndByTheirAccelerators) {
    Session session;
    session.Start();
    HWND options = session.OpenOptions();
    ASSERT_NE(options, nullptr) << session.Evidence();
    const auto openDropDown = [&] { return WaitForDropDown(options); };
    const auto closeMenu = [&] { return EscapeFromMenu(options); };
    const RECT client = ClientRectOnScreen(options);

    // A click on the bar over "&Меню" opens its drop-down below it.
    POINT bar{};
    ASSERT_TRUE(MenuBarPoint(options, 12, bar)) << session.Evidence();
    // Screen coordinates grow downwards, so a point on the bar lies above the client area's top.
    EXPECT_LT(bar.y, client.top);
    ClickAt(bar);
    HWND clicked = openDropDown();
    ASSERT_NE(clicked, nullptr) << session.Evidence();
    // Kept as the reference for the two accelerators: Alt+H must open further to the right, and
    // the first menu's accelerator at exactly this left edge.
    const RECT menuDropDown = ScreenRect(clicked);
    EXPECT_LE(std::abs(menuDropDown.left - client.left), 8) << DescribeRect(menuDropDown);
    EXPECT_GE(menuDropDown.top, client.top - 4);
    // The menu has to be gone before the next key, or Alt+H would go to the open menu and not to
    // the window.
    ASSERT_TRUE(closeMenu()) << session.Evidence();

    // Alt+H, typed, opens "&Help", the second item; its one item is "&О программе".
    PressKey('H', false, false, true);
    HWND help = openDropDown();
    ASSERT_NE(help, nullptr) << session.Evidence();
    const RECT helpDropDown = ScreenRect(help);
    EXPECT_GT(helpDropDown.left, menuDropDown.left + 10) << DescribeRect(helpDropDown);
    PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    HWND about = session.App().WaitForWindow(facts::kAboutCaption);
    ASSERT_NE(about, nullptr) << session.Evidence();
    // Return closes the About window through its focused button.
    PressKey(VK_RETURN);
    ASSERT_TRUE(session.App().WaitForWindowGone(facts::kAboutCaption)) << session.Evidence();
    // Both conditions matter: an enabled window that is not yet in front would not receive the
    // keys typed later.
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(options) && ::GetForegroundWindow() == options; }))
        << session.Evidence();

    // Alt+М cannot be typed on this keyboard. What the window gets from it
    // is the character the key makes, with Alt held: the code page's 'м'. It
    // opens the first item's drop-down, whose "Выход" closes the window.
    ::PostMessageA(options, WM_SYSCHAR, static_cast<unsigned char>('м'), 0x20000001);
    HWND menu = openDropDown();
    ASSERT_NE(menu, nullptr) << session.Evidence();
    // The same left edge as the drop-down opened by the mouse shows that it is the same menu.
    EXPECT_EQ(ScreenRect(menu).left, menuDropDown.left) << DescribeRect(ScreenRect(menu));
    PressKey(VK_DOWN);
    PressKey(VK_RETURN);
    EXPECT_TRUE(session.App().WaitForWindowGone(facts::kOptionsCaption)) << session.Evidence();
}

TEST(OptionsWindow, CtrlAInAPathFieldSelectsNothingAndOpensNoMenu) {
    Session session(SessionArgs().WithSettings(Settings({{"Edit1", "abc"}})));
    session.Start();
    HWND options = session.OpenOptions();
    ASSERT_NE(options, nullptr) << session.Evidence();
    HWND tabRow = TabRowOf(options);
    ASSERT_NE(tabRow, nullptr) << session.Evidence();
    // Slot 1's page is at position 2, so this opens tab index 1.
    HWND edit = session.OpenSlotPage(options, SlotAt(1).pagePosition - 1);
    ASSERT_NE(edit, nullptr) << session.Evidence();
    ASSERT_EQ(TextOf(edit), "abc") << session.Evidence();
    Click(edit);
    ASSERT_TRUE(WaitForFocus(options, edit)) << session.Evidence();
    // Puts the caret after "abc" with nothing selected, so that a letter typed next is appended.
    PressKey(VK_END);

    // Were the text selected, the letter typed next would replace it.
    PressKey('A', true);
    TypeText("x");
    // Waits for any change, so a replaced text ends the wait as well and the comparison below
    // reports it: "abcx" when Ctrl+A selected nothing, "x" when it selected all.
    ASSERT_TRUE(WaitUntil([&] { return TextOf(edit) != "abc"; })) << session.Evidence();
    EXPECT_EQ(TextOf(edit), "abcx");
    // Start and end are equal, so this is a bare caret after the fourth character.
    EXPECT_EQ(SelectionOf(edit), std::make_pair(4, 4));
    EXPECT_TRUE(DropDowns(session.App().ProcessId()).empty()) << session.Evidence();
    EXPECT_FALSE(InMenuMode(options));
    EXPECT_EQ(FocusOf(options), edit);
}

TEST(OptionsWindow, ScrollBarsShowWhenTheClientIsSmallerThanTheContent) {
    Session session;
    session.Start();
    HWND options = session.OpenOptions();
    ASSERT_NE(options, nullptr) << session.Evidence();
    HWND tabRow = TabRowOf(options);
    HWND ok = FindChild(options, "Button", "ОК");
    ASSERT_TRUE(tabRow && ok) << session.Evidence();
    // The frame is measured below from this state; a bar already showing would be counted as part
    // of it.
    ASSERT_EQ(StyleOf(options) & (WS_HSCROLL | WS_VSCROLL), 0u) << "none at the designed size";

    const RECT outer = ScreenRect(options);
    const SIZE client = ClientSize(options);
    // The frame is whatever the window has beyond its client area: borders, caption and menu bar.
    // Adding it to a wanted client size gives the outer size that SetWindowPos takes.
    const int frameWidth = (outer.right - outer.left) - client.cx, frameHeight = (outer.bottom - outer.top) - client.cy;
    const auto resizeClient = [&](int width, int height) {
        ::SetWindowPos(options, nullptr, 0, 0, width + frameWidth, height + frameHeight,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    };

    struct Case {
        int width, height;
        bool horizontal, vertical;
    };
    // The limits come from the controls: the tab row ends at 16 + 433 = 449 and the button at 304
    // + 25 = 329. One pixel less in one direction must bring up that bar alone, so the other
    // direction is given room to spare, as the bar itself takes up some of the client area.
    const Case cases[] = {
        {449, 329, false, false},  // the content's right and bottom edges exactly
        {448, 400, true, false},
        {520, 328, false, true},
        {300, 200, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("client " + std::to_string(c.width) + "x" + std::to_string(c.height));
        resizeClient(c.width, c.height);
        // Both style bits are compared at once, so a bar that should not be there fails the case
        // as well.
        const DWORD wanted = (c.horizontal ? WS_HSCROLL : 0) | (c.vertical ? WS_VSCROLL : 0);
        EXPECT_TRUE(WaitUntil([&] { return (StyleOf(options) & (WS_HSCROLL | WS_VSCROLL)) == wanted; }, 5s))
            << "style " << std::hex << StyleOf(options) << session.Evidence();
        EXPECT_EQ(DescribeRect(RectInParent(tabRow)), DescribeRect(16, 8, 433, 281)) << "controls keep their places";
    }

    // With both bars shown, their arrows move the whole content.
    const RECT area = ClientRectOnScreen(options);
    // The bars lie outside the client area. The down arrow is at the lower end of the vertical
    // bar, so the point is half a bar's width right of the client area and half an arrow above its
    // bottom edge; the right arrow is found the same way with the axes swapped.
    const POINT down{area.right + ::GetSystemMetrics(SM_CXVSCROLL) / 2, area.bottom - ::GetSystemMetrics(SM_CYVSCROLL) / 2};
    const POINT right{area.right - ::GetSystemMetrics(SM_CXHSCROLL) / 2, area.bottom + ::GetSystemMetrics(SM_CYHSCROLL) / 2};
    BringToFront(options);
    ClickAt(down);
    // Scrolling down moves the controls up. Only the direction is checked, not the length of a
    // step.
    ASSERT_TRUE(WaitUntil([&] { return RectInParent(tabRow).top < 8; }, 5s)) << session.Evidence();
    ClickAt(right);
    ASSERT_TRUE(WaitUntil([&] { return RectInParent(tabRow).left < 16; }, 5s)) << session.Evidence();
    const RECT tabAt = RectInParent(tabRow), okAt = RectInParent(ok);
    // However far the content has moved, the button must stay 168 pixels right of the tab row's
    // left edge and 296 below its top.
    EXPECT_EQ(okAt.left - tabAt.left, 184 - 16) << "the content moves as one";
    EXPECT_EQ(okAt.top - tabAt.top, 304 - 8);

    // Large again: the bars go and the content is back in its place.
    resizeClient(473, 380);
    EXPECT_TRUE(WaitUntil([&] { return (StyleOf(options) & (WS_HSCROLL | WS_VSCROLL)) == 0; }, 5s));
    EXPECT_EQ(DescribeRect(RectInParent(tabRow)), DescribeRect(16, 8, 433, 281));
    EXPECT_EQ(DescribeRect(RectInParent(ok)), DescribeRect(184, 304, 75, 25));
}

TEST(OptionsWindow, ReopeningGivesBackPageFocusSizeAndPlace) {
    Session session;
    session.Start();
    HWND options = session.OpenOptions();
    ASSERT_NE(options, nullptr) << session.Evidence();
    HWND tabRow = TabRowOf(options);
    ASSERT_NE(tabRow, nullptr) << session.Evidence();

    HWND edit2 = session.OpenSlotPage(options, SlotAt(2).pagePosition - 1);
    ASSERT_NE(edit2, nullptr) << session.Evidence();
    ASSERT_EQ(TextOf(OnlyChild(::GetParent(edit2), "Static")), SlotAt(2).prompt) << session.Evidence();
    Click(edit2);
    ASSERT_TRUE(WaitForFocus(options, edit2)) << session.Evidence();
    ::SetWindowPos(options, nullptr, 200, 120, 520, 440, SWP_NOZORDER | SWP_NOACTIVATE);
    // The size and place are confirmed before closing, so that the comparison after reopening has
    // a known starting point.
    ASSERT_TRUE(WaitUntil([&] { return DescribeRect(ScreenRect(options)) == DescribeRect(200, 120, 520, 440); }, 5s));

    ASSERT_TRUE(ClickCloseButton(options)) << session.Evidence();
    ASSERT_TRUE(session.App().WaitForWindowGone(facts::kOptionsCaption)) << session.Evidence();
    // The same handle is required, which also keeps the tab row and field handles found earlier
    // usable below.
    ASSERT_EQ(session.OpenOptions(), options) << "the same window comes back" << session.Evidence();
    EXPECT_EQ(DescribeRect(ScreenRect(options)), DescribeRect(200, 120, 520, 440));
    EXPECT_EQ(SelectedTab(tabRow), SlotAt(2).pagePosition - 1);
    // Checked besides the index: slot 2's own page must be the one showing, not merely its tab
    // selected.
    EXPECT_EQ(VisiblePage(tabRow), ::GetParent(edit2));
    EXPECT_TRUE(WaitForFocus(options, edit2)) << session.Evidence();

    // Closed with "ОК", the button had the focus last.
    HWND ok = FindChild(options, "Button", "ОК");
    Click(ok);
    ASSERT_TRUE(session.App().WaitForWindowGone(facts::kOptionsCaption)) << session.Evidence();
    ASSERT_EQ(session.OpenOptions(), options) << session.Evidence();
    // The focus moves to the button this time although the page is still slot 2's, so page and
    // focus are kept independently of each other.
    EXPECT_TRUE(WaitForFocus(options, ok)) << session.Evidence();
    EXPECT_EQ(SelectedTab(tabRow), SlotAt(2).pagePosition - 1);
}

}  // namespace
