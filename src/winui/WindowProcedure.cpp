#include "WindowProcedure.h"

#include <stdexcept>
#include <string>

namespace winui {

void RegisterWindowClass(const WNDCLASSEXA& windowClass) {
    if (::RegisterClassExA(&windowClass)) return;
    if (::GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return;
    throw std::runtime_error(std::string("cannot register window class ") + windowClass.lpszClassName);
}

}  // namespace winui
