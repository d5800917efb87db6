#include "Recovery.h"

#include <windows.h>

#include "../base/Handles.h"
#include "CheckedCopy.h"
#include "Journal.h"
#include "LegacyCopy.h"
#include "Leftovers.h"
#include "ProfileCheck.h"
#include "TargetFacts.h"
#include "WorkingNames.h"

namespace profile {

namespace {

enum class JournalPlace { BesideFile, TemporaryFolder };

// What the file's bytes now call for, against a whole journal of it.
enum class Verdict { Finished, PutNew, PutOld, Keep };

struct Judged {
    Verdict verdict;
    std::optional<std::string> bytes;  // what goes over the file
};

Judged Judge(const std::string& now, const Journal& journal) {
    std::optional<std::string> after = NewFileFrom(now, journal);
    // Bytes the write never touches changed: not ours to mend.
    if (!after) return {Verdict::Keep, std::nullopt};
    if (now == *after) return {Verdict::Finished, std::nullopt};
    const bool cut = IsCutWrite(now, journal);
    // New bytes the save itself would refuse are never installed; a cut
    // write of them goes back to the old bytes.
    if (!ReadsWhole(*after)) {
        std::optional<std::string> before = cut ? OldFileFrom(now, journal) : std::nullopt;
        if (before && *before != now && ReadsWhole(*before)) return {Verdict::PutOld, std::move(before)};
        return {Verdict::Keep, std::nullopt};
    }
    if (cut || !ReadsWhole(now)) return {Verdict::PutNew, std::move(after)};
    return {Verdict::Keep, std::nullopt};
}

Recovered RecoverFrom(FileOps& ops, const Target& target, const std::string& name, JournalPlace place, bool& wrote) {
    if (!NameTaken(name) || !IsPlainFileOfItsOwn(name)) return Recovered::Whole;
    std::optional<std::string> bytes = ops.ReadUpTo(name, kLargestJournal);
    if (!bytes) return Recovered::Unfinished;
    const std::optional<Journal> journal = DecodeJournal(std::move(*bytes));
    if (!journal) {
        ops.Delete(name);
        return Recovered::Whole;
    }
    // A file that is there but cannot be asked what it is keeps its journal.
    const std::optional<FileIdentity> file =
        target.opened && target.plainFile ? IdentityOfFile(target.file) : std::nullopt;
    if (target.exists && !file) return Recovered::Unfinished;
    if (!file || *file != journal->file) {
        if (place == JournalPlace::BesideFile) ops.Delete(name);
        return Recovered::Whole;
    }
    const std::optional<std::string> now = ops.Read(target.file);
    if (!now) return Recovered::Unfinished;
    const Judged judged = Judge(*now, *journal);
    // A write that fails keeps the journal: the file is still what it was,
    // and the next start (or this run's exit) tries again.
    wrote |= judged.bytes.has_value();
    if (judged.bytes &&
        WriteOverFile(ops, target.file, *now, *judged.bytes, Cached::LeftToCaller) != InPlace::Written)
        return Recovered::Unfinished;
    ops.Delete(name);
    return Recovered::Whole;
}

// Worse of two.
// Whether anything beside the file has a name of ours (the file's name and
// ".kstjnl", ".kstnew", release 0.3's ".kstsav"), from one look at the folder.
bool AnyOfOurNamesBeside(const std::string& file) {
    WIN32_FIND_DATAA found;
    return static_cast<bool>(base::FindHandle(::FindFirstFileA((file + ".kst*").c_str(), &found)));
}

Recovered operator+(Recovered a, Recovered b) {
    return a == Recovered::Unfinished || b == Recovered::Unfinished ? Recovered::Unfinished : Recovered::Whole;
}

}  // namespace

Recovered RecoverInterruptedSave(const std::string& path, FileOps& ops) {
    const Target target = InspectTarget(path);
    if (!target.fits) return Recovered::Whole;
    const WorkingNames beside = BesideFile(target.file);
    // Beside the file one look tells whether any name of ours is there: at
    // almost every start none is, and each name looked at by itself costs a
    // round trip to the file system.
    const bool oursBeside = AnyOfOurNamesBeside(target.file);
    bool wrote = false;
    Recovered result =
        oursBeside ? RecoverFrom(ops, target, beside.journal, JournalPlace::BesideFile, wrote) : Recovered::Whole;
    const std::optional<WorkingNames> temp = InTemporaryFolder(target.file, target.index);
    if (temp) result = result + RecoverFrom(ops, target, temp->journal, JournalPlace::TemporaryFolder, wrote);
    // The journal and both files are gone by now: the profile functions'
    // one parse of the file that forgetting costs comes on its own.
    if (wrote) ForgetCachedProfile(target.file);
    // After the journals: a journal of ours is about a later write than
    // anything release 0.3 left.
    if (RepairFromLegacyCopy(ops, target, oursBeside ? &beside : nullptr, temp ? &*temp : nullptr) ==
        LegacyRepair::Unfinished)
        result = Recovered::Unfinished;
    // A copy is never relied on once its save ended: whatever the cut, it goes.
    if (oursBeside) FreeWorkingName(ops, beside.made);
    if (temp) FreeWorkingName(ops, temp->made);
    return result;
}

}  // namespace profile
