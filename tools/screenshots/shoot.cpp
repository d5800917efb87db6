// Takes the pictures of the program's windows for the README at the screen
// resolution given on the command line: starts the real Kestrum.exe in a
// folder of its own with a small settings file, walks through its windows as
// a user would and saves each window, cropped with a small margin, as a BMP.
//
//   shoot.exe DPI OUTPUT_FOLDER [NAME_SUFFIX]
//
// Writes main-DPI.bmp, options-DPI.bmp, options-page-DPI.bmp,
// options-menu-DPI.bmp, options-help-DPI.bmp and about-DPI.bmp, with the
// suffix after the DPI when one is given (main-96-cp1252.bmp). The windows
// are found by their Unicode texts, so it works under any locale: the
// launcher it starts runs in the same one.
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../tests/common/Files.h"
#include "../../tests/e2e/Harness.h"

using namespace e2e;

namespace {

constexpr int kMargin = 6;  // a little of the desktop round each window

// Every slot's state shows something a user would really have: some slots
// off, paths of differing length, one with blanks.
const char kSettings[] =
    "[tools]\r\n"
    "Edit1=C:\\Bots\\Victorina\\Victorina.exe\r\n"
    "Edit2=C:\\Bots\\AntiMat\\AntiMat.exe\r\n"
    "Edit3=C:\\Bots\\CF4ServToolsBot\\CF4ServToolsBot.exe\r\n"
    "Edit4=C:\\Program Files\\CommFort\\CommFort.exe\r\n"
    "Edit5=C:\\Bots\\CF4GamesBot\\CF4GamesBot.exe\r\n"
    "Edit6=C:\\Bots\\Mafia\\Mafia.exe\r\n"
    "Edit7=C:\\\r\n"
    "Edit8=D:\\PictPubBot\\PictPubBot.exe\r\n"
    "Edit9=C:\\\r\n"
    "Edit10=C:\\Program Files\\CommFort\\Bots\\Sborka\\Sborka.exe\r\n"
    "Edit11=C:\\Bots\\Banilka\\Banilka.exe\r\n"
    "Edit12=C:\\Bots\\cron\\cron.exe\r\n"
    "check1=1\r\ncheck2=1\r\ncheck3=0\r\ncheck4=1\r\ncheck5=1\r\ncheck6=0\r\n"
    "check7=0\r\ncheck8=1\r\ncheck9=0\r\ncheck10=1\r\ncheck11=1\r\ncheck12=0\r\n";

// The pixels of a screen rectangle, bottom-up 24-bit rows as a BMP keeps them.
struct Picture {
    int width = 0, height = 0;
    std::string rows;

    bool operator==(const Picture&) const = default;
};

Picture Grab(const RECT& r) {
    Picture picture{static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top), {}};
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width;
    info.bmiHeader.biHeight = picture.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, picture.width, picture.height, screen, r.left, r.top, SRCCOPY);
    ::GdiFlush();
    const DWORD stride = (picture.width * 3 + 3) & ~3u;
    picture.rows.assign(static_cast<const char*>(bits), stride * picture.height);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    return picture;
}

void SaveBmp(const Picture& picture, const std::string& path) {
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = picture.width;
    header.biHeight = picture.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(picture.rows.size());
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
    bytes += picture.rows;
    testing_support::WriteFileBytes(path, bytes);
}

RECT Union(const std::vector<HWND>& windows) {
    RECT all = ScreenRect(windows.front());
    for (HWND window : windows) {
        const RECT r = ScreenRect(window);
        ::UnionRect(&all, &all, &r);
    }
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    return {std::max(0L, all.left - kMargin), std::max(0L, all.top - kMargin),
            std::min(static_cast<LONG>(width), all.right + kMargin),
            std::min(static_cast<LONG>(height), all.bottom + kMargin)};
}

// Out of the way, so that nothing shows a hover look it would not have.
void ParkMouse() {
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dx = move.mi.dy = 65535;
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(1, &move, sizeof move);
}

void MoveMouse(POINT point) {
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dx = static_cast<LONG>((point.x * 65536LL + width / 2) / width);
    move.mi.dy = static_cast<LONG>((point.y * 65536LL + height / 2) / height);
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    ::SendInput(1, &move, sizeof move);
}

// Saves the windows' rectangle once two grabs a moment apart agree: the
// program has finished drawing. Returns false when it never settles.
bool Shoot(const std::vector<HWND>& windows, const std::string& path) {
    // The first window is the active one, drawn with an active caption.
    BringToFront(windows.front());
    const RECT r = Union(windows);
    Picture previous = Grab(r), current;
    const bool settled = WaitUntil([&] {
        ::Sleep(150);
        current = Grab(r);
        if (current == previous) return true;
        previous = current;
        return false;
    }, 5s);
    SaveBmp(current, path);
    std::printf("%s %ldx%ld%s\n", path.c_str(), r.right - r.left, r.bottom - r.top, settled ? "" : " (never settled)");
    return settled;
}

// The windows' fixed texts, read as Unicode: under another locale the ANSI
// functions read them in another code page.
std::wstring From1251(const std::string& text) {
    std::wstring wide(text.size(), L'\0');
    wide.resize(static_cast<std::size_t>(::MultiByteToWideChar(1251, 0, text.data(), static_cast<int>(text.size()),
                                                               wide.data(), static_cast<int>(wide.size()))));
    return wide;
}

bool HasText(HWND window, const std::string& text) {
    wchar_t shown[256] = {};
    ::GetWindowTextW(window, shown, 256);
    return From1251(text) == shown;
}

HWND WindowWithCaption(const Launcher& app, const std::string& caption) {
    for (HWND window : app.VisibleWindows()) {
        if (HasText(window, caption)) return window;
    }
    return nullptr;
}

HWND WaitForCaption(const Launcher& app, const std::string& caption) {
    HWND found = nullptr;
    WaitUntil([&] { return (found = WindowWithCaption(app, caption)) != nullptr; });
    return found;
}

bool WaitForCaptionGone(const Launcher& app, const std::string& caption) {
    return WaitUntil([&] { return WindowWithCaption(app, caption) == nullptr; });
}

HWND ButtonWithText(HWND parent, const std::string& text) {
    for (HWND child : Children(parent, "Button")) {
        if (HasText(child, text)) return child;
    }
    return nullptr;
}

void Require(bool condition, const std::string& what, const Launcher& app) {
    if (!condition) throw std::runtime_error(what + "\non screen:\n" + DescribeWindows(app.ProcessId()));
}

// Opens the drop-down under the menu bar at `dx` and waits for it.
HWND OpenDropDown(HWND options, int dx, const Launcher& app) {
    POINT point{};
    Require(MenuBarPoint(options, dx, point), "no menu bar found", app);
    BringToFront(options);
    ClickAt(point);
    HWND dropDown = nullptr;
    WaitUntil([&] {
        const auto found = DropDowns(app.ProcessId());
        return !found.empty() && (dropDown = found.front()) != nullptr;
    });
    Require(dropDown != nullptr, "the drop-down did not open", app);
    return dropDown;
}

void CloseDropDown(const Launcher& app) {
    PressKey(VK_ESCAPE);
    PressKey(VK_ESCAPE);  // the first leaves the bar item selected
    Require(WaitUntil([&] { return DropDowns(app.ProcessId()).empty(); }), "the drop-down stayed open", app);
}

int Run(int dpi, const std::string& out, const std::string& nameSuffix) {
    const std::string suffix = "-" + std::to_string(dpi) + nameSuffix + ".bmp";
    const auto file = [&](const char* name) { return out + name + suffix; };
    bool settled = true;

    ScreenDpi screenDpi(static_cast<DWORD>(dpi));
    testing_support::TempDir dir;
    testing_support::CopyFileOrFail(KestrumExe(), dir / "Kestrum.exe");
    testing_support::WriteFileBytes(dir / "Options.ini", kSettings);
    Launcher app(dir / "Kestrum.exe");
    ParkMouse();

    HWND main = WaitForCaption(app, facts::kMainCaption);
    Require(main != nullptr, "the main window did not come up", app);
    BringToFront(main);
    settled &= Shoot({main}, file("main"));

    HWND settingsButton = ButtonWithText(main, "Настройки");
    Require(settingsButton != nullptr, "no button \"Настройки\"", app);
    Click(settingsButton);
    ParkMouse();
    HWND options = WaitForCaption(app, facts::kOptionsCaption);
    Require(options != nullptr, "the options window did not come up", app);
    BringToFront(options);
    settled &= Shoot({options}, file("options"));

    const std::vector<HWND> tabControls = Children(options, WC_TABCONTROLA);
    Require(!tabControls.empty(), "no tab row", app);
    const auto onPage = [&](int index) {
        return WaitUntil([&] {
            DWORD_PTR selected = 0;
            ::SendMessageTimeoutA(tabControls.front(), TCM_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 2000, &selected);
            return static_cast<int>(selected) == index;
        });
    };
    // Page 10, "Игра «Сборка»": four pages back from the first, round the row.
    for (int i = 0; i < 4; ++i) PressKey(VK_TAB, true, true);
    Require(onPage(9), "page 10 did not come up", app);
    settled &= Shoot({options}, file("options-page"));
    for (int i = 0; i < 4; ++i) PressKey(VK_TAB, true, false);
    Require(onPage(0), "the first page did not come back", app);

    const int barItem = MulDiv(12, dpi, 96);
    HWND menu = OpenDropDown(options, barItem, app);
    ParkMouse();
    settled &= Shoot({options, menu}, file("options-menu"));

    // The arrow key takes the open menu on to "&Help", as it would for a user.
    const RECT menuRect = ScreenRect(menu);
    PressKey(VK_RIGHT);
    HWND help = nullptr;
    WaitUntil([&] {
        for (HWND dropDown : DropDowns(app.ProcessId())) {
            if (ScreenRect(dropDown).left != menuRect.left) help = dropDown;
        }
        return help != nullptr;
    });
    Require(help != nullptr, "no \"&Help\" drop-down", app);
    const RECT helpRect = ScreenRect(help);
    MoveMouse({(helpRect.left + helpRect.right) / 2, helpRect.top + MulDiv(10, dpi, 96)});  // the item's highlight
    settled &= Shoot({options, help}, file("options-help"));
    CloseDropDown(app);

    BringToFront(options);
    PressKey(VK_F1);
    HWND about = WaitForCaption(app, facts::kAboutCaption);
    Require(about != nullptr, "the About window did not come up", app);
    ParkMouse();
    settled &= Shoot({about}, file("about"));

    // Closed as a user would, each window by its own button.
    Click(ButtonWithText(about, "Закрыть"));
    Require(WaitForCaptionGone(app, facts::kAboutCaption), "the About window stayed", app);
    Require(WaitUntil([&] { return ::GetForegroundWindow() == options && ::IsWindowEnabled(options); }),
            "the options window did not come back", app);
    Click(ButtonWithText(options, "ОК"));
    Require(WaitForCaptionGone(app, facts::kOptionsCaption), "the options window stayed", app);
    ClickCloseButton(main);
    Require(app.WaitForExit(), "the launcher did not end", app);
    return settled ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: shoot DPI OUTPUT_FOLDER [NAME_SUFFIX]\n");
        return 64;
    }
    std::string out = argv[2];
    if (!out.empty() && out.back() != '\\') out += '\\';
    if (!e2e::PerMonitorDpiAware()) {
        std::fprintf(stderr, "shoot: not per-monitor DPI aware (PerMonitorDpiAware.rc is missing)\n");
        return 1;
    }
    try {
        return Run(std::atoi(argv[1]), out, argc == 4 ? argv[3] : "");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "shoot: %s\n", error.what());
        return 1;
    }
}
