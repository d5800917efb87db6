// An integer as the settings file writes one. A pure function.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace profile {

// Optional blanks, at most one sign, then decimal digits or a hexadecimal
// prefix ("$", "x", "X", "0x", "0X") and hexadecimal digits, nothing after.
// Empty when not a number.
std::optional<std::int32_t> ParseInteger(std::string_view text);

}  // namespace profile
