#include "ProfileText.h"

#include <array>
#include <cstring>

// How the profile functions read a file, as far as this edit relies on it
// (Wine 8's, probed; Microsoft documents only the "[section]" and
// "key=string" lines, that names are case-independent and that a missing key
// or section is created):
// - A line ends at LF or CR LF. The section a read uses is the first whose
//   name is the one asked for, case-independent; a key is the first line of
//   that section whose text before its first '=' is the key, blanks around it
//   taken off. A line beginning with ';' is a comment: its name never equals a
//   key. Keys before the first section belong to none.
// - A write of a key that is there replaces that line's value; a key that is
//   not is added after the section's last line, and a missing section at the
//   end of the file.
// Where Wine and what Windows may do part (a lone CR ends a line under Wine;
// a lead byte takes the LF after it into its character, joining two lines;
// VT, FF and ^Z are blanks to Wine; "[ tools ]" and "[tools]x]"; a key
// without '='; a key that only a later section of the name holds), the file
// is left to the profile functions.

namespace profile {

namespace {

using LeadBytes = std::array<bool, 256>;

std::optional<LeadBytes> LeadBytesOf(UINT codePage) {
    CPINFO info{};
    if (!::GetCPInfo(codePage, &info)) return std::nullopt;
    LeadBytes lead{};
    for (int i = 0; i + 1 < MAX_LEADBYTES && (info.LeadByte[i] || info.LeadByte[i + 1]); i += 2) {
        for (int b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b) lead[b] = true;
    }
    return lead;
}

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Names are compared as the profile functions compare ASCII names; a byte
// beyond ASCII never equals one of a name asked for (see IsPlainName).
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A section or key name this edit looks for byte by byte: ASCII, and none of
// the characters that give a line its meaning.
bool IsPlainName(const char* name) {
    if (!name || !*name) return false;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = Byte(*p);
        if (c <= ' ' || c >= 0x7F || c == '[' || c == ']' || c == '=' || c == ';') return false;
    }
    return true;
}

// Whether a lead byte at the end of `text` waits for a second byte: written
// before a line break, it would take the break's first byte with it.
bool EndsInLeadByte(std::string_view text, const LeadBytes& lead) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (lead[Byte(text[i])]) {
            if (i + 1 == text.size()) return true;
            ++i;
        }
    }
    return false;
}

// A value that stays one line's value: no line break, nothing the profile
// functions read as the end of a line or as a blank, no lead byte left open.
bool IsPlainValue(std::string_view value, const LeadBytes& lead) {
    if (value.find_first_of(std::string_view("\0\r\n\v\f\x1A", 6)) != std::string_view::npos) return false;
    return !EndsInLeadByte(value, lead);
}

struct Line {
    std::string_view text;    // without its line break
    std::string_view ending;  // "\r\n", "\n", or nothing at the end of the file
};

// The lines as the profile functions see them. Under Wine a lead byte takes
// the next byte whatever it is: a CR so taken still leaves the LF after it to
// end the line, an LF so taken joins two lines in one (which Windows may not
// do), and a lone CR ends a line there: both left out.
std::optional<std::vector<Line>> SplitLines(std::string_view bytes, const LeadBytes& lead) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    const auto endLine = [&](std::size_t textEnd, std::size_t next) {
        lines.push_back({bytes.substr(begin, textEnd - begin), bytes.substr(textEnd, next - textEnd)});
        begin = next;
    };
    const auto crlfAt = [&](std::size_t i) { return i + 1 < bytes.size() && bytes[i] == '\r' && bytes[i + 1] == '\n'; };
    for (std::size_t i = 0; i < bytes.size();) {
        const char c = bytes[i];
        if (lead[Byte(c)] && i + 1 < bytes.size()) {
            if (bytes[i + 1] == '\n') return std::nullopt;
            if (bytes[i + 1] == '\r') {
                if (!crlfAt(i + 1)) return std::nullopt;
                endLine(i + 1, i + 3);
                i += 3;
            } else {
                i += 2;
            }
        } else if (c == '\n') {
            endLine(i, i + 1);
            i += 1;
        } else if (c == '\r') {
            if (!crlfAt(i)) return std::nullopt;
            endLine(i, i + 2);
            i += 2;
        } else {
            ++i;
        }
    }
    if (begin < bytes.size()) lines.push_back({bytes.substr(begin), {}});
    return lines;
}

enum class Header { None, Ours, Other, InDoubt };

// A line that begins with '[' names a section up to its last ']' under Wine
// (a ']' that is a lead byte's second byte does not count), blanks taken off
// inside the brackets. Windows may end the name at the first ']', or read
// bytes: the section asked for is taken only from the plain "[tools]" line,
// and a line that another reading could take for it leaves the file alone.
Header HeaderOf(std::string_view text, std::string_view section, const LeadBytes& lead) {
    const std::string_view line = Trimmed(text);
    if (!line.starts_with('[')) return Header::None;
    std::size_t lastCharacter = std::string_view::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (lead[Byte(line[i])]) {
            ++i;
        } else if (line[i] == ']') {
            lastCharacter = i;
        }
    }
    const std::size_t lastByte = line.rfind(']');
    // No ']': a key line to Wine, a section perhaps to Windows.
    if (lastByte == std::string_view::npos || lastByte != lastCharacter) return Header::InDoubt;
    bool named = false;
    for (std::size_t at = line.find(']'); at != std::string_view::npos; at = line.find(']', at + 1)) {
        named = named || SameName(Trimmed(line.substr(1, at - 1)), section);
    }
    if (!named) return Header::Other;
    const std::size_t close = section.size() + 1;
    const bool plain = text.size() > close && text[0] == '[' && SameName(text.substr(1, section.size()), section) &&
                       text[close] == ']' && text.find(']', close + 1) == std::string_view::npos;
    return plain ? Header::Ours : Header::InDoubt;
}

// A key line: the name before the first '=' and where its value lies. A
// lead byte never takes an ASCII name's '=' (it would stand in the name).
struct Entry {
    std::string_view name;
    bool hasEquals = false;
    std::size_t valueBegin = 0;
    std::size_t valueEnd = 0;
};

Entry EntryOf(std::string_view text) {
    Entry entry;
    const std::size_t equals = text.find('=');
    entry.name = Trimmed(text.substr(0, equals));
    if (equals == std::string_view::npos) return entry;
    entry.hasEquals = true;
    entry.valueBegin = equals + 1;
    while (entry.valueBegin < text.size() && IsBlank(text[entry.valueBegin])) ++entry.valueBegin;
    entry.valueEnd = text.size();
    while (entry.valueEnd > entry.valueBegin && IsBlank(text[entry.valueEnd - 1])) --entry.valueEnd;
    return entry;
}

struct NewKey {
    std::string_view key;
    std::string_view value;
};

void AppendKeys(std::string& out, const std::vector<NewKey>& keys, std::string_view ending) {
    for (const NewKey& k : keys) out.append(k.key).append("=").append(k.value).append(ending);
}

}  // namespace

std::optional<std::string> WithValuesSet(std::string_view fileBytes, const char* section,
                                         const std::vector<ProfileValue>& values, UINT codePage) {
    if (!IsPlainName(section)) return std::nullopt;
    // A byte-order mark makes the file UTF-16 to the profile functions, and
    // UTF-8 to Wine's.
    if (fileBytes.starts_with("\xFF\xFE") || fileBytes.starts_with("\xFE\xFF") ||
        fileBytes.starts_with("\xEF\xBB\xBF"))
        return std::nullopt;
    // NUL ends what is read of a line; VT, FF and ^Z are blanks to Wine only.
    if (fileBytes.find_first_of(std::string_view("\0\v\f\x1A", 4)) != std::string_view::npos) return std::nullopt;
    const std::optional<LeadBytes> lead = LeadBytesOf(codePage);
    if (!lead) return std::nullopt;
    for (const ProfileValue& v : values) {
        if (!IsPlainName(v.key) || !IsPlainValue(v.value, *lead)) return std::nullopt;
    }
    const std::optional<std::vector<Line>> lines = SplitLines(fileBytes, *lead);
    if (!lines) return std::nullopt;

    // Where each value's key is: its first line in the first section of the
    // name; whether a later section of the name holds it.
    constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    const std::string_view name(section);
    std::size_t sectionLine = kNone;  // the first section's header
    std::size_t lastFilled = kNone;   // its last line that is not blank
    std::vector<std::size_t> keyLine(values.size(), kNone);
    std::vector<bool> heldLater(values.size(), false);
    enum { Outside, InFirst, InLater } where = Outside;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const std::string_view text = (*lines)[i].text;
        const Header header = HeaderOf(text, name, *lead);
        if (header == Header::InDoubt) return std::nullopt;
        if (header == Header::Ours) {
            where = sectionLine == kNone ? InFirst : InLater;
            if (sectionLine == kNone) sectionLine = lastFilled = i;
            continue;
        }
        if (header == Header::Other) {
            where = Outside;
            continue;
        }
        if (where == Outside || Trimmed(text).empty()) continue;
        if (where == InFirst) lastFilled = i;
        const Entry entry = EntryOf(text);
        for (std::size_t k = 0; k < values.size(); ++k) {
            if (!SameName(entry.name, values[k].key)) continue;
            if (where == InLater) {
                heldLater[k] = true;
            } else if (keyLine[k] == kNone) {
                // Wine reads no value from a key without '=' and writes over
                // that line; what Windows does with it is not documented.
                if (!entry.hasEquals) return std::nullopt;
                keyLine[k] = i;
            }
        }
    }

    // The values in their order: a later one of a key goes over an earlier one.
    std::vector<const std::string*> lineValue(lines->size(), nullptr);
    std::vector<NewKey> added;
    for (std::size_t k = 0; k < values.size(); ++k) {
        if (keyLine[k] != kNone) {
            lineValue[keyLine[k]] = &values[k].value;
            continue;
        }
        // Under Wine the key goes into the first section; Windows may find it in the later one.
        if (heldLater[k]) return std::nullopt;
        NewKey* same = nullptr;
        for (NewKey& a : added) {
            if (SameName(a.key, values[k].key)) same = &a;
        }
        if (same) {
            same->value = values[k].value;
        } else {
            added.push_back({values[k].key, values[k].value});
        }
    }

    std::string_view ending = "\r\n";
    for (const Line& line : *lines) {
        if (!line.ending.empty()) {
            ending = line.ending;
            break;
        }
    }
    // A line that ends the file without a line break gets one before what is
    // added after it, unless a lead byte there would take the break's first byte.
    const auto endOpenLine = [&](std::string& out, const Line& line) {
        if (!line.ending.empty()) return true;
        if (EndsInLeadByte(line.text, *lead)) return false;
        out.append(ending);
        return true;
    };

    std::size_t growth = name.size() + 6;
    for (const ProfileValue& v : values) growth += std::strlen(v.key) + v.value.size() + 3;
    std::string out;
    out.reserve(fileBytes.size() + growth);
    for (std::size_t i = 0; i < lines->size(); ++i) {
        const Line& line = (*lines)[i];
        if (lineValue[i]) {
            const Entry entry = EntryOf(line.text);
            out.append(line.text.substr(0, entry.valueBegin))
                .append(*lineValue[i])
                .append(line.text.substr(entry.valueEnd));
        } else {
            out.append(line.text);
        }
        out.append(line.ending);
        if (i == lastFilled && !added.empty()) {
            if (!endOpenLine(out, line)) return std::nullopt;
            AppendKeys(out, added, ending);
        }
    }
    if (sectionLine == kNone && !added.empty()) {
        if (!lines->empty() && !endOpenLine(out, lines->back())) return std::nullopt;
        out.append("[").append(name).append("]").append(ending);
        AppendKeys(out, added, ending);
    }
    return out;
}

}  // namespace profile
