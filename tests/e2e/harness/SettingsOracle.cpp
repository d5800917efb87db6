/*
 * Works out what a settings file holds and what the launcher should read from it or write to it.
 * One half asks the Windows profile functions, which apply their own parsing and buffer limits;
 * the other half splits the raw bytes into lines and sections itself. The expected slots join a
 * profile read with the flag rule of FlagIsSet(). The line functions chain: bytes become lines,
 * lines become a map of one section, and a map becomes lines again in saving order.
 */
#include "SettingsOracle.h"

#include <algorithm>

namespace e2e {

namespace {

// A profile function that fills a list of strings ending in two NULs and,
// when the buffer is too small, returns its size less two.
template <typename Call>
std::vector<std::string> ProfileList(Call call) {
    // Kept between calls, so a size once reached is not grown again. Each kind of callback has its
    // own buffer, and two threads must not use the same one at once.
    static std::string buffer(1 << 16, '\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = call(buffer.data(), size);
        // A return of size less two may mean a cut list, so the call is repeated with four times
        // the room: 65534 from a buffer of 65536 leads to 262144. At 256 MB the result is taken as
        // it is.
        if (length + 2 >= size && size < (256u << 20)) {
            buffer.assign(buffer.size() * 4, '\0');
            continue;
        }
        std::vector<std::string> items;
        for (std::size_t start = 0; start < length;) {
            // The search stops at the reported length, so the last string is found whether or not
            // its own NUL was counted.
            const std::size_t end = std::find(buffer.begin() + start, buffer.begin() + length, '\0') - buffer.begin();
            items.emplace_back(buffer, start, end - start);
            start = end + 1;
        }
        return items;
    }
}

}  // namespace

std::vector<ProfileSection> ReadProfile(const std::string& path) {
    std::vector<ProfileSection> sections;
    for (std::string& name : ProfileList([&](char* b, DWORD n) { return ::GetPrivateProfileSectionNamesA(b, n, path.c_str()); })) {
        ProfileSection section{std::move(name), {}};
        section.entries = ProfileList(
            [&](char* b, DWORD n) { return ::GetPrivateProfileSectionA(section.name.c_str(), b, n, path.c_str()); });
        sections.push_back(std::move(section));
    }
    return sections;
}

void ForgetProfileCache(const std::string& path) { ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str()); }

// Accepts leading spaces, one sign and a hexadecimal prefix, then digits to the very end. "0",
// "-00", "$0" and "0x0" clear the flag; "1", "0 ", "abc" and the empty text leave it set.
bool FlagIsSet(const std::string& value) {
    std::string text = value;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text = "$" + text.substr(2);
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool hex = false;
    if (i < text.size() && (text[i] == '$' || text[i] == 'x' || text[i] == 'X')) {
        hex = true;
        i += 1;
    } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    const auto isDigit = [hex](char c) {
        return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
    };
    if (i == text.size()) return true;  // no digits: not a number
    bool allZero = true;
    for (; i < text.size(); ++i) {
        if (!isDigit(text[i])) return true;
        if (text[i] != '0') allZero = false;
    }
    // A well-formed number: only zero clears the flag, and a number out of
    // range is never zero, so the range does not matter here.
    return !allZero;
}

std::string WholeSettingsValue(const std::string& path, const std::string& key, const char* fallback) {
    for (DWORD size = 4096;; size *= 4) {
        std::string value(size, '\0');
        const DWORD length = ::GetPrivateProfileStringA("tools", key.c_str(), fallback, value.data(), size, path.c_str());
        // A cut value returns size less one, so 4095 from a buffer of 4096 is read again with
        // 16384. A value of exactly that length costs one more read but comes out the same.
        if (length + 1 < size) {
            value.resize(length);
            return value;
        }
    }
}

ExpectedSlots ExpectedSlotsOf(const std::string& settingsPath) {
    ExpectedSlots slots;
    char value[2048];
    for (int n = 1; n <= facts::kSlotCount; ++n) {
        const std::string pathKey = "Edit" + std::to_string(n), flagKey = "check" + std::to_string(n);
        DWORD length = ::GetPrivateProfileStringA("tools", pathKey.c_str(), "C:\\", value, sizeof value, settingsPath.c_str());
        // Keys count from 1 and the array from 0: "Edit1" fills slots[0]. A path longer than 2047
        // characters is cut here.
        slots[n - 1].path.assign(value, length);
        // A missing flag reads as empty text, which FlagIsSet() takes as set, so a slot without
        // the key is enabled.
        length = ::GetPrivateProfileStringA("tools", flagKey.c_str(), "", value, sizeof value, settingsPath.c_str());
        slots[n - 1].enabled = FlagIsSet(std::string(value, length));
    }
    return slots;
}

std::string SettingsValue(const std::string& path, const std::string& key) {
    char value[4096];
    // The marker tells a missing key from one with an empty value. Values are cut at 4095
    // characters; WholeSettingsValue() reads longer ones.
    const DWORD length = ::GetPrivateProfileStringA("tools", key.c_str(), "<missing>", value, sizeof value, path.c_str());
    return std::string(value, length);
}

SettingsLines SplitLines(const std::string& bytes) {
    SettingsLines lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // The last line may lack its line end and is still taken.
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// The last line gets CR LF too, so splitting and joining changes a file that had bare LF ends or
// empty lines.
std::string JoinLines(const SettingsLines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

SettingsValues DefaultSlotValues() {
    SettingsValues values;
    for (int n = 1; n <= facts::kSlotCount; ++n) {
        values["Edit" + std::to_string(n)] = "C:\\";
        values["check" + std::to_string(n)] = "1";
    }
    return values;
}

SettingsLines SavedOrder(const SettingsValues& values) {
    SettingsLines lines{"[tools]"};
    // Counting gives numeric order, where the map's own order would put "Edit10" before "Edit2". A
    // missing key makes at() throw.
    for (int n = 1; n <= facts::kSlotCount; ++n) lines.push_back("Edit" + std::to_string(n) + "=" + values.at("Edit" + std::to_string(n)));
    for (int n = 1; n <= facts::kSlotCount; ++n) lines.push_back("check" + std::to_string(n) + "=" + values.at("check" + std::to_string(n)));
    return lines;
}

SettingsValues SectionOf(const SettingsLines& lines, const std::string& section) {
    SettingsValues values;
    bool inside = false;
    for (const std::string& line : lines) {
        // Lines must not be empty, as front() needs a character; SplitLines() leaves out empty
        // ones.
        if (line.front() == '[') {
            inside = line == "[" + section + "]";
        } else if (inside) {
            const auto equals = line.find('=');
            // Only the first equals sign divides: "Edit1=C:\a=b" gives the value "C:\a=b". A line
            // without one becomes a key with an empty value, and a repeated key keeps its last
            // value.
            values[line.substr(0, equals)] = equals == std::string::npos ? "" : line.substr(equals + 1);
        }
    }
    return values;
}

}  // namespace e2e
