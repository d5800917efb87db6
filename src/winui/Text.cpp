/*
 * Splits paths, adjusts letter case and reads integers, working on byte strings in a code page
 * given by the caller. The path functions share one scan for the last separator, so folder and
 * file name join up to the original path. The title is built from the file name and then goes
 * through the lower-casing, which falls back to the unchanged text when a conversion fails.
 */
#include "Text.h"

#include <vector>

namespace winui {

namespace {

// Offset just past the last '\' or ':' that is a character of its own, or 0.
std::size_t FolderLength(std::string_view path, UINT codePage) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto byte = static_cast<BYTE>(path[i]);
        // A lead byte at the very end has no trail byte, so it is examined as a character of its
        // own.
        if (i + 1 < path.size() && ::IsDBCSLeadByteEx(codePage, byte)) {
            ++i;  // the next byte is a trail byte: never a separator
            continue;
        }
        if (byte == '\\' || byte == ':') end = i + 1;
    }
    return end;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string DirectoryOf(std::string_view path, UINT codePage) {
    return std::string(path.substr(0, FolderLength(path, codePage)));
}

std::string FileNameOf(std::string_view path, UINT codePage) {
    return std::string(path.substr(FolderLength(path, codePage)));
}

std::string ApplicationTitleFrom(std::string_view exePath, UINT codePage) {
    std::string title = FileNameOf(exePath, codePage);
    // Cutting at the first dot turns "C:\Bin\MYAPP.v2.exe" into "MYAPP", which then becomes
    // "Myapp".
    if (const auto dot = title.find('.'); dot != std::string::npos) title.resize(dot);
    return LowerCaseAfterFirstCharacter(title, codePage);
}

std::string LowerCaseAfterFirstCharacter(std::string_view text, UINT codePage) {
    if (text.empty()) return {};
    // The first character takes two bytes when it starts with a lead byte, and both must stay
    // together.
    const std::size_t first = text.size() > 1 && ::IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[0])) ? 2 : 1;
    const std::string_view rest = text.substr(first);
    std::string result(text.substr(0, first));
    if (rest.empty()) return result;

    // In the code page's own characters. Text that does not come back the
    // same through them, before or after, is left as it is.
    const int restSize = static_cast<int>(rest.size());
    std::vector<wchar_t> wide(rest.size());
    const int wideSize = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, rest.data(), restSize, wide.data(), restSize);
    if (wideSize <= 0) return result.append(rest);
    ::CharLowerBuffW(wide.data(), static_cast<DWORD>(wideSize));
    std::string lowered(rest.size() * 2, '\0');
    BOOL lost = FALSE;
    lowered.resize(::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize, lowered.data(),
                                         static_cast<int>(lowered.size()), nullptr, &lost));
    // A failed conversion leaves lowered empty, and lost reports a character the code page cannot
    // hold; either way the original bytes are kept.
    return lost || lowered.empty() ? result.append(rest) : result + lowered;
}

std::string WithFullStop(std::string message) {
    // The cast makes bytes from 0x80 up count as after '.'; a plain signed char would compare them
    // as negative. "Done" gets a stop, "Done!" does not.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
    return message;
}

std::optional<std::int32_t> ParseInteger(std::string_view input) {
    std::string text(input);
    // "0x1F" becomes "$1F". A prefix that follows blanks or a sign is not at position 0 and is
    // recognised further down instead.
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
    if (digits.empty()) return std::nullopt;

    if (prefix != 0) {
        std::uint32_t value = 0;
        int significant = 0;
        for (const char c : digits) {
            const int digit = HexDigit(c);
            if (digit < 0) return std::nullopt;
            if (significant == 0 && digit == 0) continue;  // leading zeros are free
            // Eight significant digits fill the 32 bits; a ninth would push the first one out.
            if (++significant > 8) return std::nullopt;
            value = value << 4 | static_cast<std::uint32_t>(digit);
        }
        // Hexadecimal values wrap: "$FFFFFFFF" gives -1, and so does "-$1".
        if (negative) value = 0u - value;
        return static_cast<std::int32_t>(value);
    }

    std::int64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Checking after each digit also keeps the 64-bit value from overflowing. 2147483648
        // itself passes here because "-2147483648" is valid; without the minus it is refused
        // below.
        if (value > 2147483648LL) return std::nullopt;  // out of range whatever the sign
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace winui
