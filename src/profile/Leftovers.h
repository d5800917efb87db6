// What a save ended by force may leave under the working names, and what
// the next save may do with it: a copy half-made is removed only when it is
// recognisably one (empty, or the file itself but for the save's values,
// whole or cut off where the save was ended), so that nothing of the user's
// goes; anything else keeps its name, and the save makes its copy elsewhere.
#pragma once

#include <vector>

#include "SafeProfileSave.h"
#include "TargetFacts.h"
#include "WorkingNames.h"

namespace profile {

// Whether both working names are free for this save, a half-made copy of an
// earlier save removed.
bool ClearLeftoverCopy(const Target& target, const WorkingNames& names, const char* section,
                       const std::vector<ProfileValue>& values);

}  // namespace profile
