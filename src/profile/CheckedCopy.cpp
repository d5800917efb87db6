#include "CheckedCopy.h"

#include <windows.h>

#include "DiskRoom.h"
#include "Journal.h"
#include "Leftovers.h"
#include "ProfileCheck.h"
#include "ProfileText.h"
#include "SaveRefusal.h"

namespace profile {

namespace {

// The new bytes over the file, covered by a journal from before the first
// byte is written until the file is flushed.
bool WriteInPlaceJournaled(FileOps& ops, const std::string& shownPath, const Target& target,
                           const WorkingNames& names, const std::string& oldBytes, const std::string& newBytes) {
    const std::optional<FileIdentity> identity = IdentityOfFile(target.file);
    if (!identity) RefuseWrite(shownPath);
    // A journal the recovery kept (it could not finish), or one of another
    // file's in the temporary folder: not ours to write over.
    if (NameTaken(names.journal)) return false;
    const std::string journalBytes = EncodeJournal(JournalOf(*identity, oldBytes, newBytes));
    if (!HasRoomBeside(names.journal, journalBytes.size()) || !ops.CreateNew(names.journal, journalBytes))
        return false;
    OwnFile journal(ops, names.journal);
    // The journal's name on the disk before the file's first byte changes.
    // A folder whose names cannot be made durable (some network shares)
    // takes no write in place: the next start might not find the journal.
    if (!ops.FlushFolder(names.folder)) return false;
    switch (WriteOverFile(ops, target.file, oldBytes, newBytes)) {
        case InPlace::Written:
            return true;
        case InPlace::Torn:
            journal.Keep();
            RefuseWrite(shownPath);
        case InPlace::NotWritten:  // not opened, locked by another program, or no room
        case InPlace::Changed:     // another program's write since the copy was made: its bytes stay
        case InPlace::Undone:
            RefuseWrite(shownPath);
    }
    RefuseWrite(shownPath);
}

// The copy's bytes: the file's own with the values' lines replaced; for a
// file that is not edited byte for byte (UTF-16), the profile functions
// write the values into a copy of the file's bytes. Checked both ways by
// the profile functions reading the copy back.
std::optional<std::string> MakeCopy(FileOps& ops, const std::string& shownPath, const Target& target,
                                    const std::string& made, const std::string& oldBytes, const char* section,
                                    const std::vector<ProfileValue>& values) {
    if (std::optional<std::string> edited = WithValuesSet(oldBytes, section, values)) {
        if (!ops.CreateNew(made, *edited)) return std::nullopt;
        OwnFile copy(ops, made);
        if (!HoldsValues(made, section, values)) RefuseWrite(shownPath);
        ForgetCachedProfile(made);
        copy.Keep();
        return edited;
    }
    const std::optional<ProfileView> before = ReadView(target.file);
    ForgetCachedProfile(target.file);
    if (!before || !ops.CreateNew(made, oldBytes)) return std::nullopt;
    OwnFile copy(ops, made);
    for (const ProfileValue& v : values) {
        if (!::WritePrivateProfileStringA(section, v.key, v.value.c_str(), made.c_str())) RefuseWrite(shownPath);
    }
    if (!SavedWhole(*before, made, section, values)) RefuseWrite(shownPath);
    ForgetCachedProfile(made);
    std::optional<std::string> written = ops.Read(made);
    if (!written) RefuseWrite(shownPath);
    copy.Keep();
    return written;
}

}  // namespace

InPlace WriteOverFile(FileOps& ops, const std::string& file, const std::string& expected, const std::string& wanted,
                      Cached cached) {
    if (wanted.size() > expected.size() && !HasRoomBeside(file, wanted.size() - expected.size()))
        return InPlace::NotWritten;
    const InPlace result = ops.WriteInPlace(file, expected, wanted);
    if (cached == Cached::Forget) ForgetCachedProfile(file);
    return result;
}

void TakeOnKeptAttributes(const std::string& copy, const Target& target) {
    // Hidden and System are the user's; the copy has the folder's defaults.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    if (target.attributes & kKept) ::SetFileAttributesA(copy.c_str(), target.attributes & kKept);
}

bool SaveThroughCopy(FileOps& ops, const std::string& shownPath, const Target& target, const WorkingNames& names,
                     PutInPlace way, const char* section, const std::vector<ProfileValue>& values) {
    if (!FreeWorkingName(ops, names.made)) return false;
    if (!HasRoomBeside(names.made, target.size + Growth(section, values))) return false;
    // The profile functions' parsed copy of the file goes before the copy's
    // is made: one large file parsed at a time.
    ForgetCachedProfile(target.file);
    const std::optional<std::string> oldBytes = ops.Read(target.file);
    if (!oldBytes) return false;
    // Rewritten, a file the profile functions do not read whole would lose
    // what they do not see: it is left as it is.
    if (!ReadsWhole(*oldBytes)) RefuseWrite(shownPath);
    const std::optional<std::string> newBytes =
        MakeCopy(ops, shownPath, target, names.made, *oldBytes, section, values);
    if (!newBytes) return false;
    OwnFile made(ops, names.made);

    if (way == PutInPlace::ByRename) {
        TakeOnKeptAttributes(made.Path(), target);
        if (!ops.Flush(made.Path())) RefuseWrite(shownPath);
        // Written since its copy was made, the file would lose what was written.
        if (ops.Read(target.file) != oldBytes) RefuseWrite(shownPath);
        if (ops.Rename(made.Path(), target.file, Existing::Replace)) {
            made.Keep();
            // Windows' write-through rename is on the disk already; where the
            // system also needs the folder flushed (Linux under Wine), a
            // folder that cannot be flushed leaves the rename to the system.
            ops.FlushFolder(names.folder);
            ForgetCachedProfile(target.file);
            return true;
        }
        // Refused after all (another program holds the file open): written in place.
    }
    return WriteInPlaceJournaled(ops, shownPath, target, names, *oldBytes, *newBytes);
}

}  // namespace profile
