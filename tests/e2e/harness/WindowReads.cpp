/*
 * Reads and operates the windows of another process through window messages and system queries.
 * Messages to those windows go out with a time limit, so a launcher that hangs cannot block the
 * caller for good. Searches build on two enumerations, top-level windows by process and
 * descendants by class, which the finders then narrow down. Tab control messages carry pointers
 * that Windows does not translate between processes, so their data passes through memory allocated
 * in the launcher. The last functions work out the text and control sizes to expect at a given
 * resolution.
 */
#include "WindowReads.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "../../common/ProgramFacts.h"

namespace e2e {

namespace {

// Gives 0 when the window does not answer within two seconds, which callers cannot tell from a
// real answer of 0: a check box then reads as not checked and a tab control as having no tabs.
LRESULT SendWithTimeout(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DWORD_PTR result = 0;
    ::SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 2000, &result);
    return static_cast<LRESULT>(result);
}

// Passed to the enumeration callback through its LPARAM, both as the filter and as the place for
// results.
struct WindowSearch {
    DWORD pid = 0;  // 0: any process
    bool visibleOnly = false;
    std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if ((search->pid == 0 || pid == search->pid) && (!search->visibleOnly || ::IsWindowVisible(window)))
        search->found.push_back(window);
    // TRUE keeps the enumeration going; FALSE would end it at this window.
    return TRUE;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM data) {
    reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

// Memory inside another process, given back with the guard.
class RemoteMemory {
public:
    // The process handle must allow memory operations, reading and writing. If the allocation
    // fails the constructor throws, so a finished object has an address and the destructor has
    // something to free.
    RemoteMemory(HANDLE process, std::size_t size)
        : process_(process), address_(::VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {
        if (!address_) throw std::runtime_error("cannot allocate memory in the launcher");
    }
    // MEM_RELEASE needs a size of 0 and frees the whole block. The process handle is only borrowed
    // and has to stay open until here.
    ~RemoteMemory() { ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE); }
    RemoteMemory(const RemoteMemory&) = delete;
    RemoteMemory& operator=(const RemoteMemory&) = delete;

    // The address is valid only in the other process: it may go into a message or a memory call,
    // but must not be dereferenced here.
    char* At(std::size_t offset) const { return static_cast<char*>(address_) + offset; }
    void Write(std::size_t offset, const void* data, std::size_t size) const {
        ::WriteProcessMemory(process_, At(offset), data, size, nullptr);
    }
    void Read(std::size_t offset, void* data, std::size_t size) const {
        ::ReadProcessMemory(process_, At(offset), data, size, nullptr);
    }

private:
    HANDLE process_;
    void* address_;
};

}  // namespace

// Sends WM_GETTEXT because GetWindowText does not fetch the text of a control in another process.
// Windows carries this message's buffer across by itself, so no remote memory is needed. Text is
// cut at 4095 characters and is empty when the window does not answer.
std::string TextOf(HWND window) {
    char text[4096] = {};
    ::SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                          nullptr);
    return text;
}

std::string ClassOf(HWND window) {
    char name[256] = {};
    ::GetClassNameA(window, name, sizeof name);
    return name;
}

bool SetTextOf(HWND window, const std::string& text) {
    DWORD_PTR result = 0;
    // True only when the message was answered in time and the window reported success.
    return ::SendMessageTimeoutA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, 2000,
                                 &result) &&
           result;
}

std::vector<HWND> TopLevelWindows(DWORD pid, bool visibleOnly) {
    WindowSearch search{pid, visibleOnly, {}};
    ::EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::vector<HWND> AllTopLevelWindows() { return TopLevelWindows(0, false); }

std::vector<HWND> DropDowns(DWORD pid) {
    std::vector<HWND> menus;
    for (HWND window : TopLevelWindows(pid, true)) {
        // "#32768" is the window class Windows gives to popup menus, which are top-level windows
        // and not children of the menu's owner.
        if (ClassOf(window) == "#32768") menus.push_back(window);
    }
    return menus;
}

// Lists descendants of every depth, not just direct children. Class names are compared without
// regard to case, as Windows treats them.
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

// Gives nullptr when there are several matches as well as when there is none, so a caller never
// gets an arbitrary one.
HWND OnlyChild(HWND parent, const std::string& className) {
    const std::vector<HWND> found = Children(parent, className);
    return found.size() == 1 ? found.front() : nullptr;
}

RECT ScreenRect(HWND window) {
    RECT r{};
    ::GetWindowRect(window, &r);
    return r;
}

RECT ClientRectOnScreen(HWND window) {
    RECT r{};
    ::GetClientRect(window, &r);
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// A window without a parent keeps its screen coordinates, since the mapping then goes from screen
// to screen.
RECT RectInParent(HWND window) {
    RECT r = ScreenRect(window);
    ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

SIZE ClientSize(HWND window) {
    RECT r{};
    ::GetClientRect(window, &r);
    // A client rectangle starts at (0,0), so its right and bottom are the width and height.
    return {r.right, r.bottom};
}

// Gives the corner and then the size: a RECT of 10, 20, 40, 60 becomes "(10,20) 30x40".
std::string DescribeRect(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ") " + std::to_string(r.right - r.left) +
           "x" + std::to_string(r.bottom - r.top);
}

std::string DescribeRect(int left, int top, int width, int height) {
    return DescribeRect(RECT{left, top, left + width, top + height});
}

DWORD StyleOf(HWND window) { return static_cast<DWORD>(::GetWindowLongA(window, GWL_STYLE)); }
DWORD ExStyleOf(HWND window) { return static_cast<DWORD>(::GetWindowLongA(window, GWL_EXSTYLE)); }

// A check box in the third, undetermined state counts as not checked.
bool IsChecked(HWND checkBox) { return SendWithTimeout(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// GetFocus sees only the calling thread's windows, so the thread that owns the window is asked
// instead. The result may be a window other than topLevel or its children, if that thread has the
// focus there.
HWND FocusOf(HWND topLevel) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(topLevel, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

bool WaitForFocus(HWND topLevel, HWND wanted, Duration deadline) {
    return WaitUntil([&] { return FocusOf(topLevel) == wanted; }, deadline);
}

bool InMenuMode(HWND topLevel) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return ::GetGUIThreadInfo(::GetWindowThreadProcessId(topLevel, nullptr), &info) &&
           (info.flags & GUI_INMENUMODE) != 0;
}

HWND WaitForDropDown(HWND topLevel, Duration deadline) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(topLevel, &pid);
    HWND found = nullptr;
    WaitUntil(
        [&] {
            const std::vector<HWND> shown = DropDowns(pid);
            // Needs exactly one popup and the thread in menu mode. With a submenu open as well
            // there are two, and the wait goes on. Each poll sets the result anew, so a timeout
            // returns nullptr.
            found = shown.size() == 1 && InMenuMode(topLevel) ? shown.front() : nullptr;
            return found != nullptr;
        },
        deadline);
    return found;
}

std::pair<int, int> SelectionOf(HWND edit) {
    // Start and end come packed in 16 bits each: a selection from 3 to 7 arrives as 0x00070003.
    // Positions beyond 65535 cannot be told this way.
    const auto packed = static_cast<DWORD>(SendWithTimeout(edit, EM_GETSEL, 0, 0));
    return {LOWORD(packed), HIWORD(packed)};
}

std::string MessageBoxText(HWND box) {
    for (HWND child : Children(box, "Static")) {
        // The box's icon is a Static control too but has no text, so the first one with text is
        // the message.
        if (std::string text = TextOf(child); !text.empty()) return text;
    }
    return {};
}

std::vector<std::string> TabCaptions(HANDLE process, HWND tabControl) {
    constexpr std::size_t kTextSize = 256;
    // One block holds the TCITEMA at offset 0 and the caption's text right behind it. Both
    // processes need the same pointer size, because the structure contains a pointer.
    RemoteMemory memory(process, sizeof(TCITEMA) + kTextSize);
    const int count = static_cast<int>(SendWithTimeout(tabControl, TCM_GETITEMCOUNT, 0, 0));
    std::vector<std::string> captions;
    for (int i = 0; i < count; ++i) {
        const char empty[kTextSize] = {};
        // Clears the previous caption, so that an item which cannot be read gives empty text and
        // not its neighbour's.
        memory.Write(sizeof(TCITEMA), empty, kTextSize);
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        // The control writes the text, so this has to be an address in its own process.
        item.pszText = memory.At(sizeof(TCITEMA));
        item.cchTextMax = kTextSize;
        memory.Write(0, &item, sizeof item);
        SendWithTimeout(tabControl, TCM_GETITEMA, i, reinterpret_cast<LPARAM>(memory.At(0)));
        char text[kTextSize] = {};
        // One byte less than the buffer is read, which keeps the last byte NUL and the text
        // terminated.
        memory.Read(sizeof(TCITEMA), text, kTextSize - 1);
        captions.emplace_back(text);
    }
    return captions;
}

RECT TabRectOnScreen(HANDLE process, HWND tabControl, int index) {
    RemoteMemory memory(process, sizeof(RECT));
    RECT r{};
    // Zeros go in first, so a message that fails leaves an empty rectangle and not whatever the
    // memory held.
    memory.Write(0, &r, sizeof r);
    SendWithTimeout(tabControl, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(memory.At(0)));
    // The rectangle is relative to the tab control and is turned into screen coordinates only
    // after it has been copied back.
    memory.Read(0, &r, sizeof r);
    ::MapWindowPoints(tabControl, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// Gives -1 when no tab is selected.
int SelectedTab(HWND tabControl) { return static_cast<int>(SendWithTimeout(tabControl, TCM_GETCURSEL, 0, 0)); }

// Finds the menu bar by asking the window what lies at each pixel, going up from just above the
// client area for at most 79 rows. With the client area at 50 and the bar on rows 30 to 49, bottom
// is 49, top ends at 30 and the point lies on row 39. When no row belongs to the bar, the point is
// left unchanged.
bool MenuBarPoint(HWND topLevel, int dx, POINT& point) {
    const RECT client = ClientRectOnScreen(topLevel);
    const int x = client.left + dx;
    int bottom = 0, top = 0;
    for (int y = client.top - 1; y > client.top - 80; --y) {
        const bool onBar = SendWithTimeout(topLevel, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTMENU;
        if (onBar && !bottom) bottom = top = y;
        if (onBar) top = y;
        // Rows below the bar are passed over; the first row above it ends the scan.
        if (!onBar && bottom) break;
    }
    if (!bottom) return false;
    point = {x, (top + bottom) / 2};
    return true;
}

namespace {

// The options window's windows are made when it is first shown: open it
// once, as a user would, and close it again, so that they exist from then on.
void OpenOptionsOnce(const Launcher& launcher) {
    const HWND settings = FindChild(launcher.FindWindowNow(facts::kMainCaption), "Button", "Настройки");
    if (!settings) return;
    ::PostMessageA(settings, BM_CLICK, 0, 0);
    const HWND options = launcher.WaitForWindow(facts::kOptionsCaption);
    if (!options) return;
    ::PostMessageA(FindChild(options, "Button", "ОК"), BM_CLICK, 0, 0);
    // Waits for the window to go, so that the caller does not go on while it is still closing.
    launcher.WaitForWindowGone(facts::kOptionsCaption);
}

}  // namespace

// Looks for the window, and only when it does not exist yet opens it once and looks again. If that
// fails too, the lists are empty and the handles unset.
OptionsControls FindOptionsControls(const Launcher& launcher) {
    OptionsControls found;
    found.window = launcher.FindAnyWindow(facts::kOptionsCaption);
    if (!found.window) {
        OpenOptionsOnce(launcher);
        found.window = launcher.FindAnyWindow(facts::kOptionsCaption);
    }
    if (!found.window) return found;
    // The order is that of the control identifiers, not of positions on the screen; it makes the
    // n-th edit and the n-th check box independent of the enumeration order.
    const auto byPlacement = [](HWND a, HWND b) { return ::GetDlgCtrlID(a) < ::GetDlgCtrlID(b); };
    found.edits = Children(found.window, "Edit");
    std::sort(found.edits.begin(), found.edits.end(), byPlacement);
    for (HWND button : Children(found.window, "Button")) {
        // The button types are numbers and not separate bits, so they are masked out and compared
        // whole.
        const DWORD type = StyleOf(button) & BS_TYPEMASK;
        if (type == BS_AUTOCHECKBOX || type == BS_CHECKBOX) found.checkBoxes.push_back(button);
        if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) found.okButton = button;
    }
    std::sort(found.checkBoxes.begin(), found.checkBoxes.end(), byPlacement);
    return found;
}

HWND TabRowOf(HWND options) {
    const std::vector<HWND> tabs = Children(options, "SysTabControl32");
    return tabs.size() == 1 ? tabs.front() : nullptr;
}

HWND VisiblePage(HWND tabRow) {
    HWND shown = nullptr;
    for (HWND page : Children(tabRow)) {
        // The row's own arrow pair is a child of the tab control too.
        if (::GetParent(page) != tabRow || ClassOf(page) == "msctls_updown32") continue;
        if (::IsWindowVisible(page)) {
            // Two visible pages give no answer, as may happen while one replaces the other. Since
            // visibility depends on the parents too, a hidden options window has no visible page.
            if (shown) return nullptr;
            shown = page;
        }
    }
    return shown;
}

SIZE TextExtent(const std::string& text, int fontHeight, bool bold) {
    // A negative height asks for the height of the characters, a positive one for that of the
    // whole cell.
    const HFONT font = ::CreateFontA(fontHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                                     DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
    HDC screen = ::GetDC(nullptr);
    // The old font has to be selected again before this one is deleted, as a font in use by a
    // device context must not be deleted.
    const HGDIOBJ old = ::SelectObject(screen, font);
    SIZE size{};
    ::GetTextExtentPoint32A(screen, text.data(), static_cast<int>(text.size()), &size);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    ::DeleteObject(font);
    return size;
}

// Scales with rounding: at 120 dpi, 11 * 120 / 96 is 13.75, which gives -14.
int FormFontHeight(int dpi) { return ::MulDiv(-11, dpi, 96); }

// At 96 dpi the height is fixed at 13 and no font is measured; at other resolutions it depends on
// the font the system supplies.
int FormTextHeight(int dpi) { return dpi == 96 ? 13 : TextExtent("0", FormFontHeight(dpi)).cy; }

// Sizes grow with the measured text height and not with the resolution itself: if the text is 16
// high, a designed 100 becomes 100 * 16 / 13, rounded to 123.
int Scaled(int designed, int dpi) { return dpi == 96 ? designed : ::MulDiv(designed, FormTextHeight(dpi), 13); }

}  // namespace e2e
