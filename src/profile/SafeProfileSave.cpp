#include "SafeProfileSave.h"

#include <windows.h>

#include "CheckedCopy.h"
#include "FileBytes.h"
#include "ProfileCheck.h"
#include "SaveRefusal.h"
#include "TargetFacts.h"
#include "WorkingNames.h"

namespace profile {

bool PathFitsWhole(const std::string& path) { return InspectTarget(path).fits; }

void SaveProfileValues(const std::string& path, const char* section, const std::vector<ProfileValue>& values,
                       FileOps& ops) {
    Target target = InspectTarget(path);
    if (!target.fits) RefuseWrite(path);
    // Nothing to be seen there, yet a new file may not be made: a symbolic
    // link whose target is gone (or a folder that takes no file). A link is
    // never turned into a file of its own.
    const bool madeNow = !target.exists;
    if (madeNow && !ops.CreateNew(path, std::string())) RefuseWrite(path);
    if (madeNow) {
        // The new file's name on the disk before a journal in another
        // folder names it by its index: cut after that, the next start
        // finds the file the journal is about.
        ops.FlushFolder(BesideFile(path).folder);
        target = InspectTarget(path);
    }
    // The file made just now goes again if the save fails.
    OwnFile madeHere(ops, madeNow ? target.file : std::string());
    // A file too large to be read whole is refused before any of it is read.
    if (!target.fits || !target.opened || !target.plainFile || target.size > kLargestWholeFile) RefuseWrite(path);

    // A value the file gives back already is not written again: rewritten
    // through the system's code page, a value the user never touched that
    // the code page cannot spell would come back changed.
    // Each copy goes in as a new value, the way the callers' values do, so
    // the list grows through the one instantiation the program has.
    std::vector<ProfileValue> changed;
    const SectionReadBack held(target.file, section);
    for (const ProfileValue& v : values) {
        if (!held.AlreadyHolds(v)) changed.push_back({v.key, v.value});
    }
    if (changed.empty()) {
        madeHere.Keep();
        return;
    }

    // A read-only file is the user's word against replacing it; a file with
    // more than one name would become two files if replaced; a file whose
    // own path is not known for sure is written where the path given leads.
    const bool replaceable = target.sameFile && !target.readOnly && target.links == 1;
    bool saved = SaveThroughCopy(ops, path, target, BesideFile(target.file),
                                 replaceable ? PutInPlace::ByRename : PutInPlace::ByWriteInPlace, section, changed);
    // No copy beside the file (no room, a folder that takes no new file, a
    // name of ours taken by a folder or a link): the copy is made in the
    // temporary folder and written over the file in place.
    if (!saved) {
        const std::optional<WorkingNames> temp = InTemporaryFolder(target.file, target.index);
        saved = temp && SaveThroughCopy(ops, path, target, *temp, PutInPlace::ByWriteInPlace, section, changed);
    }
    if (!saved) RefuseWrite(path);
    madeHere.Keep();
}

}  // namespace profile
