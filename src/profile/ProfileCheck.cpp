#include "ProfileCheck.h"

#include <cstring>
#include <string_view>

#include "FileBytes.h"

namespace profile {

namespace {

std::string_view Trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

bool SameName(std::string_view a, const char* b) {
    return ::CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.data(), static_cast<int>(a.size()), b, -1) ==
           CSTR_EQUAL;
}

bool IsWrittenKey(std::string_view key, const std::vector<ProfileValue>& values) {
    for (const ProfileValue& v : values) {
        if (SameName(key, v.key)) return true;
    }
    return false;
}

// The key's value as a profile read gives it back, whole: read with room
// for more than `v` holds, and again with more while the read fills the
// room (a value cut to the room is no answer, and Wine takes one more
// character off a quoted value it cuts); "\x01" when the key is not there.
std::string ReadBack(const std::string& file, const char* section, const ProfileValue& v) {
    std::string read;
    for (std::size_t room = v.value.size() + 8;; room *= 2) {
        read.assign(room, '\0');
        const DWORD length = ::GetPrivateProfileStringA(section, v.key, "\x01", read.data(),
                                                        static_cast<DWORD>(room), file.c_str());
        if (length + 2 < room || room > kLargestWholeFile) {
            read.resize(length);
            return read;
        }
    }
}

std::optional<std::string> EntriesOf(const ProfileView& view, std::size_t index, const char* section,
                                     const std::vector<ProfileValue>& values) {
    std::string entries(view.listSize, '\0');
    const DWORD length = ::GetPrivateProfileSectionA(view.listed[index].c_str(), entries.data(), view.listSize,
                                                     view.path.c_str());
    if (length + 2 >= view.listSize) return std::nullopt;
    const bool written = SameName(view.names[index], section);
    std::string lines;
    for (std::size_t e = 0; e < length; e += std::strlen(entries.data() + e) + 1) {
        const std::string_view entry(entries.data() + e);
        const std::size_t equals = entry.find('=');
        const std::string_view key = Trimmed(entry.substr(0, equals));
        if (written && IsWrittenKey(key, values)) continue;
        lines += key;
        if (equals != std::string_view::npos) lines.append("=").append(Trimmed(entry.substr(equals + 1)));
        lines += '\n';
    }
    return lines;
}

}  // namespace

std::string ProfileReadBack(const std::string& written) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    std::size_t begin = 0, end = written.size();
    while (begin < end && blank(written[begin])) ++begin;
    while (end > begin && blank(written[end - 1])) --end;
    if (end - begin >= 2 && (written[begin] == '"' || written[begin] == '\'') && written[end - 1] == written[begin]) {
        ++begin;
        --end;
    }
    return written.substr(begin, end - begin);
}

void ForgetCachedProfile(const std::string& path) {
    // The wide entry point: this is no value write.
    std::vector<wchar_t> wide(path.size() + 1);
    if (::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size())) > 0)
        ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, wide.data());
}

std::optional<ProfileView> ReadView(const std::string& path) {
    ForgetCachedProfile(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) || data.nFileSizeHigh ||
        data.nFileSizeLow > kLargestWholeFile)
        return std::nullopt;
    ProfileView view;
    view.path = path;
    // No list the file gives can be longer than twice the file (one that
    // the system reads as two bytes a character gives fewer).
    view.listSize = 2 * data.nFileSizeLow + 4096;
    std::string names(view.listSize, '\0');
    const DWORD namesLength = ::GetPrivateProfileSectionNamesA(names.data(), view.listSize, path.c_str());
    if (namesLength + 2 >= view.listSize) return std::nullopt;
    // The names go in as strings made here, as the entries do, so the
    // three lists share one growth path instead of one each.
    for (std::size_t at = 0; at < namesLength; at += std::strlen(names.data() + at) + 1) {
        view.listed.push_back(std::string(names.data() + at));
        view.names.push_back(std::string(Trimmed(view.listed.back())));
    }
    return view;
}

// The profile functions may add to what they rewrite (keys of a section
// without a name join the one above it), never take away: each section of
// before is found again, in order. A file that was cut off has lost its
// end: every section after the cut is gone from the names, and the one the
// cut fell in is the last one left, so the entries of that last section
// tell a whole file from a cut one.
bool SavedWhole(const ProfileView& before, const std::string& path, const char* section,
                const std::vector<ProfileValue>& values) {
    const std::optional<ProfileView> after = ReadView(path);
    if (!after) return false;
    std::size_t next = 0;
    for (std::size_t i = 0; i < before.names.size(); ++i, ++next) {
        while (next < after->names.size() && after->names[next] != before.names[i]) ++next;
        if (next == after->names.size()) return false;
        if (next + 1 == after->names.size()) {
            const std::optional<std::string> was = EntriesOf(before, i, section, values);
            const std::optional<std::string> is = EntriesOf(*after, next, section, values);
            if (!was || !is || !is->starts_with(*was)) return false;
        }
    }
    return HoldsValues(path, section, values);
}

bool HoldsValues(const std::string& path, const char* section, const std::vector<ProfileValue>& values) {
    for (const ProfileValue& v : values) {
        const std::string read = ReadBack(path, section, v);
        if (read != v.value && read != ProfileReadBack(v.value)) return false;
    }
    return true;
}

bool ReadsWhole(const std::string& bytes) {
    const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
    return utf16 || bytes.find('\0') == std::string::npos;
}

bool AlreadyHolds(const std::string& file, const char* section, const ProfileValue& v) {
    return ReadBack(file, section, v) == v.value;
}

SectionReadBack::SectionReadBack(const std::string& file, const char* section) : file_(file), section_(section) {
    // A list the file gives is never longer than twice the file.
    for (DWORD size = 16 * 1024; size <= 2 * kLargestWholeFile + 4096; size *= 4) {
        entries_.assign(size, '\0');
        const DWORD length = ::GetPrivateProfileSectionA(section, entries_.data(), size, file.c_str());
        if (length + 2 < size) {
            entries_.resize(length);
            whole_ = true;
            return;
        }
    }
    entries_.clear();
}

bool SectionReadBack::AlreadyHolds(const ProfileValue& v) const {
    std::string_view value;
    int found = 0;
    for (std::size_t e = 0; whole_ && e < entries_.size(); e += std::strlen(entries_.data() + e) + 1) {
        const std::string_view entry(entries_.data() + e);
        const std::size_t equals = entry.find('=');
        if (!SameName(Trimmed(entry.substr(0, equals)), v.key)) continue;
        if (equals == std::string_view::npos) return profile::AlreadyHolds(file_, section_, v);  // a key alone
        value = entry.substr(equals + 1);
        ++found;
    }
    // Not there, there twice, or the section not read whole: the key is read
    // by itself. So is a value in quotes, whose quotes the profile read
    // takes off by rules of its own.
    value = Trimmed(value);
    if (found != 1 || value.starts_with('"') || value.starts_with('\'')) return profile::AlreadyHolds(file_, section_, v);
    return std::string(value) == v.value;
}

}  // namespace profile
