// The names of a save's working files: the copy being made (".kstnew") and
// the same copy once complete, checked and flushed (".kstsav"). Beside the
// file, where the copy can replace it; else in the temporary folder, named
// from the file's index and name, so that the next start finds it again
// from the file alone.
#pragma once

#include <optional>
#include <string>

#include "SafeProfileSave.h"  // FitsWithWorkingNames
#include "TargetFacts.h"

namespace profile {

struct WorkingNames {
    std::string made;     // the copy while it is made
    std::string checked;  // the copy once checked, kept until the file holds it
    bool besideFile = false;
};

WorkingNames BesideFile(const Target& target);
// Nothing when the file's index is unknown or the names do not fit whole.
std::optional<WorkingNames> InTemporaryFolder(const Target& target);

}  // namespace profile
