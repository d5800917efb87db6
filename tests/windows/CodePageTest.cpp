// The program's fixed texts read as the Cyrillic they are whatever the
// system's ANSI code page, while a path field keeps that code page's
// meaning. The suite runs these in its Russian locale (1251) and once more
// under an English (1252) and a Japanese (932) one (tests/CMakeLists.txt).
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <span>
#include <string>
#include <vector>

#include "../../src/app/Unit1.form.h"
#include "../../src/app/Unit1.h"
#include "../../src/app/Unit2.form.h"
#include "../../src/app/Unit2.h"
#include "../../src/app/Unit3.form.h"
#include "../../src/app/Unit3.h"
#include "../../src/winui/Scaling.h"
#include "ProgramWindows.h"

namespace {

std::wstring From1251(const char* text) {
    std::wstring wide(std::char_traits<char>::length(text), L'\0');
    wide.resize(static_cast<std::size_t>(::MultiByteToWideChar(1251, 0, text, static_cast<int>(wide.size()),
                                                               wide.data(), static_cast<int>(wide.size()))));
    return wide;
}

std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    ::GetWindowTextW(window, text, 512);
    return text;
}

std::wstring TabCaption(HWND tabs, int index) {
    wchar_t text[256] = {};
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = 256;
    if (!::SendMessageW(tabs, TCM_GETITEMW, index, reinterpret_cast<LPARAM>(&item))) return L"<no item>";
    return item.pszText;
}

std::wstring MenuString(HMENU menu, UINT position) {
    wchar_t text[256] = {};
    ::GetMenuStringW(menu, position, text, 256, MF_BYPOSITION);
    return text;
}

// The character set of the font a window was given, as the font mapper made it.
UINT RealisedCharset(HWND window) {
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0));
    const HDC dc = ::GetDC(nullptr);
    const HGDIOBJ old = ::SelectObject(dc, font);
    const int charset = ::GetTextCharset(dc);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
    return static_cast<UINT>(charset);
}

// The program's windows are made when first needed.
void MakeWindows() {
    program_windows::App();
    for (winui::Form* form : {static_cast<winui::Form*>(Form1), static_cast<winui::Form*>(Form2),
                              static_cast<winui::Form*>(Form3)})
        form->Handle();
}

// The suite runs in the Russian locale; the runs under another one name the
// code page they are meant to test.
TEST(EveryCodePage, RunsAtTheCodePageItIsMeantFor) {
    char expected[16] = "1251";
    ::GetEnvironmentVariableA("KESTRUM_EXPECTED_ACP", expected, sizeof expected);
    EXPECT_EQ(std::to_string(::GetACP()), expected);
}

// The application title, the taskbar button's text and the error box's
// title, follows the file name as the system spells it in Unicode. A copy of
// this program under a Cyrillic name, run at 1252 too, is told the title to
// expect (tests/CMakeLists.txt).
TEST(EveryCodePage, ApplicationTitleIsTheRuleOnTheUnicodeFileName) {
    wchar_t expected[256] = L"kestrum_window_tests";
    ::GetEnvironmentVariableW(L"KESTRUM_EXPECTED_TITLE", expected, 256);
    EXPECT_EQ(TextOf(program_windows::App().Handle()), expected);
    EXPECT_EQ(std::wstring(program_windows::App().Title().c_str()), expected);
}

TEST(EveryCodePage, CaptionsAndLabelsReadAsTheirCyrillic) {
    MakeWindows();
    const struct {
        const char* what;
        HWND window;
        const wchar_t* text;
    } cases[] = {
        {"main window", Form1->Handle(), L"Kestrum"},
        {"main window's label", Form1->At(Form1Row::Label1).Handle(), L"Запустить ботов,жми ОК"},
        {"main window's OK", Form1->At(Form1Row::Button1).Handle(), L"OK"},
        {"main window's options button", Form1->At(Form1Row::Button2).Handle(), L"Настройки"},
        {"options window", Form2->Handle(), L"Опции"},
        {"options window's ОК", Form2->At(Form2Row::Button1).Handle(), L"ОК"},
        {"options page's group box", Form2->At(Form2Row::GroupBox1).Handle(), L"Боты"},
        {"About window", Form3->Handle(), L"О Программе"},
        {"About window's version", Form3->At(Form3Row::Label1).Handle(), L"Версия программы 0.2"},
        {"About window's two lines", Form3->At(Form3Row::Label5).Handle(),
         L"Связь со мной icq 123456789\r    email author@example.org"},
        {"About window's button", Form3->At(Form3Row::Button1).Handle(), L"Закрыть"},
    };
    for (const auto& c : cases) EXPECT_EQ(TextOf(c.window), c.text) << c.what;
}

// Every control of every window against its description row, read in code page 1251.
TEST(EveryCodePage, EveryControlShowsItsDescriptionsText) {
    MakeWindows();
    const std::vector<winui::ControlSpec> form2Rows = Form2Controls();
    const struct {
        winui::Form* form;
        std::span<const winui::ControlSpec> rows;
    } forms[] = {{Form1, kForm1Controls}, {Form2, form2Rows}, {Form3, kForm3Controls}};
    for (const auto& f : forms) {
        f.form->Handle();
        for (std::size_t row = 0; row < f.rows.size(); ++row) {
            const winui::ControlSpec& control = f.rows[row];
            if (control.kind == winui::ControlKind::Page || control.kind == winui::ControlKind::Edit) continue;
            EXPECT_EQ(TextOf(f.form->At(row).Handle()), From1251(control.text ? control.text : "")) << control.name;
        }
    }
    EXPECT_EQ(TextOf(Form2->CheckBox(6).Handle()), L"Мафия");
    EXPECT_EQ(TextOf(Form2->At(Form2Row::Label(1)).Handle()), From1251(kSlots[0].prompt));
}

TEST(EveryCodePage, TabsAndMenuReadAsTheirCyrillic) {
    MakeWindows();
    const HWND tabs = Form2->Notebook()->Handle();
    const std::vector<std::wstring> pages = {
        L"Опции",       L"Victorina от Lumbo", L"AntiMat",           L"CF4ServToolsBot", L"CF4GamesBot",
        L"Мафия",       L"Угадай фильм",       L"PictPubBot",        L"Викторинkа [бот]", L"Игра «Сборка»",
        L"Банилка [бот]", L"cron [bot]",       L"CommFort",
    };
    std::vector<std::wstring> captions;
    for (int i = 0; i < static_cast<int>(::SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)); ++i)
        captions.push_back(TabCaption(tabs, i));
    EXPECT_EQ(captions, pages);

    const HMENU bar = ::GetMenu(Form2->Handle());
    EXPECT_EQ(MenuString(bar, 0), L"&Меню");
    EXPECT_EQ(MenuString(bar, 1), L"&Help");
    EXPECT_EQ(MenuString(::GetSubMenu(bar, 0), 1), L"Выход");
    EXPECT_EQ(MenuString(::GetSubMenu(bar, 1), 0), L"&О программе");
}

LOGFONTW FontOf(HWND window) {
    LOGFONTW font{};
    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
    return font;
}

// The fixed texts' font has the Cyrillic letters wherever the system's does
// not; a path field keeps the font it always had, the system's default
// character set of the form's face. At 1251 both are the one font they
// always were.
TEST(EveryCodePage, FontsHaveTheLettersOfWhatTheyShow) {
    MakeWindows();
    const HWND label = Form1->At(Form1Row::Label1).Handle();
    const HWND button = Form2->At(Form2Row::Button1).Handle();
    const HWND field = Form2->Edit(1).Handle();
    EXPECT_EQ(RealisedCharset(label), static_cast<UINT>(RUSSIAN_CHARSET));
    EXPECT_EQ(RealisedCharset(button), static_cast<UINT>(RUSSIAN_CHARSET));
    const bool russian = ::GetACP() == 1251;
    for (HWND window : {button, field}) {
        const LOGFONTW font = FontOf(window);
        EXPECT_EQ(font.lfHeight, -11);
        EXPECT_EQ(font.lfWeight, FW_NORMAL);
        EXPECT_EQ(font.lfCharSet, russian || window == field ? DEFAULT_CHARSET : RUSSIAN_CHARSET);
        EXPECT_STREQ(font.lfFaceName, L"MS Sans Serif");
    }
    EXPECT_EQ(FontOf(label).lfWeight, FW_BOLD);
    EXPECT_EQ(::SendMessageW(button, WM_GETFONT, 0, 0) == ::SendMessageW(field, WM_GETFONT, 0, 0), russian);
}

// Paths as a load may give them, most of them made on a Russian system
// (the literals are Windows-1251 bytes). Elsewhere they decode to other
// characters: at 932 a Cyrillic small letter is a lead byte that takes the
// next byte with it, a capital a half-width katakana.
const struct {
    UINT codePage;  // 0: any
    const char* bytes;
} kLoadedPaths[] = {
    {0, "C:\\Bots\\bot.exe"},
    {0, "C:\\"},
    {0, ""},
    {0, "C:\\Боты «тест»\\бот №1.exe"},  // at 932 runs of lead and trail bytes, a pair taking the blank
    {0, "C:\\Игры\\Ёжик\\ёж.exe"},     // at 932 a lead byte takes the backslash
    {0, "C:\\Боты\\бот"},                // at 932 it ends in a lead byte
    {0, "C:\\Мои программы\\я.exe"},     // я is no character at 932
    {1251, "C:\\\xC1\xEE\xF2\xFB\\\x98.exe"},
    {1252, "C:\\Programme\\B\xF6tchen\\\x81\x8D.exe"},
    {1252, "C:\\Ѓ Ќ Џ ђ ќ.exe"},  // from 1251, bytes 1252 leaves undefined
    {932, "C:\\\x83\x7B\x83\x67\\bot.exe"},
    {932, "C:\\\x81"},              // a lead byte with nothing after it
    {932, "C:\\\x81\x20x.exe"},     // a lead byte before a byte no trail byte
    {932, "C:\\\x80\xA0\xFD.exe"},  // bytes the code page leaves undefined
};

bool ForThisCodePage(UINT codePage) { return codePage == 0 || codePage == ::GetACP(); }

// What the load puts in a path field comes back byte for byte while the
// field is left alone, even bytes the code page does not define; a field
// the user changed gives what it shows, in the code page.
TEST(EveryCodePage, PathFieldsKeepTheirBytes) {
    MakeWindows();
    winui::Control& field = Form2->Edit(5);
    const std::string before = field.Text();
    for (const auto& c : kLoadedPaths) {
        if (!ForThisCodePage(c.codePage)) continue;
        SCOPED_TRACE(c.bytes);
        field.SetText(c.bytes);
        EXPECT_EQ(field.Text(), c.bytes);
    }
    field.SetText("C:\\before.exe");
    ::SendMessageA(field.Handle(), EM_SETSEL, 0, -1);
    ::SendMessageA(field.Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("D:\\after.exe"));
    EXPECT_EQ(field.Text(), "D:\\after.exe");
    field.SetText(before);
}

// The load fills the fields before the options window is first made: the
// field's window takes its text as it is created, and gives back the
// loaded bytes while it shows what it took, and after it is gone.
TEST(EveryCodePage, PathFieldsMadeAfterTheLoadKeepTheirBytes) {
    program_windows::App();
    constexpr winui::FormSpec kFields = {"Поля", winui::BorderStyle::ToolWindow, 0, 0, 300, 40, winui::SizeOf::ClientArea};
    constexpr winui::ControlSpec kRows[] = {{winui::ControlKind::Edit, "Edit1", nullptr, 8, 8, 280, 21, nullptr, 0}};
    for (const auto& c : kLoadedPaths) {
        if (!ForThisCodePage(c.codePage)) continue;
        SCOPED_TRACE(c.bytes);
        winui::Form form(program_windows::App(), kFields, kRows);
        winui::Control& field = form.At(0);
        field.SetText(c.bytes);
        ASSERT_NE(form.Handle(), nullptr);
        EXPECT_EQ(field.Text(), c.bytes) << "with its window";
        ::DestroyWindow(form.Handle());
        EXPECT_EQ(field.Text(), c.bytes) << "its window gone";
    }

    // Changed, it gives what it shows, in the code page, then and after its
    // window is gone.
    winui::Form form(program_windows::App(), kFields, kRows);
    winui::Control& field = form.At(0);
    field.SetText("C:\\Боты\\бот");
    form.Handle();
    ::SendMessageA(field.Handle(), EM_SETSEL, 0, -1);
    ::SendMessageA(field.Handle(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("D:\\after.exe"));
    EXPECT_EQ(field.Text(), "D:\\after.exe");
    ::DestroyWindow(form.Handle());
    EXPECT_EQ(field.Text(), "D:\\after.exe");
}

// A letter typed into a path field is taken in the system's code page: what
// it cannot spell comes in as '?', and the field shows what is kept.
TEST(EveryCodePage, TypedLettersAreTakenInTheSystemsCodePage) {
    MakeWindows();
    winui::Control& field = Form2->Edit(5);
    const std::string before = field.Text();
    const struct {
        UINT codePage;
        wchar_t typed;
        const char* kept;
    } cases[] = {
        {1251, L'Б', "\xC1"}, {1251, L'x', "x"},      {1252, L'Б', "?"},       {1252, L'ö', "\xF6"},
        {1252, L'x', "x"},    {932, L'Б', "\x84\x41"}, {932, L'ボ', "\x83\x7B"},
    };
    for (const auto& c : cases) {
        if (c.codePage != ::GetACP()) continue;
        SCOPED_TRACE(static_cast<int>(c.typed));
        field.SetText("");
        ::SendMessageW(field.Handle(), WM_CHAR, c.typed, 1);
        EXPECT_EQ(field.Text(), c.kept);
        char shown[16] = {};
        ::GetWindowTextA(field.Handle(), shown, sizeof shown);
        EXPECT_STREQ(shown, c.kept);
    }
    field.SetText(before);
}

// The program's application in all but the scaling: forms made with it are
// laid out for the resolution it is given, whatever the screen's.
class HostAtDpi : public winui::FormHost {
public:
    explicit HostAtDpi(int dpi) : scale_(winui::Scaling::ForDpi(dpi)) {}
    HINSTANCE Instance() const override { return program_windows::App().Instance(); }
    HWND Handle() const override { return program_windows::App().Handle(); }
    const winui::Scaling& Scale() const override { return scale_; }
    void ShowError(const char* message) const noexcept override { program_windows::App().ShowError(message); }
    void ProcessMessage(MSG& message) override { program_windows::App().ProcessMessage(message); }
    void FormClosed(const winui::Form&) override {}
    void EndSession() override {}

private:
    winui::Scaling scale_;
};

RECT InParent(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

std::string Describe(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right - r.left) + "x" +
           std::to_string(r.bottom - r.top);
}

// Where a page of the notebook stands when its tabs are drawn in the design
// font as the system has it, as they are at 1251: a bare tab control of the
// notebook's size with the same captions, and its page area.
RECT PageAreaInTheDesignFont(const winui::TabbedNotebook& notebook, HWND parent, int fontHeight) {
    const RECT bounds = InParent(notebook.Handle());
    const HWND tabs = ::CreateWindowExW(0, WC_TABCONTROLW, L"", WS_CHILD | TCS_SINGLELINE, bounds.left, bounds.top,
                                        bounds.right - bounds.left, bounds.bottom - bounds.top, parent, nullptr,
                                        program_windows::App().Instance(), nullptr);
    const winui::FontHandle font = winui::CreateFormFont(fontHeight, false, DEFAULT_CHARSET);
    ::SendMessageW(tabs, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), FALSE);
    for (std::size_t i = 0; i < notebook.Pages().size(); ++i) {
        std::wstring caption = From1251(notebook.Pages()[i]->Row().text);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = caption.data();
        ::SendMessageW(tabs, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    RECT area{};
    ::GetClientRect(tabs, &area);
    ::SendMessageW(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    ::DestroyWindow(tabs);
    return area;
}

// Every window and control stands where it stands at 1251, as large, at
// every resolution: the layout scales with the design font's text height,
// never with that of the font the texts are drawn in, which away from 1251
// is another face for the Cyrillic letters (taller at 192 dpi). A label
// takes the size of its text in that font; its place is the layout's.
TEST(EveryCodePage, EveryWindowAndControlHasTheLayoutOf1251AtEveryResolution) {
    program_windows::App();
    // The text height of 8-point "MS Sans Serif" at 1251, at each
    // resolution: Wine's bitmap font, on Wine 8 and on Wine 10.
    const struct {
        int dpi;
        int textHeight;
    } resolutions[] = {{96, 13}, {120, 16}, {144, 20}, {192, 20}};
    const std::vector<winui::ControlSpec> form2Rows = Form2Controls();
    const struct {
        const winui::FormSpec& layout;
        std::span<const winui::ControlSpec> rows;
        std::span<const winui::MenuItemSpec> menu;
    } forms[] = {{kForm1, kForm1Controls, {}}, {kForm2, form2Rows, kForm2Menu}, {kForm3, kForm3Controls, {}}};
    for (const auto& at : resolutions) {
        SCOPED_TRACE("dpi " + std::to_string(at.dpi));
        HostAtDpi host(at.dpi);
        EXPECT_EQ(host.Scale().TextHeight(), at.textHeight);
        const auto scaled = [&](int designed) { return ::MulDiv(designed, at.textHeight, 13); };
        for (const auto& f : forms) {
            SCOPED_TRACE(f.rows[0].name);
            winui::Form form(host, f.layout, f.rows, f.menu);
            const HWND window = form.Handle();
            RECT size{};
            if (f.layout.size == winui::SizeOf::Window) {
                ::GetWindowRect(window, &size);
            } else {
                ::GetClientRect(window, &size);
            }
            EXPECT_EQ(size.right - size.left, scaled(f.layout.width));
            EXPECT_EQ(size.bottom - size.top, scaled(f.layout.height));
            for (std::size_t i = 0; i < f.rows.size(); ++i) {
                const winui::ControlSpec& row = f.rows[i];
                const RECT r = InParent(form.At(i).Handle());
                RECT expected{scaled(row.left), scaled(row.top), 0, 0};
                if (row.kind == winui::ControlKind::Page) {
                    expected = PageAreaInTheDesignFont(*form.Notebook(), window, host.Scale().FontHeight());
                } else if (row.kind == winui::ControlKind::Label) {
                    expected.right = expected.left + (r.right - r.left);
                    expected.bottom = expected.top + (r.bottom - r.top);
                } else {
                    expected.right = expected.left + scaled(row.width);
                    expected.bottom = expected.top + scaled(row.height);
                }
                EXPECT_EQ(Describe(r), Describe(expected)) << row.name;
            }
        }
    }
}

}  // namespace
