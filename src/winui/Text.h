// Pure text rules of the window layer: no windows, no files, easy to test.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace winui {

// The folder part of a path: everything up to and including its last '\' or
// ':'. In a double-byte code page a trail byte never counts as a separator.
std::string DirectoryOf(std::string_view path, UINT codePage);

// The file-name part of a path: what follows the folder part.
std::string FileNameOf(std::string_view path, UINT codePage);

// The application title taken from the executable's path: the file name cut
// before its first full stop, every character after the first in lower case.
std::string ApplicationTitleFrom(std::string_view exePath, UINT codePage);

// The text with every character after its first in lower case, characters
// and case both as the given code page has them.
std::string LowerCaseAfterFirstCharacter(std::string_view text, UINT codePage);

// An error message as the error box shows it: a full stop is appended when
// the text is not empty and its last character comes after '.' in code order.
std::string WithFullStop(std::string message);

// Reads an integer the way the settings file stores one: optional blanks, at
// most one sign, then decimal digits or a hexadecimal prefix ("$", "x", "X",
// "0x", "0X") and hexadecimal digits, nothing after. Empty when not a number.
std::optional<std::int32_t> ParseInteger(std::string_view text);

}  // namespace winui
