/*
 * Drives a program from outside as a user would: starts it, finds its windows in the system's
 * window list, sends mouse and key input, and reads texts, places and focus back. Launcher owns
 * the process, while the free functions work on window handles or process ids. The program runs at
 * its own pace, so the waits for windows poll through WaitUntil and report null or false at the
 * deadline. Keys go to the window in front: Click and ClickCloseButton bring theirs there first,
 * but PressKey and TypeText do not, so the caller must see to it.
 */
#include "Harness.h"

#include <tlhelp32.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "../common/Files.h"

namespace e2e {

bool WaitUntil(const std::function<bool()>& condition, Duration deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        // The condition is tested before the clock, so it runs at least once even with a deadline
        // of zero. A slow condition can carry the wait past the deadline.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        ::Sleep(20);
    }
}

std::string KestrumExe() { return testing_support::ProgramFolder() + "Kestrum.exe"; }
std::string RecorderExe() { return testing_support::ProgramFolder() + "recorder.exe"; }

namespace {

// Builds the block CreateProcess expects: NAME=value strings, each closed by a null, and one more
// null after the last. The extra variables replace inherited ones of the same name; names are
// compared with their case, so an override must be spelled like the variable it replaces.
std::string EnvironmentBlockWith(const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> variables;
    char* block = ::GetEnvironmentStringsA();
    for (const char* p = block; *p; p += std::strlen(p) + 1) {
        const std::string entry = p;
        // The search starts at 1 because Windows keeps entries such as =C:=C:\folder, whose name
        // itself begins with '='. Here that name becomes "=C:" and the entry is passed on whole.
        const auto equals = entry.find('=', 1);
        if (equals != std::string::npos) variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    ::FreeEnvironmentStringsA(block);
    for (const auto& [name, value] : extra) variables[name] = value;
    std::string result;
    for (const auto& [name, value] : variables) result += name + "=" + value + '\0';
    return result + '\0';
}

// EnumWindows hands its callback a single LPARAM; this carries the process id in and the windows
// found out.
struct WindowSearch {
    DWORD pid;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (pid == search->pid && ::IsWindowVisible(window)) search->found.push_back(window);
    // TRUE asks for the next window; FALSE would end the walk at the first one.
    return TRUE;
}

BOOL CALLBACK CollectDropDown(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    // "#32768" is the system's own window class for menus.
    if (pid == search->pid && ::IsWindowVisible(window) && ClassOf(window) == "#32768") search->found.push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectAnyTopLevel(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    // Unlike CollectTopLevel, this takes hidden windows too.
    if (pid == search->pid) search->found.push_back(window);
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

// Events that belong together come in one call, so that they are queued in one go. The pause gives
// the receiving program a moment to take them in before the next step.
void Send(std::vector<INPUT> inputs) {
    ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    ::Sleep(30);
}

INPUT KeyInput(WORD key, bool up) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return input;
}

}  // namespace

// Returns once the program waits for input, or after ten seconds at most. It throws when the
// program cannot be started, so a Launcher that exists holds a process handle.
Launcher::Launcher(const std::string& exePath, const std::string& workingFolder,
                   const std::map<std::string, std::string>& environment) {
    std::string folder = workingFolder;
    // Without a working folder the program runs in its own: C:\t\Kestrum.exe gives C:\t\.
    if (folder.empty()) folder = exePath.substr(0, exePath.find_last_of('\\') + 1);
    // The quotes keep a path with spaces together as one argument.
    std::string commandLine = '"' + exePath + '"';
    std::string block = EnvironmentBlockWith(environment);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (!::CreateProcessA(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, block.data(),
                          folder.c_str(), &startup, &info))
        throw std::runtime_error("cannot start " + exePath);
    ::CloseHandle(info.hThread);
    // The handle stays open until the destructor. Until then the system does not give the id to
    // another process, and the exit code can be read after the program has ended.
    process_ = info.hProcess;
    pid_ = info.dwProcessId;
    ::WaitForInputIdle(process_, 10000);
}

Launcher::~Launcher() {
    // A program the test left running is ended here. TerminateProcess returns before the process
    // is gone, hence the wait, so that the next test does not meet its windows.
    if (Running()) {
        ::TerminateProcess(process_, 99);
        ::WaitForSingleObject(process_, 5000);
    }
    ::CloseHandle(process_);
}

std::vector<HWND> Launcher::VisibleWindows() const {
    WindowSearch search{pid_, {}};
    ::EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> Launcher::AllWindows() const {
    WindowSearch search{pid_, {}};
    ::EnumWindows(CollectAnyTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND Launcher::ApplicationWindow() const {
    // Goes through AllWindows, so the window is found even when it is hidden.
    for (HWND window : AllWindows()) {
        if (ClassOf(window) == "KestrumApplication") return window;
    }
    return nullptr;
}

HWND Launcher::WaitForMessageBox(Duration deadline) const {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND window : VisibleWindows()) {
                // "#32770" is the system's dialog class, which message boxes have. The assignment
                // keeps the window for the caller, and the comparison then ends the wait.
                if (ClassOf(window) == "#32770") return (found = window) != nullptr;
            }
            return false;
        },
        deadline);
    return found;
}

HWND Launcher::FindWindowNow(const std::string& caption) const {
    for (HWND window : VisibleWindows()) {
        if (TextOf(window) == caption) return window;
    }
    return nullptr;
}

HWND Launcher::WaitForWindow(const std::string& caption, Duration deadline) const {
    HWND found = nullptr;
    // Each try overwrites found, so after a timeout it holds the null of the last try.
    WaitUntil([&] { return (found = FindWindowNow(caption)) != nullptr; }, deadline);
    return found;
}

bool Launcher::WaitForWindowGone(const std::string& caption, Duration deadline) const {
    // Only visible windows are searched, so a window that was merely hidden counts as gone.
    return WaitUntil([&] { return FindWindowNow(caption) == nullptr; }, deadline);
}

bool Launcher::WaitForExit(Duration deadline) const {
    return ::WaitForSingleObject(process_, static_cast<DWORD>(deadline.count())) == WAIT_OBJECT_0;
}

bool Launcher::Running() const { return ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

// While the program still runs the system reports STILL_ACTIVE (259), so wait for the exit first.
DWORD Launcher::ExitCode() const {
    DWORD code = 0;
    ::GetExitCodeProcess(process_, &code);
    return code;
}

std::string TextOf(HWND window) {
    char text[4096] = {};
    // WM_GETTEXT is sent because GetWindowText does not fetch the text of a control in another
    // process. The time limit keeps a hung program from hanging the test; text beyond 4095 bytes
    // is cut off.
    const LRESULT length = ::SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                                                 SMTO_ABORTIFHUNG, 2000, nullptr);
    (void)length;
    return text;
}

std::string ClassOf(HWND window) {
    char name[256] = {};
    ::GetClassNameA(window, name, sizeof name);
    return name;
}

// EnumChildWindows goes down through every level, so this returns grandchildren as well. An empty
// class name takes all of them; otherwise class names are compared without regard to case, as the
// system does.
std::vector<HWND> Children(HWND parent, const std::string& className) {
    std::vector<HWND> all;
    ::EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&all));
    if (className.empty()) return all;
    std::vector<HWND> matching;
    for (HWND child : all) {
        if (::lstrcmpiA(ClassOf(child).c_str(), className.c_str()) == 0) matching.push_back(child);
    }
    return matching;
}

HWND FindChild(HWND parent, const std::string& className, const std::string& text) {
    for (HWND child : Children(parent, className)) {
        if (TextOf(child) == text) return child;
    }
    return nullptr;
}

RECT ScreenRect(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return r;
}

RECT ClientRectOnScreen(HWND window) {
    // A RECT is mapped as its two corner points, hence the count of 2 in the call below.
    RECT r{};
    ::GetClientRect(window, &r);
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT RectInParent(HWND window) {
    RECT r = ScreenRect(window);
    ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

SIZE ClientSize(HWND window) {
    RECT r{};
    ::GetClientRect(window, &r);
    // A client rectangle starts at 0,0, so right and bottom are the width and height.
    return {r.right, r.bottom};
}

// GetFocus answers only for the calling thread, so the thread that owns the window is asked
// instead. Null means that the query failed or that no window of that thread has the focus.
HWND FocusOf(HWND topLevel) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(topLevel, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

bool IsChecked(HWND checkBox) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutA(checkBox, BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 2000, &result);
    return result == BST_CHECKED;
}

std::string MessageBoxText(HWND box) {
    // A box with an icon has a static control for it that carries no text, so the first one with
    // text is the message.
    for (HWND child : Children(box, "Static")) {
        if (std::string text = TextOf(child); !text.empty()) return text;
    }
    return {};
}

DWORD StyleOf(HWND window) { return static_cast<DWORD>(::GetWindowLongA(window, GWL_STYLE)); }
DWORD ExStyleOf(HWND window) { return static_cast<DWORD>(::GetWindowLongA(window, GWL_EXSTYLE)); }

// A negative fontHeight asks for a character height, a positive one for the height of the whole
// cell. The font must be selected out of the device context before it is deleted, so the old one
// goes back first.
SIZE TextExtent(const std::string& text, int fontHeight, bool bold) {
    const HFONT font = ::CreateFontA(fontHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
    HDC screen = ::GetDC(nullptr);
    const HGDIOBJ old = ::SelectObject(screen, font);
    SIZE size{};
    ::GetTextExtentPoint32A(screen, text.data(), static_cast<int>(text.size()), &size);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    ::DeleteObject(font);
    return size;
}

// MulDiv rounds to the nearest: at 120 dpi -13.75 becomes -14.
int FormFontHeight(int dpi) { return ::MulDiv(-11, dpi, 96); }

int FormTextHeight(int dpi) { return dpi == 96 ? 13 : TextExtent("0", FormFontHeight(dpi)).cy; }

// Sizes grow with the measured height of the form font's text, not with the dpi itself. If that
// height is 16, a designed 75 becomes 75 * 16 / 13 = 92.3, so 92.
int Scaled(int designed, int dpi) { return dpi == 96 ? designed : ::MulDiv(designed, FormTextHeight(dpi), 13); }

bool ProcessRunning(const std::string& exeName) {
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    PROCESSENTRY32 entry{};
    // Process32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof entry;
    bool found = false;
    // Ends at the first match; the name is compared without regard to case.
    for (BOOL more = ::Process32First(snapshot, &entry); more && !found; more = ::Process32Next(snapshot, &entry)) {
        std::string name = entry.szExeFile;
        name = name.substr(name.find_last_of('\\') + 1);  // a folder, should a system give one
        found = ::lstrcmpiA(name.c_str(), exeName.c_str()) == 0;
    }
    ::CloseHandle(snapshot);
    return found;
}

// All the names must be missing in the same round; an empty list is done at once.
bool WaitForProcessesGone(const std::vector<std::string>& exeNames, Duration deadline) {
    return WaitUntil(
        [&] { return std::none_of(exeNames.begin(), exeNames.end(), [](const std::string& n) { return ProcessRunning(n); }); },
        deadline);
}

void BringToFront(HWND topLevel) {
    if (::GetForegroundWindow() == topLevel) return;
    ::SetForegroundWindow(topLevel);
    // The change of foreground window may take effect late, and input sent before it would reach
    // another window. After three seconds this returns without reporting a failure.
    WaitUntil([&] { return ::GetForegroundWindow() == topLevel; }, 3s);
}

namespace {

INPUT MouseInput(POINT point, DWORD flags) {
    // Rounded up, so that the system's conversion back (which rounds down)
    // lands on the very pixel.
    const long long width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
    // Absolute positions run from 0 to 65535 across the screen. On one 800 wide, pixel 1 gives
    // (65536 + 799) / 800 = 82, which converts back to 1; rounded down it would be 81, which
    // converts back to 0.
    input.mi.dx = static_cast<LONG>((point.x * 65536LL + width - 1) / width);
    input.mi.dy = static_cast<LONG>((point.y * 65536LL + height - 1) / height);
    input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    return input;
}

}  // namespace

void ClickAt(POINT point) {
    // The press and release carry the position too: under Wine a late pointer
    // motion of the display may otherwise move the cursor in between.
    Send({MouseInput(point, 0)});
    Send({MouseInput(point, MOUSEEVENTF_LEFTDOWN), MouseInput(point, MOUSEEVENTF_LEFTUP)});
}

void Click(HWND window) {
    BringToFront(::GetAncestor(window, GA_ROOT));
    const RECT r = ScreenRect(window);
    // The middle of the window is clicked, so whatever lies over that point receives the click
    // instead.
    ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// Modifiers go down before the key and come up after it in reverse order, all in one batch, so
// that none stays held for the next key.
void PressKey(WORD key, bool ctrl, bool shift, bool alt) {
    std::vector<INPUT> inputs;
    if (ctrl) inputs.push_back(KeyInput(VK_CONTROL, false));
    if (shift) inputs.push_back(KeyInput(VK_SHIFT, false));
    if (alt) inputs.push_back(KeyInput(VK_MENU, false));
    inputs.push_back(KeyInput(key, false));
    inputs.push_back(KeyInput(key, true));
    if (alt) inputs.push_back(KeyInput(VK_MENU, true));
    if (shift) inputs.push_back(KeyInput(VK_SHIFT, true));
    if (ctrl) inputs.push_back(KeyInput(VK_CONTROL, true));
    Send(inputs);
}

void TypeText(const std::string& text) {
    for (const char c : text) {
        const SHORT scan = ::VkKeyScanA(c);
        // A character the keyboard layout cannot produce is left out without notice.
        if (scan == -1) continue;
        // The low byte is the key and the high byte the modifiers, 1 for Shift and 2 for Ctrl. On
        // a US layout 'A' gives 0x0141: key 0x41 with Shift.
        PressKey(LOBYTE(scan), (HIBYTE(scan) & 2) != 0, (HIBYTE(scan) & 1) != 0, false);
    }
}

// Sets point only when it returns true. Each probe is a message to the other process and back, so
// the search can take many round trips.
bool CloseButtonPoint(HWND topLevel, POINT& point) {
    const auto hitAt = [topLevel](int x, int y) {
        DWORD_PTR hit = HTNOWHERE;
        ::SendMessageTimeoutA(topLevel, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 2000, &hit);
        return hit;
    };
    // Walk the rows above the client area (the caption, and a menu bar if
    // there is one) from the right, where the close button sits, until the
    // window itself says a point is its close button.
    const RECT window = ScreenRect(topLevel), client = ClientRectOnScreen(topLevel);
    for (int y = window.top + 1; y < client.top; ++y) {
        for (int x = window.right - 1; x > window.left; --x) {
            if (hitAt(x, y) != HTCLOSE) continue;
            // The first hit is the button's top right corner, so its other edges lie to the left
            // and below. A hit at (300, 5) that reaches left to 284 and down to 18 gives (292,
            // 11).
            int left = x, bottom = y;
            while (left - 1 > window.left && hitAt(left - 1, y) == HTCLOSE) --left;
            while (bottom + 1 < client.top && hitAt(x, bottom + 1) == HTCLOSE) ++bottom;
            point = {(left + x) / 2, (y + bottom) / 2};  // its middle, not its edge
            return true;
        }
    }
    return false;
}

bool ClickCloseButton(HWND topLevel) {
    BringToFront(topLevel);
    POINT point{};
    // Without a close button nothing is clicked, and the caller learns it from the result.
    if (!CloseButtonPoint(topLevel, point)) return false;
    // A caption button follows the pointer while it is held: a late motion
    // elsewhere lets it go without a click. One more motion within the
    // button just before the release makes it count again.
    const POINT beside{point.x + 1, point.y};
    Send({MouseInput(point, 0)});
    Send({MouseInput(point, MOUSEEVENTF_LEFTDOWN)});
    Send({MouseInput(beside, 0), MouseInput(beside, MOUSEEVENTF_LEFTUP)});
    return true;
}

std::vector<HWND> DropDowns(DWORD pid) {
    WindowSearch search{pid, {}};
    ::EnumWindows(CollectDropDown, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Lists the visible top-level windows of a process, each followed by its descendants indented to
// one depth. Hidden descendants are listed too and marked, as a control that is there but not
// shown often explains a failed test.
std::string DescribeWindows(DWORD pid) {
    WindowSearch search{pid, {}};
    ::EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
    std::string out;
    auto line = [&](HWND w, const char* indent) {
        const RECT r = ScreenRect(w);
        char buffer[512];
        wsprintfA(buffer, "%s%s \"%s\" (%ld,%ld)-(%ld,%ld)%s\n", indent, ClassOf(w).c_str(), TextOf(w).c_str(),
                  r.left, r.top, r.right, r.bottom, ::IsWindowVisible(w) ? "" : " hidden");
        out += buffer;
    };
    for (HWND top : search.found) {
        line(top, "");
        for (HWND child : Children(top)) line(child, "    ");
    }
    return out.empty() ? "(no visible window)\n" : out;
}

void SaveScreenshot(const std::string& path) {
    const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A positive height stores the rows from the bottom up, the usual order of a BMP file, so the
    // pixels can be written as they are.
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
    // Rows are padded to a multiple of 4 bytes: a width of 1366 needs 4098 bytes and takes 4100.
    const DWORD stride = (width * 3 + 3) & ~3u, size = stride * height;
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    // The pixels follow the two headers directly, at 14 + 40 = 54; the three appended parts below
    // must keep that order.
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + size;
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    // The pixel memory belongs to the bitmap, so it is copied before DeleteObject frees it.
    bytes.append(static_cast<const char*>(bits), size);
    testing_support::WriteFileBytes(path, bytes);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

namespace {
const char kDesktopKey[] = "Control Panel\\Desktop";
}

// Changes the current user's LogPixels setting for as long as the object lives. The former value
// is read before the new one is written, so that the destructor can put it back.
ScreenDpi::ScreenDpi(DWORD dpi) {
    HKEY key;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
        return;
    DWORD size = sizeof previous_, type = 0;
    // had_ tells a value that was there from none at all, which previous_ alone could not show.
    had_ = ::RegQueryValueExA(key, "LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&previous_), &size) ==
           ERROR_SUCCESS;
    ::RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof dpi);
    ::RegCloseKey(key);
}

ScreenDpi::~ScreenDpi() {
    HKEY key;
    if (::RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS) return;
    // If there was no value before, it is deleted again; writing one back would leave a setting
    // the user never had.
    if (had_) {
        ::RegSetValueExA(key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&previous_), sizeof previous_);
    } else {
        ::RegDeleteValueA(key, "LogPixels");
    }
    ::RegCloseKey(key);
}

}  // namespace e2e
