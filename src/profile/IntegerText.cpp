/*
 * Turns text into 32-bit integers and 64-bit values into fixed-width hexadecimal. ParseInteger
 * passes blanks, sign and prefix in that order, then applies separate range rules to hexadecimal
 * and decimal digits.
 */
#include "IntegerText.h"

#include <string>

namespace profile {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<std::int32_t> ParseInteger(std::string_view input) {
    std::string text(input);
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.replace(0, 2, "$");

    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

    std::size_t prefix = 0;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        prefix = 1;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        prefix = 2;
    }

    const std::string_view digits = std::string_view(text).substr(i + prefix);
    // A sign or prefix with nothing after it, such as "-" or "$", is no number.
    if (digits.empty()) return std::nullopt;

    if (prefix != 0) {
        std::uint32_t value = 0;
        int significant = 0;
        for (const char c : digits) {
            const int digit = HexDigit(c);
            if (digit < 0) return std::nullopt;
            if (significant == 0 && digit == 0) continue;  // leading zeros are free
            // Eight significant digits fill the 32 bits, so the shift never drops one.
            if (++significant > 8) return std::nullopt;
            value = value << 4 | static_cast<std::uint32_t>(digit);
        }
        // Hexadecimal covers the whole bit pattern: "$FFFFFFFF" and "-$1" both give -1.
        if (negative) value = 0u - value;
        return static_cast<std::int32_t>(value);
    }

    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // The limit is one above the largest int so that "-2147483648" gets through; testing at
        // each digit also keeps the 64-bit value from overflowing.
        if (value > 2147483648LL) return std::nullopt;  // out of range whatever the sign
    }
    if (negative) value = -value;
    // Without its minus sign, 2147483648 is refused here.
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::string HexDigits(std::uint64_t value) {
    std::string hex(16, '0');
    // Filled from the right, lowest four bits first: 255 becomes fourteen zeros and "ff".
    for (int i = 15; i >= 0; --i, value >>= 4) hex[i] = "0123456789abcdef"[value & 15];
    return hex;
}

}  // namespace profile
