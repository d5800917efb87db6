// The least the launcher's start-up can be, as the program must show it: an
// application window that carries the taskbar button and the title, a tool
// main window owned by it with one button, common controls 6 loaded through
// the launcher's own manifest (which also makes the process DPI-aware), and a
// message loop. No fonts, no settings, no other window, no C++ library beyond
// the start-up code. The launcher's start-up and memory are measured against
// it beside the bare window.
#include <windows.h>
#include <commctrl.h>

namespace {

const char kTitle[] = "Kestrum";

LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcA(window, message, wParam, lParam);
}

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

bool Register(HINSTANCE instance, WNDPROC procedure, const char* name) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    return ::RegisterClassA(&wc) != 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
    if (!Register(instance, ApplicationProc, "FloorApplication") || !Register(instance, MainProc, "FloorMain")) return 1;

    // Zero-sized but shown, as the launcher's: the taskbar button.
    const HWND application =
        ::CreateWindowExA(0, "FloorApplication", kTitle, WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                          ::GetSystemMetrics(SM_CXSCREEN) / 2, ::GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr,
                          nullptr, instance, nullptr);
    if (!application) return 1;

    // The launcher's main window: a tool window of 237 x 96 client pixels.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;
    RECT bounds{0, 0, 237, 96};
    ::AdjustWindowRectEx(&bounds, style, FALSE, exStyle);
    const HWND main = ::CreateWindowExA(exStyle, "FloorMain", kTitle, style, 418, 224, bounds.right - bounds.left,
                                        bounds.bottom - bounds.top, application, nullptr, instance, nullptr);
    if (!main) return 1;
    if (!::CreateWindowExA(0, "BUTTON", "OK", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 32, 56, 75, 25, main,
                           nullptr, instance, nullptr))
        return 1;

    ::ShowWindow(application, SW_SHOWNOACTIVATE);
    ::ShowWindow(main, SW_SHOWNORMAL);
    ::SetForegroundWindow(main);

    MSG message;
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    return 0;
}
