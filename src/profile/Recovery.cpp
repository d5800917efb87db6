#include "Recovery.h"

#include <windows.h>

#include "CheckedCopy.h"
#include "Journal.h"
#include "LegacyCopy.h"
#include "Leftovers.h"
#include "TargetFacts.h"
#include "WorkingNames.h"

namespace profile {

namespace {

enum class JournalPlace { BesideFile, TemporaryFolder };

void RecoverFrom(FileOps& ops, const Target& target, const std::string& name, JournalPlace place) {
    if (!NameTaken(name) || !IsPlainFileOfItsOwn(name)) return;
    const std::optional<std::string> bytes = ops.Read(name);
    if (!bytes) return;
    const std::optional<Journal> journal = DecodeJournal(*bytes);
    if (!journal) {
        ops.Delete(name);
        return;
    }
    // A file that is there but cannot be asked what it is keeps its journal.
    const std::optional<FileIdentity> file =
        target.opened && target.plainFile ? IdentityOfFile(target.file) : std::nullopt;
    if (target.exists && !file) return;
    if (!file || !SameFile(*file, journal->file)) {
        if (place == JournalPlace::BesideFile) ops.Delete(name);
        return;
    }
    const std::optional<std::string> now = ops.Read(target.file);
    if (!now) return;
    switch (StateOf(*now, *journal)) {
        case FileState::New:
        case FileState::Other:
            ops.Delete(name);
            return;
        case FileState::Torn:
            // A write that fails keeps the journal: the file is still the
            // old bytes or a mix, and the next start tries again.
            if (WriteOverFile(ops, target.file, journal->newBytes, *now) == WriteOver::Written) ops.Delete(name);
            return;
    }
}

}  // namespace

void RecoverInterruptedSave(const std::string& path, FileOps& ops) {
    const Target target = InspectTarget(path);
    if (!target.fits) return;
    RepairFromLegacyCopy(ops, target);
    RecoverFrom(ops, target, BesideFile(target).journal, JournalPlace::BesideFile);
    if (const std::optional<WorkingNames> temp = InTemporaryFolder(target))
        RecoverFrom(ops, target, temp->journal, JournalPlace::TemporaryFolder);
}

}  // namespace profile
