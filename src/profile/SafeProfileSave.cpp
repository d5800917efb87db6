#include "SafeProfileSave.h"

#include <windows.h>

#include <cstring>
#include <optional>
#include <string_view>

#include "../base/Error.h"
#include "../base/Handles.h"
#include "../base/Paths.h"

namespace profile {

namespace {

// The profile functions keep a parsed copy of a file and answer from it
// while the file's time is unchanged, also after a write that cut the file
// off. The flush makes the next call read the file itself. (The wide entry
// point: this is no value write.)
void ForgetCachedProfile(const std::string& path) {
    std::vector<wchar_t> wide(path.size() + 1);
    if (::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size())) > 0)
        ::WritePrivateProfileStringW(nullptr, nullptr, nullptr, wide.data());
}

// What is there at the path now.
struct Target {
    bool exists = false;     // something has that name
    bool plainFile = false;  // a file, not a folder
    bool readOnly = false;
    DWORD links = 1;         // names the file has
    ULONGLONG size = 0;
    std::string file;        // the file itself: a symbolic link followed
};

Target Inspect(const std::string& path) {
    Target t;
    t.file = path;
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return t;
    t.exists = true;
    t.plainFile = !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    t.readOnly = data.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
    t.size = (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
    if (!t.plainFile) return t;

    const base::FileHandle file(::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        t.links = 0;  // unknown: never replaced
        return t;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    t.links = ::GetFileInformationByHandle(file.get(), &info) ? info.nNumberOfLinks : 0;
    char final[MAX_PATH + 8];
    const DWORD length = ::GetFinalPathNameByHandleA(file.get(), final, sizeof final, FILE_NAME_NORMALIZED);
    if (length > 0 && length < sizeof final) {
        std::string name(final, length);
        if (name.rfind("\\\\?\\UNC\\", 0) == 0) {
            name = "\\\\" + name.substr(8);
        } else if (name.rfind("\\\\?\\", 0) == 0) {
            name = name.substr(4);
        }
        if (name.size() < MAX_PATH) t.file = name;
    }
    return t;
}

// Room on the disk that holds `folder`, and the size of its allocation unit;
// nothing when the system cannot tell.
std::optional<ULONGLONG> FreeBytesBeyondOneCluster(const std::string& folder) {
    ULARGE_INTEGER available{}, total{}, free{};
    if (!::GetDiskFreeSpaceExA(folder.c_str(), &available, &total, &free)) return std::nullopt;
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    ULONGLONG cluster = 4096;
    if (::GetDiskFreeSpaceA(folder.substr(0, 3).c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                            &clusters))
        cluster = ULONGLONG{sectorsPerCluster} * bytesPerSector;
    return available.QuadPart > cluster ? available.QuadPart - cluster : 0;
}

// At most what the values add to the file: a new section with every key new,
// and as much again for a file the system rewrites in two bytes a character.
ULONGLONG Growth(const char* section, const std::vector<ProfileValue>& values) {
    ULONGLONG bytes = std::string(section).size() + 4;
    for (const ProfileValue& v : values) bytes += std::string(v.key).size() + v.value.size() + 3;
    return 2 * bytes;
}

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

// A profile file as the profile functions see it: each section's name and
// its entries, a line each, without the blanks that a rewrite takes off
// around names and values, and without the keys the save writes.
struct ProfileView {
    std::vector<std::string> names;
    std::vector<std::string> entries;
};

std::optional<ProfileView> ReadView(const std::string& path, const char* section,
                                    const std::vector<ProfileValue>& values) {
    ForgetCachedProfile(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) || data.nFileSizeHigh ||
        data.nFileSizeLow > 64u * 1024 * 1024)
        return std::nullopt;
    // No list the file gives can be longer than twice the file (one that
    // the system reads as two bytes a character gives fewer).
    const DWORD size = 2 * data.nFileSizeLow + 4096;
    std::string names(size, '\0'), entries(size, '\0');
    const DWORD namesLength = ::GetPrivateProfileSectionNamesA(names.data(), size, path.c_str());
    if (namesLength + 2 >= size) return std::nullopt;
    ProfileView view;
    for (std::size_t at = 0; at < namesLength; at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        const DWORD length = ::GetPrivateProfileSectionA(name, entries.data(), size, path.c_str());
        if (length + 2 >= size) return std::nullopt;
        const std::string_view trimmedName = Trimmed(name);
        const bool written = SameName(trimmedName, section);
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
        view.names.emplace_back(trimmedName);
        view.entries.push_back(std::move(lines));
    }
    return view;
}

// Whether the file at `path` holds everything `before` held, the values
// written into `section` and nothing cut off. The profile functions may
// add to what they rewrite (keys of a section without a name join the one
// above it), never take away: each section of before is found again, in
// order, and begins with the entries it had.
bool SavedWhole(const ProfileView& before, const std::string& path, const char* section,
                const std::vector<ProfileValue>& values) {
    const std::optional<ProfileView> after = ReadView(path, section, values);
    if (!after) return false;
    std::size_t next = 0;
    for (std::size_t i = 0; i < before.names.size(); ++i, ++next) {
        while (next < after->names.size() && after->names[next] != before.names[i]) ++next;
        if (next == after->names.size() || !after->entries[next].starts_with(before.entries[i])) return false;
    }
    for (const ProfileValue& v : values) {
        std::string read(v.value.size() + 2, '\0');
        read.resize(::GetPrivateProfileStringA(section, v.key, "\x01", read.data(), static_cast<DWORD>(read.size()),
                                               path.c_str()));
        if (read != v.value && read != ProfileReadBack(v.value)) return false;
    }
    return true;
}

void WriteValues(const std::string& file, const std::string& shownPath, const char* section,
                 const std::vector<ProfileValue>& values) {
    for (const ProfileValue& v : values) {
        if (!::WritePrivateProfileStringA(section, v.key, v.value.c_str(), file.c_str())) RefuseWrite(shownPath);
    }
}

// A temporary file that goes away unless kept.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryFile() {
        if (!path_.empty()) ::DeleteFileA(path_.c_str());
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    const std::string& Path() const { return path_; }
    void Keep() { path_.clear(); }

private:
    std::string path_;
};

// False when no copy can be made beside the file; raises when the save fails.
bool SaveThroughCopy(const std::string& path, const Target& target, const char* section,
                     const std::vector<ProfileValue>& values) {
    const std::string folder = base::DirectoryOf(target.file, CP_ACP);
    const std::optional<ULONGLONG> room = FreeBytesBeyondOneCluster(folder.empty() ? "." : folder);
    if (!room || *room < target.size + Growth(section, values)) return false;

    char name[MAX_PATH];
    if (!::GetTempFileNameA(folder.empty() ? "." : folder.c_str(), "kst", 0, name)) return false;
    TemporaryFile copy(name);

    ProfileView before;
    if (target.exists) {
        const std::optional<ProfileView> view = ReadView(target.file, section, values);
        if (!view || !::CopyFileA(target.file.c_str(), copy.Path().c_str(), FALSE)) return false;
        before = *view;
    }
    WriteValues(copy.Path(), path, section, values);
    if (!SavedWhole(before, copy.Path(), section, values)) RefuseWrite(path);
    ForgetCachedProfile(copy.Path());
    if (!::MoveFileExA(copy.Path().c_str(), target.file.c_str(), MOVEFILE_REPLACE_EXISTING)) RefuseWrite(path);
    copy.Keep();
    ForgetCachedProfile(target.file);
    return true;
}

std::optional<std::string> ReadBytes(const std::string& path) {
    const base::FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return std::nullopt;
    std::string bytes;
    char chunk[16384];
    DWORD read = 0;
    while (::ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
    return bytes;
}

// Puts the bytes back into the same file (the same file for every name it has).
void RestoreBytes(const std::string& path, const std::string& bytes) {
    const base::FileHandle file(
        ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    DWORD written = 0;
    ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::SetEndOfFile(file.get());
}

void SaveInPlace(const std::string& path, const Target& target, const char* section,
                 const std::vector<ProfileValue>& values) {
    const std::string folder = base::DirectoryOf(target.file, CP_ACP);
    if (target.plainFile || !target.exists) {
        const std::optional<ULONGLONG> room = FreeBytesBeyondOneCluster(folder.empty() ? "." : folder);
        if (room && *room < Growth(section, values)) RefuseWrite(path);
    }
    std::optional<std::string> bytes;
    std::optional<ProfileView> before;
    if (target.plainFile) {
        bytes = ReadBytes(target.file);
        before = ReadView(target.file, section, values);
    }
    WriteValues(path, path, section, values);
    if (!SavedWhole(before.value_or(ProfileView{}), path, section, values)) {
        if (bytes) {
            RestoreBytes(target.file, *bytes);
        } else if (!target.exists) {
            ::DeleteFileA(path.c_str());
        }
        ForgetCachedProfile(path);
        RefuseWrite(path);
    }
}

}  // namespace

void RefuseWrite(const std::string& path) { throw base::Error("Unable to write to " + path); }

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

void SaveProfileValues(const std::string& path, const char* section, const std::vector<ProfileValue>& values) {
    const Target target = Inspect(path);
    // A read-only file is the user's word against writing; a file with more
    // than one name would become two files if replaced.
    const bool replaceable = !target.exists || (target.plainFile && !target.readOnly && target.links == 1);
    if (replaceable && SaveThroughCopy(path, target, section, values)) return;
    SaveInPlace(path, target, section, values);
}

}  // namespace profile
