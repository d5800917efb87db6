#include "WindowProcedure.h"

#include <stdexcept>

namespace winui {

void RegisterWindowClass(const WNDCLASSEXA& windowClass) {
    if (::RegisterClassExA(&windowClass)) return;
    if (::GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return;
    throw std::runtime_error("cannot register a window class");
}

}  // namespace winui
