#include "CheckedCopy.h"

#include <windows.h>

#include "DiskRoom.h"
#include "Journal.h"
#include "Leftovers.h"
#include "ProfileCheck.h"
#include "SaveRefusal.h"

namespace profile {

namespace {

// The copy's bytes over the file, covered by a journal from before the first
// byte is written until the file is flushed.
bool WriteInPlaceJournaled(FileOps& ops, const std::string& shownPath, const Target& target,
                           const WorkingNames& names, const std::string& oldBytes, const std::string& newBytes) {
    const std::optional<FileIdentity> identity = IdentityOfFile(target.file);
    if (!identity) RefuseWrite(shownPath);
    // A journal the recovery kept (it could not finish), or one of another
    // file's in the temporary folder: not ours to write over.
    if (NameTaken(names.journal)) return false;
    const std::string journalBytes = EncodeJournal({*identity, oldBytes, newBytes});
    if (!HasRoomBeside(names.journal, journalBytes.size()) || !ops.CreateNew(names.journal, journalBytes))
        return false;
    OwnFile journal(ops, names.journal);
    // The journal's name on the disk before the file's first byte changes.
    // Where the system cannot flush a folder (some network shares), the
    // journal's own flush is what there is.
    ops.FlushFolder(names.folder);
    // Written since its copy was made, the file would lose what was written.
    if (ops.Read(target.file) != oldBytes) RefuseWrite(shownPath);
    switch (WriteOverFile(ops, target.file, newBytes, oldBytes)) {
        case WriteOver::Written:
            return true;
        case WriteOver::LeftAsItWas:
            RefuseWrite(shownPath);
        case WriteOver::Torn:
            journal.Keep();
            RefuseWrite(shownPath);
    }
    RefuseWrite(shownPath);
}

}  // namespace

WriteOver WriteOverFile(FileOps& ops, const std::string& file, const std::string& bytes, const std::string& before) {
    if (bytes.size() > before.size() && !HasRoomBeside(file, bytes.size() - before.size())) return WriteOver::LeftAsItWas;
    const InPlace result = ops.WriteInPlace(file, bytes);
    ForgetCachedProfile(file);
    if (result == InPlace::Written) return WriteOver::Written;
    if (result == InPlace::NotOpened) return WriteOver::LeftAsItWas;
    const InPlace undone = ops.WriteInPlace(file, before);
    ForgetCachedProfile(file);
    return undone == InPlace::Written ? WriteOver::LeftAsItWas : WriteOver::Torn;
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
    // The file stays as it is while the copy is made: its sections are read
    // only where the check needs them.
    const std::optional<ProfileView> before = ReadView(target.file);
    const std::optional<std::string> oldBytes = ops.Read(target.file);
    if (!before || !oldBytes) return false;
    // Rewritten, a file the profile functions do not read whole would lose
    // what they do not see: it is left as it is.
    if (!ReadsWhole(*oldBytes)) RefuseWrite(shownPath);
    if (!ops.CreateNew(names.made, *oldBytes)) return false;
    OwnFile made(ops, names.made);
    for (const ProfileValue& v : values) {
        if (!::WritePrivateProfileStringA(section, v.key, v.value.c_str(), made.Path().c_str()))
            RefuseWrite(shownPath);
    }
    if (!SavedWhole(*before, made.Path(), section, values)) RefuseWrite(shownPath);
    ForgetCachedProfile(made.Path());

    if (way == PutInPlace::ByRename) {
        TakeOnKeptAttributes(made.Path(), target);
        if (!ops.Flush(made.Path())) RefuseWrite(shownPath);
        // Written since its copy was made, the file would lose what was written.
        if (ops.Read(target.file) != oldBytes) RefuseWrite(shownPath);
        if (ops.Rename(made.Path(), target.file, Existing::Replace)) {
            made.Keep();
            ops.FlushFolder(names.folder);
            ForgetCachedProfile(target.file);
            return true;
        }
        // Refused after all (another program holds the file open): written in place.
    }
    const std::optional<std::string> newBytes = ops.Read(made.Path());
    if (!newBytes) RefuseWrite(shownPath);
    return WriteInPlaceJournaled(ops, shownPath, target, names, *oldBytes, *newBytes);
}

}  // namespace profile
