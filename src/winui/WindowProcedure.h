// The one window procedure of every window class of the layer. The object
// that owns a window is handed over in CreateWindowEx's last argument; it is
// stored at WM_NCCREATE and cleared at WM_NCDESTROY, so no message ever
// reaches an object through a window that is gone, nor a window whose object
// has let go of it. This is the one place that writes GWLP_USERDATA, and it
// does so only for windows of the layer's own classes; a control is found
// from its window through its form's own table (ControlTree::ControlOf),
// never from a field of a window.
//
// T provides:
//   void WindowCreated(HWND window) noexcept   at WM_NCCREATE, before anything else
//   void WindowGone() noexcept                 at WM_NCDESTROY, the window's last message
//   LRESULT HandleMessage(UINT, WPARAM, LPARAM)
//   const FormHost& Host() const               whose error box shows what it throws
// An exception must never run through the system's message dispatch:
// HandleMessage runs inside the layer's error boundary (ErrorBoundary.h).
// The windows are Unicode windows (FormText.h).
#pragma once

#include <windows.h>

#include <utility>

#include "ErrorBoundary.h"

namespace winui {

// A window object's HandleMessage, called through a plain function.
using MessageHandler = LRESULT (*)(void* object, UINT message, WPARAM wParam, LPARAM lParam);

// Runs `handle` on the object inside the error boundary; the part of every
// window procedure that does not depend on the object's type, out of line
// so the error handling is made once.
LRESULT HandleGuarded(const FormHost& host, HWND window, void* object, MessageHandler handle, UINT message,
                      WPARAM wParam, LPARAM lParam) noexcept;

template <typename T>
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static_assert(noexcept(std::declval<T&>().WindowCreated(window)) && noexcept(std::declval<T&>().WindowGone()));
    if (message == WM_NCCREATE) {
        auto* created = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        if (created) created->WindowCreated(window);
    }
    auto* object = reinterpret_cast<T*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!object) return ::DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        object->WindowGone();
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    const MessageHandler handle = [](void* target, UINT m, WPARAM w, LPARAM l) {
        return static_cast<T*>(target)->HandleMessage(m, w, l);
    };
    return HandleGuarded(object->Host(), window, object, handle, message, wParam, lParam);
}

// Registers a window class; a class this program registered before (a second
// application object in a test program) is taken as it is.
void RegisterWindowClass(const WNDCLASSEXW& windowClass);

}  // namespace winui
