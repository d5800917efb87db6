#include "WindowProcedure.h"

#include "../base/Error.h"

namespace winui {

void RegisterWindowClass(const WNDCLASSEXW& windowClass) {
    if (::RegisterClassExW(&windowClass)) return;
    if (::GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return;
    throw base::Error("cannot register a window class");
}

}  // namespace winui
