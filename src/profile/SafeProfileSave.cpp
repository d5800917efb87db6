#include "SafeProfileSave.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>

#include "../base/Error.h"
#include "../base/Handles.h"
#include "../base/Paths.h"
#include "OpenFileFacts.h"

namespace profile {

namespace {

// The working files of a save beside the file: the copy being made, and the
// same copy once it is complete and checked.
constexpr char kCopySuffix[] = ".kstnew";
constexpr char kCheckedCopySuffix[] = ".kstsav";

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
    bool fits = true;        // the file itself and the working names beside it fit the path buffer
    DWORD attributes = 0;
    DWORD links = 1;         // names the file has
    ULONGLONG size = 0;
    std::string file;        // the file itself: a symbolic link followed
};

Target Inspect(const std::string& path) {
    Target t;
    t.file = path;
    t.fits = FitsWithWorkingNames(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!t.fits || !::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return t;
    t.exists = true;
    t.attributes = data.dwFileAttributes;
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
    t.links = LinkCountOf(file.get());
    // A link whose target cannot be named whole is not written through a
    // name of our own making: cut, that name would be another file's.
    t.file = FinalPathOf(file.get());
    if (t.file.empty() || !FitsWithWorkingNames(t.file)) {
        t.file = path;
        t.fits = false;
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

// A profile file as the profile functions see it: its sections' names,
// without the blanks a rewrite takes off around them, and, when read whole,
// each section's entries, a line each, trimmed the same way and without the
// keys the save writes.
struct ProfileView {
    std::string path;
    DWORD listSize = 0;               // room for any list the file gives
    std::vector<std::string> listed;  // the names as the system lists them
    std::vector<std::string> names;
    std::vector<std::string> entries;  // empty unless read whole
};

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

// Each section's entries cost a call that looks the section up from the
// start of the file: read whole, a view of a large file takes seconds.
std::optional<ProfileView> ReadView(const std::string& path, const char* section,
                                    const std::vector<ProfileValue>& values, bool whole) {
    ForgetCachedProfile(path);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) || data.nFileSizeHigh ||
        data.nFileSizeLow > 64u * 1024 * 1024)
        return std::nullopt;
    ProfileView view;
    view.path = path;
    // No list the file gives can be longer than twice the file (one that
    // the system reads as two bytes a character gives fewer).
    view.listSize = 2 * data.nFileSizeLow + 4096;
    std::string names(view.listSize, '\0');
    const DWORD namesLength = ::GetPrivateProfileSectionNamesA(names.data(), view.listSize, path.c_str());
    if (namesLength + 2 >= view.listSize) return std::nullopt;
    for (std::size_t at = 0; at < namesLength; at += std::strlen(names.data() + at) + 1) {
        view.listed.emplace_back(names.data() + at);
        view.names.emplace_back(Trimmed(view.listed.back()));
    }
    for (std::size_t i = 0; whole && i < view.names.size(); ++i) {
        std::optional<std::string> entries = EntriesOf(view, i, section, values);
        if (!entries) return std::nullopt;
        view.entries.push_back(std::move(*entries));
    }
    return view;
}

// Whether the file at `path` holds everything `before` held, the values
// written into `section` and nothing cut off. The profile functions may
// add to what they rewrite (keys of a section without a name join the one
// above it), never take away: each section of before is found again, in
// order, and begins with the entries it had. A file that was cut off has
// lost its end: every section after the cut is gone from the names, and
// the one the cut fell in is the last one left. So where `before` was not
// read whole (its file is still there), the names and the entries of that
// last section tell a whole file from a cut one.
bool SavedWhole(const ProfileView& before, const std::string& path, const char* section,
                const std::vector<ProfileValue>& values) {
    const bool whole = !before.entries.empty() || before.names.empty();
    const std::optional<ProfileView> after = ReadView(path, section, values, whole);
    if (!after) return false;
    std::size_t next = 0;
    for (std::size_t i = 0; i < before.names.size(); ++i, ++next) {
        while (next < after->names.size() && after->names[next] != before.names[i]) ++next;
        if (next == after->names.size()) return false;
        if (whole) {
            if (!after->entries[next].starts_with(before.entries[i])) return false;
        } else if (next + 1 == after->names.size()) {
            const std::optional<std::string> was = EntriesOf(before, i, section, values);
            const std::optional<std::string> is = EntriesOf(*after, next, section, values);
            if (!was || !is || !is->starts_with(*was)) return false;
        }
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

// A working file of ours that goes away unless kept.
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

enum class InPlace { NotOpened, Written, Failed };

// Writes the bytes over the file's own content (the same file for every name
// it has, its attributes and permissions kept) and reads them back.
InPlace WriteBytesInPlace(const std::string& path, const std::string& bytes) {
    const base::FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return InPlace::NotOpened;
    DWORD written = 0;
    if (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size() || !::SetEndOfFile(file.get()) || !::FlushFileBuffers(file.get()) ||
        ::SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN) != 0)
        return InPlace::Failed;
    std::string back(bytes.size() + 1, '\0');
    DWORD read = 0, total = 0;
    while (total < back.size() && ::ReadFile(file.get(), back.data() + total, static_cast<DWORD>(back.size() - total),
                                             &read, nullptr) && read > 0)
        total += read;
    return total == bytes.size() && back.compare(0, total, bytes) == 0 ? InPlace::Written : InPlace::Failed;
}

std::string CopyBeingMade(const std::string& file) { return file + kCopySuffix; }
std::string CheckedCopy(const std::string& file) { return file + kCheckedCopySuffix; }

// Makes the complete, checked copy of the file with the values in it, under
// the name CheckedCopy gives. False when no copy can be made beside the
// file (no room, a folder that takes no new file); raises when the values
// do not go into it whole.
bool MakeCheckedCopy(const std::string& shownPath, const Target& target, const char* section,
                     const std::vector<ProfileValue>& values) {
    const std::string folder = base::DirectoryOf(target.file, CP_ACP);
    const std::optional<ULONGLONG> room = FreeBytesBeyondOneCluster(folder.empty() ? "." : folder);
    if (!room || *room < target.size + Growth(section, values)) return false;

    // The bytes are copied through the sharing the profile functions use, so
    // a file that another program holds open for writing can be copied too.
    // The file stays as it is while the copy is made: its sections are read
    // only where the check needs them.
    const std::optional<ProfileView> before = ReadView(target.file, section, values, false);
    const std::optional<std::string> bytes = ReadBytes(target.file);
    if (!before || !bytes) return false;
    TemporaryFile copy(CopyBeingMade(target.file));
    ::SetFileAttributesA(copy.Path().c_str(), FILE_ATTRIBUTE_NORMAL);  // one left by an earlier save
    {
        const base::FileHandle made(::CreateFileA(copy.Path().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        if (!made || !::WriteFile(made.get(), bytes->data(), static_cast<DWORD>(bytes->size()), &written, nullptr) ||
            written != bytes->size())
            return false;
    }
    WriteValues(copy.Path(), shownPath, section, values);
    if (!SavedWhole(*before, copy.Path(), section, values)) RefuseWrite(shownPath);
    ForgetCachedProfile(copy.Path());
    if (!::MoveFileExA(copy.Path().c_str(), CheckedCopy(target.file).c_str(), MOVEFILE_REPLACE_EXISTING))
        RefuseWrite(shownPath);
    copy.Keep();
    return true;
}

// Puts a checked copy in the file's place: by replacing the file, where it
// may be replaced, else by writing the copy's bytes over it and reading them
// back. Until that is done the copy stays, so the next load can finish the
// job (RecoverInterruptedSave). False when neither worked; the file then
// holds what it held before, and the copy goes unless `keepUnused`.
bool PutCheckedCopyInPlace(const Target& target, bool replaceable, bool keepUnused = false) {
    const std::string checked = CheckedCopy(target.file);
    // Hidden and System are the user's; the copy has the folder's defaults.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    if (replaceable) {
        if (target.attributes & kKept) ::SetFileAttributesA(checked.c_str(), target.attributes & kKept);
        if (::MoveFileExA(checked.c_str(), target.file.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            ForgetCachedProfile(target.file);
            return true;
        }
    }
    // Replacing was refused (another program holds the file open, a file
    // with more than one name, a read-only file): written in place.
    const std::optional<std::string> bytes = ReadBytes(checked);
    const std::optional<std::string> old = ReadBytes(target.file);
    InPlace result = InPlace::NotOpened;
    if (bytes && old) {
        result = WriteBytesInPlace(target.file, *bytes);
        // A file left half-written keeps the checked copy for the next load.
        if (result == InPlace::Failed && WriteBytesInPlace(target.file, *old) == InPlace::Written)
            result = InPlace::NotOpened;
        ForgetCachedProfile(target.file);
    }
    if (result == InPlace::Written || (result == InPlace::NotOpened && !keepUnused)) ::DeleteFileA(checked.c_str());
    return result == InPlace::Written;
}

// Where no copy can be made beside the file, the values are written in
// place after a check that the disk has room for them, checked the same
// way, and the file's bytes put back when the check fails.
void SaveInPlace(const std::string& path, const Target& target, const char* section,
                 const std::vector<ProfileValue>& values) {
    const std::string folder = base::DirectoryOf(target.file, CP_ACP);
    const std::optional<ULONGLONG> room = FreeBytesBeyondOneCluster(folder.empty() ? "." : folder);
    if (room && *room < Growth(section, values)) RefuseWrite(path);
    const std::optional<std::string> bytes = ReadBytes(target.file);
    // Written over, the file cannot be read for the check afterwards.
    const std::optional<ProfileView> before = ReadView(target.file, section, values, true);
    if (!bytes || !before) RefuseWrite(path);
    WriteValues(target.file, path, section, values);
    if (!SavedWhole(*before, target.file, section, values)) {
        WriteBytesInPlace(target.file, *bytes);
        ForgetCachedProfile(target.file);
        RefuseWrite(path);
    }
}

// Whether a profile read of the key already gives back exactly this value.
bool AlreadyHolds(const std::string& file, const char* section, const ProfileValue& v) {
    std::string read(v.value.size() + 2, '\0');
    read.resize(::GetPrivateProfileStringA(section, v.key, "\x01", read.data(), static_cast<DWORD>(read.size()),
                                           file.c_str()));
    return read == v.value;
}

// A name of GetTempFileName's with our prefix: "kst", one to four hex digits, ".tmp".
bool IsEarlierTemporaryName(std::string_view name) {
    if (name.size() < 8 || name.size() > 11 || !name.starts_with("kst") || !name.ends_with(".tmp")) return false;
    for (const char c : name.substr(3, name.size() - 7)) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// What saves ended half-way leave beside the file and nothing needs: a copy
// half-made, and the copies that earlier versions made with GetTempFileName.
// Looked for by the save, not by the load: a start does not wait for it.
void RemoveLeftovers(const Target& target) {
    ::DeleteFileA(CopyBeingMade(target.file).c_str());
    const std::string folder = base::DirectoryOf(target.file, CP_ACP);
    WIN32_FIND_DATAA found;
    const base::FindHandle find(::FindFirstFileA((folder + "kst*.tmp").c_str(), &found));
    if (!find) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsEarlierTemporaryName(found.cFileName) &&
            FitsWithWorkingNames(folder + found.cFileName))
            ::DeleteFileA((folder + found.cFileName).c_str());
    } while (::FindNextFileA(find.get(), &found));
}

}  // namespace

bool FitsWithWorkingNames(const std::string& path) {
    return path.size() + std::max(sizeof kCopySuffix, sizeof kCheckedCopySuffix) - 1 < MAX_PATH;
}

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

bool PathFitsWhole(const std::string& path) { return Inspect(path).fits; }

void RecoverInterruptedSave(const std::string& path) {
    const Target target = Inspect(path);
    if (!target.fits) return;
    const std::string checked = CheckedCopy(target.file);
    if (::GetFileAttributesA(checked.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    // A save was ended after its copy was complete: the file may be
    // half-written. The copy is what the save meant it to hold.
    if (target.plainFile) {
        PutCheckedCopyInPlace(target, !target.readOnly && target.links == 1, true);
    } else {
        ::DeleteFileA(checked.c_str());
    }
}

void SaveProfileValues(const std::string& path, const char* section, const std::vector<ProfileValue>& values) {
    Target target = Inspect(path);
    if (!target.fits) RefuseWrite(path);
    RemoveLeftovers(target);
    if (!target.exists) {
        // Nothing to be seen there, yet a new file may not be made: a
        // symbolic link whose target is gone (or a folder that takes no
        // file). A link is never turned into a file of its own.
        const base::FileHandle made(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!made) RefuseWrite(path);
    }
    const bool madeNow = !target.exists;
    if (madeNow) target = Inspect(path);
    // The file made just now goes again if the save fails.
    TemporaryFile madeHere(madeNow ? target.file : std::string());
    if (!target.fits || !target.exists) RefuseWrite(path);

    // A value the file gives back already is not written again: rewritten
    // through the system's code page, a value the user never touched that
    // the code page cannot spell would come back changed.
    std::vector<ProfileValue> changed;
    for (const ProfileValue& v : values) {
        if (!AlreadyHolds(target.file, section, v)) changed.push_back(v);
    }
    if (changed.empty()) {
        madeHere.Keep();
        return;
    }

    // A read-only file is the user's word against replacing it; a file with
    // more than one name would become two files if replaced.
    const bool replaceable = target.plainFile && !target.readOnly && target.links == 1;
    if (target.plainFile && MakeCheckedCopy(path, target, section, changed)) {
        if (!PutCheckedCopyInPlace(target, replaceable)) RefuseWrite(path);
    } else {
        if (!target.plainFile) RefuseWrite(path);
        SaveInPlace(path, target, section, changed);
    }
    madeHere.Keep();
}

}  // namespace profile
