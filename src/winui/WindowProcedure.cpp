#include "WindowProcedure.h"

#include "../base/Error.h"

namespace winui {

LRESULT HandleGuarded(const FormHost& host, HWND window, void* object, MessageHandler handle, UINT message,
                      WPARAM wParam, LPARAM lParam) noexcept {
    return Guarded(host, [&] {
        if (message != WM_PAINT) return handle(object, message, wParam, lParam);
        // A paint that failed leaves the window valid before the error box
        // shows: the box's own message loop would paint it again, and fail again.
        try {
            return handle(object, message, wParam, lParam);
        } catch (...) {
            ::ValidateRect(window, nullptr);
            throw;
        }
    });
}

void RegisterWindowClass(const WNDCLASSEXW& windowClass) {
    if (::RegisterClassExW(&windowClass)) return;
    if (::GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return;
    throw base::Error("cannot register a window class");
}

}  // namespace winui
