#include "ApplicationTitle.h"

#include <windows.h>

namespace base {

std::vector<wchar_t> ApplicationTitleFrom(std::wstring_view exePath) {
    const std::size_t folder = exePath.find_last_of(L"\\:");
    std::wstring_view name = folder == std::wstring_view::npos ? exePath : exePath.substr(folder + 1);
    name = name.substr(0, name.find(L'.'));
    std::vector<wchar_t> title(name.begin(), name.end());
    if (title.size() > 1) ::CharLowerBuffW(title.data() + 1, static_cast<DWORD>(title.size() - 1));
    return title;
}

}  // namespace base
