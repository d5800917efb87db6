#include "LegacyCopy.h"

#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>

#include "../base/Handles.h"
#include "CheckedCopy.h"
#include "FileBytes.h"
#include "Journal.h"
#include "Leftovers.h"
#include "OpenFileFacts.h"
#include "ProfileCheck.h"
#include "WorkingNames.h"

namespace profile {

namespace {

// 0.3 named its copy as this version names the one the values are written
// into, with its own suffix in place of ours (both seven characters, so a
// name that fits for one fits for the other).
constexpr char kOursSuffix[] = ".kstnew";
constexpr char kLegacySuffix[] = ".kstsav";
static_assert(sizeof kOursSuffix == sizeof kLegacySuffix);

// The one section 0.3 saved: a copy without it was made by no save of 0.3's.
constexpr char kLegacySection[] = "tools";

// 0.3's window around the copy's stamp, in file time ticks (100 ns).
constexpr ULONGLONG kSecond = 10'000'000;
constexpr ULONGLONG kBeforeStamp = 2 * kSecond;
constexpr ULONGLONG kAfterStamp = 30 * kSecond;

std::string LegacyName(const std::string& copy) {
    return copy.substr(0, copy.size() - (sizeof kOursSuffix - 1)) + kLegacySuffix;
}

// The last-write time of the file a path leads to; nothing when the system
// cannot tell.
std::optional<ULONGLONG> LastWriteOf(const std::string& path) {
    const base::FileHandle file = OpenForFacts(path);
    FILETIME written{};
    if (!file || !::GetFileTime(file.get(), nullptr, nullptr, &written)) return std::nullopt;
    return (ULONGLONG{written.dwHighDateTime} << 32) | written.dwLowDateTime;
}

bool HoldsLegacySection(const std::string& copy) {
    const std::optional<ProfileView> view = ReadView(copy);
    if (!view) return false;
    return std::any_of(view->names.begin(), view->names.end(), [](const std::string& name) {
        return ::CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, name.c_str(), static_cast<int>(name.size()),
                                kLegacySection, -1) == CSTR_EQUAL;
    });
}

bool IsProperPrefix(const std::string& part, const std::string& whole) {
    return part.size() < whole.size() && whole.compare(0, part.size(), part) == 0;
}

enum class Verdict { KeepFile, PutCopyOver, CannotTell };

// What 0.3's next start would have found: the file last written during the
// write in place that began at the stamp.
Verdict ByTheStamp(const std::string& file, const std::string& copy) {
    const std::optional<ULONGLONG> written = LastWriteOf(file), stamp = LastWriteOf(copy);
    if (!written || !stamp) return Verdict::CannotTell;
    return *written + kBeforeStamp >= *stamp && *written <= *stamp + kAfterStamp ? Verdict::PutCopyOver
                                                                                   : Verdict::KeepFile;
}

// What is decided about the file, given a copy 0.3 could have relied on.
Verdict Judge(const std::string& file, const std::string& fileBytes, const std::string& copy,
              const std::string& copyBytes) {
    if (fileBytes == copyBytes) return Verdict::KeepFile;  // the write finished
    // What only a cut write leaves: zeros where its bytes did not arrive,
    // or the file's old length not yet reached.
    if (!ReadsWhole(fileBytes) || IsProperPrefix(fileBytes, copyBytes)) return Verdict::PutCopyOver;
    return ByTheStamp(file, copy);
}

LegacyRepair RepairFrom(FileOps& ops, const Target& target, const std::string& copy) {
    if (!NameTaken(copy) || !IsPlainFileOfItsOwn(copy)) return LegacyRepair::Nothing;
    // A copy that is not needed, and cannot be removed now (another program
    // holds it open), is judged again at the next start, the same way: the
    // file is whole, or kept, either way.
    const auto removed = [&ops, &copy] {
        ops.Delete(copy);
        return LegacyRepair::Removed;
    };
    WIN32_FILE_ATTRIBUTE_DATA facts{};
    if (!::GetFileAttributesExA(copy.c_str(), GetFileExInfoStandard, &facts)) return LegacyRepair::Unfinished;
    // 0.3 read no file larger than this, so it saved none.
    if (facts.nFileSizeHigh || facts.nFileSizeLow > kLargestWholeFile) return removed();
    const std::optional<std::string> bytes = ops.Read(copy);
    if (!bytes) return LegacyRepair::Unfinished;
    if (!ReadsWhole(*bytes) || !HoldsLegacySection(copy)) return removed();

    // A file gone since is the user's doing: a cut write in place leaves one.
    if (!target.exists) return removed();
    if (!target.opened || !target.plainFile) return LegacyRepair::Unfinished;
    const std::optional<std::string> now = ops.Read(target.file);
    if (!now) return LegacyRepair::Unfinished;
    switch (Judge(target.file, *now, copy, *bytes)) {
        case Verdict::KeepFile:
            return removed();
        case Verdict::CannotTell:
            return LegacyRepair::Unfinished;
        case Verdict::PutCopyOver:
            break;
    }
    // Until its bytes are over the file, flushed and read back, the copy is
    // the only whole version of the file there is; the write is journaled
    // like a save's, so that a cut of it is finished by the next start
    // (whose journals come before this), not judged by the clock again.
    const std::optional<FileIdentity> identity = IdentityOfFile(target.file);
    const WorkingNames names = BesideFile(target.file);
    if (!identity || NameTaken(names.journal) ||
        !ops.CreateNew(names.journal, EncodeJournal(JournalOf(*identity, *now, *bytes))))
        return LegacyRepair::Unfinished;
    OwnFile journal(ops, names.journal);
    if (!ops.FlushFolder(names.folder)) return LegacyRepair::Unfinished;
    const InPlace written = WriteOverFile(ops, target.file, *now, *bytes);
    if (written == InPlace::Torn) journal.Keep();
    if (written != InPlace::Written) return LegacyRepair::Unfinished;
    ops.Delete(copy);
    return LegacyRepair::Repaired;
}

}  // namespace

LegacyRepair RepairFromLegacyCopy(FileOps& ops, const Target& target, const WorkingNames* beside,
                                  const WorkingNames* temp) {
    LegacyRepair outcome = beside ? RepairFrom(ops, target, LegacyName(beside->made)) : LegacyRepair::Nothing;
    // In the temporary folder 0.3 named it from the file's own index.
    if (temp) outcome = std::max(outcome, RepairFrom(ops, target, LegacyName(temp->made)));
    return outcome;
}

LegacyRepair RepairFromLegacyCopy(FileOps& ops, const Target& target) {
    const WorkingNames beside = BesideFile(target.file);
    const std::optional<WorkingNames> temp = InTemporaryFolder(target.file, target.index);
    return RepairFromLegacyCopy(ops, target, &beside, temp ? &*temp : nullptr);
}

}  // namespace profile
