// The names of a save's working files, all the program's own: the copy the
// values are written into (".kstnew") and the journal of a write in place
// (".kstjnl"). Beside the file, where the copy can replace it; else in the
// temporary folder, named from the file's index and name, so that the next
// start finds the journal again from the file alone. What a journal is about
// is told by its content, never by its name. Two files of two volumes with
// one index share these names, and the lock too (SettingsFileLock.h), so
// their saves never use them at once.
#pragma once

#include <optional>
#include <string>

#include "TargetFacts.h"

namespace profile {

struct WorkingNames {
    std::string folder;   // where they are
    std::string made;     // the copy the values are written into
    std::string journal;  // the journal of the write in place
    bool besideFile = false;
};

// Whether the path and the working names beside it fit the system's path
// buffer whole.
bool FitsWithWorkingNames(const std::string& path);

WorkingNames BesideFile(const Target& target);
// Nothing when the file's index is unknown or the names do not fit whole.
std::optional<WorkingNames> InTemporaryFolder(const Target& target);

}  // namespace profile
