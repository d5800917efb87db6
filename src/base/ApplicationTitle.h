// The application title, taken from the executable's path as the system
// spells it in Unicode, so that it reads the same whatever the system's ANSI
// code page. A pure function.
#pragma once

#include <string_view>
#include <vector>

namespace base {

// The file name (what follows the last '\' or ':') cut before its first full
// stop, every character after the first in lower case.
std::vector<wchar_t> ApplicationTitleFrom(std::wstring_view exePath);

}  // namespace base
