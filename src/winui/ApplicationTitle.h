// The application title, taken from the executable's path. A pure function.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace winui {

// The file name cut before its first full stop, every character after the
// first in lower case.
std::string ApplicationTitleFrom(std::string_view exePath, UINT codePage);

}  // namespace winui
