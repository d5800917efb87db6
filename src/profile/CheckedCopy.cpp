#include "CheckedCopy.h"

#include <windows.h>

#include "DiskRoom.h"
#include "FileBytes.h"
#include "ProfileCheck.h"

namespace profile {

namespace {

FILETIME Now() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return now;
}

// The checked copy's bytes written over the file. Until that is done and
// flushed the copy stays; a write that fails puts the old bytes back, and
// where that fails too the copy stays for the next start.
void WriteInPlace(const std::string& shownPath, const Target& target, OwnFile& checked) {
    const std::optional<std::string> bytes = ReadBytes(checked.Path());
    const std::optional<std::string> old = ReadBytes(target.file);
    if (!bytes || !old) RefuseWrite(shownPath);
    if (bytes->size() > old->size() &&
        !HasRoomBeside(target.file, bytes->size() - old->size()))
        RefuseWrite(shownPath);
    const InPlace result = WriteBytesInPlace(target.file, *bytes);
    ForgetCachedProfile(target.file);
    if (result == InPlace::Written) return;
    if (result == InPlace::Failed && WriteBytesInPlace(target.file, *old) != InPlace::Written) checked.Keep();
    ForgetCachedProfile(target.file);
    RefuseWrite(shownPath);
}

}  // namespace

void TakeOnKeptAttributes(const std::string& copy, const Target& target) {
    // Hidden and System are the user's; the copy has the folder's defaults.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    if (target.attributes & kKept) ::SetFileAttributesA(copy.c_str(), target.attributes & kKept);
}

bool SaveThroughCopy(const std::string& shownPath, const Target& target, const WorkingNames& names, bool replace,
                     const char* section, const std::vector<ProfileValue>& values) {
    if (!HasRoomBeside(names.made, target.size + Growth(section, values))) return false;
    // The file stays as it is while the copy is made: its sections are read
    // only where the check needs them.
    const std::optional<ProfileView> before = ReadView(target.file, section, values, false);
    const std::optional<std::string> bytes = ReadBytes(target.file);
    if (!before || !bytes) return false;
    // Rewritten, a file the profile functions do not read whole would lose
    // what they do not see: it is left as it is.
    if (!ReadsWhole(*bytes)) RefuseWrite(shownPath);
    if (!CreateWithBytes(names.made, *bytes)) return false;
    OwnFile made(names.made);
    for (const ProfileValue& v : values) {
        if (!::WritePrivateProfileStringA(section, v.key, v.value.c_str(), made.Path().c_str()))
            RefuseWrite(shownPath);
    }
    if (!SavedWhole(*before, made.Path(), section, values)) RefuseWrite(shownPath);
    ForgetCachedProfile(made.Path());

    if (replace) {
        TakeOnKeptAttributes(made.Path(), target);
        if (!Flush(made.Path())) RefuseWrite(shownPath);
        if (DurableRename(made.Path(), target.file, true)) {
            made.Keep();
            ForgetCachedProfile(target.file);
            return true;
        }
        // Refused after all (another program holds the file open): written in place.
    }
    // The moment the write in place begins, on the copy it relies on.
    const FILETIME began = Now();
    if (!Flush(made.Path(), &began) || !DurableRename(made.Path(), names.checked, false)) RefuseWrite(shownPath);
    made.Keep();
    OwnFile checked(names.checked);
    WriteInPlace(shownPath, target, checked);
    return true;
}

}  // namespace profile
