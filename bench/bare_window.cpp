// The least a launcher window can be: one class, one window with the
// launcher's caption, style and place, one message loop. Nothing else is
// loaded or created, so its start-up time and memory are the floor the
// launcher is measured against. Built a second time with the common
// controls (version 6, through the manifest) loaded and initialised, it
// shows what that library costs before the launcher creates any window.
#include <windows.h>
#ifdef WITH_COMMON_CONTROLS
#include <commctrl.h>
#endif

namespace {

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        ::PostQuitMessage(0);
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = "BareWindow";
    if (!::RegisterClassA(&wc)) return 1;
#ifdef WITH_COMMON_CONTROLS
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
#endif

    // The launcher's main window: a tool window of 237 x 96 client pixels.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    const DWORD exStyle = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;
    RECT bounds{0, 0, 237, 96};
    ::AdjustWindowRectEx(&bounds, style, FALSE, exStyle);
    const HWND window = ::CreateWindowExA(exStyle, wc.lpszClassName, "Kestrum", style, 418, 224,
                                          bounds.right - bounds.left, bounds.bottom - bounds.top, nullptr, nullptr,
                                          instance, nullptr);
    if (!window) return 1;
    ::ShowWindow(window, show);
    ::UpdateWindow(window);

    MSG message;
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageA(&message);
    }
    return 0;
}
