// The application title, taken from the executable's path. Pure functions.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace base {

// The file name cut before its first full stop, every character after the
// first in lower case.
std::string ApplicationTitleFrom(std::string_view exePath, UINT codePage);

// The text with every character after its first in lower case, characters
// and case both as the given code page has them.
std::string LowerCaseAfterFirstCharacter(std::string_view text, UINT codePage);

}  // namespace base
