#include "Input.h"

#include <algorithm>
#include <vector>

#include "WindowReads.h"

namespace e2e {

namespace {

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

bool BringToFront(HWND topLevel) {
    if (::GetForegroundWindow() == topLevel) return true;
    ::SetForegroundWindow(topLevel);
    return WaitUntil([&] { return ::GetForegroundWindow() == topLevel; }, 3s);
}

namespace {

INPUT MouseInput(POINT point, DWORD flags) {
    // Rounded up, so that the system's conversion back (which rounds down)
    // lands on the very pixel.
    const long long width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
    INPUT input{};
    input.type = INPUT_MOUSE;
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
    ClickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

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
        if (scan == -1) continue;
        PressKey(LOBYTE(scan), (HIBYTE(scan) & 2) != 0, (HIBYTE(scan) & 1) != 0, false);
    }
}

bool EscapeFromMenu(HWND topLevel, Duration deadline) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(topLevel, &pid);
    const auto end = std::chrono::steady_clock::now() + deadline;
    const auto left = [&] {
        return std::chrono::duration_cast<Duration>(std::max(end - std::chrono::steady_clock::now(), decltype(end - end){}));
    };
    // A drop-down that shows before its loop has begun would take no key yet.
    if (!WaitUntil([&] { return InMenuMode(topLevel) || DropDowns(pid).empty(); }, left())) return false;
    for (std::size_t open = DropDowns(pid).size(); open > 0; open = DropDowns(pid).size()) {
        PressKey(VK_ESCAPE);
        if (!WaitUntil([&] { return DropDowns(pid).size() < open; }, left())) return false;
    }
    // The bar item stays highlighted in the loop. Should the loop be ending
    // by itself just now, this Escape goes to the window, which ignores it.
    if (InMenuMode(topLevel)) PressKey(VK_ESCAPE);
    return WaitUntil([&] { return !InMenuMode(topLevel) && DropDowns(pid).empty(); }, left());
}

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
    // A window that has just come up may not have its frame yet.
    if (!WaitUntil([&] { return CloseButtonPoint(topLevel, point); }, 5s)) return false;
    // A caption button follows the pointer while it is held: a late motion
    // elsewhere lets it go without a click. One more motion within the
    // button just before the release makes it count again.
    const POINT beside{point.x + 1, point.y};
    Send({MouseInput(point, 0)});
    Send({MouseInput(point, MOUSEEVENTF_LEFTDOWN)});
    Send({MouseInput(beside, 0), MouseInput(beside, MOUSEEVENTF_LEFTUP)});
    return true;
}

}  // namespace e2e
