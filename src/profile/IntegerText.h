// Integers as text: as the settings file writes one, and as the save
// names its working files and locks. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace profile {

// Optional blanks, at most one sign, then decimal digits or a hexadecimal
// prefix ("$", "x", "X", "0x", "0X") and hexadecimal digits, nothing after.
// Empty when not a number.
std::optional<std::int32_t> ParseInteger(std::string_view text);

// The value's sixteen lowercase hexadecimal digits, leading zeros kept.
std::string HexDigits(std::uint64_t value);

}  // namespace profile
