// A save through a complete copy of the file: the copy is made with the
// values in it, checked against the file, flushed to the disk and only then
// put in the file's place, by one rename where the file may be replaced,
// else by one write of its bytes over the file that is flushed before the
// copy goes. The copy that a write in place relies on is stamped with the
// moment the write began, so that the next start can tell whether the file
// is still the one that write was making (see Recovery.h).
#pragma once

#include <string>
#include <vector>

#include "SafeProfileSave.h"
#include "TargetFacts.h"
#include "WorkingNames.h"

namespace profile {

// False when no copy can be made under `names` (no room, no new file
// allowed, a name taken): nothing was written. Raises RefuseWrite(shownPath)
// when the values do not go into the copy whole or the copy cannot be put
// in place; the file then holds what it held before, or, where even putting
// the old bytes back failed, the checked copy stays for the next start.
bool SaveThroughCopy(const std::string& shownPath, const Target& target, const WorkingNames& names, bool replace,
                     const char* section, const std::vector<ProfileValue>& values);

// The Hidden, System and Archive attributes of the file, which a copy that
// replaces it takes on.
void TakeOnKeptAttributes(const std::string& copy, const Target& target);

}  // namespace profile
