// A save through a complete copy of the file: the new bytes are the file's
// own with only the changed values' lines replaced (ProfileText.h), put in a
// copy that the system's profile functions read back, and only then is the
// file changed: by one rename of the flushed copy over it where the file may
// be replaced, else by one write of the changed bytes over the file in
// place, which a journal on the disk covers from before its first byte until
// it is flushed (Journal.h, Recovery.h).
#pragma once

#include <string>
#include <vector>

#include "FileOps.h"
#include "ProfileValue.h"
#include "TargetFacts.h"
#include "WorkingNames.h"

namespace profile {

enum class PutInPlace { ByRename, ByWriteInPlace };

// False when no copy or journal can be made under `names` (no room, no new
// file allowed, a name taken by something not ours, a folder whose names
// cannot be made durable): the file was not touched. Raises
// RefuseWrite(shownPath) when the values do not go into the copy whole, the
// file changed since its copy was made, or the copy cannot be put in place;
// the file then holds what it held before, or, where even putting the old
// bytes back failed, the journal stays for the next start.
bool SaveThroughCopy(FileOps& ops, const std::string& shownPath, const Target& target, const WorkingNames& names,
                     PutInPlace way, const char* section, const std::vector<ProfileValue>& values);

// `wanted` written over the file in place, which holds `expected` now
// (FileOps::WriteInPlace), once the disk is known to have room for what it
// grows by; the profile functions then read the file anew, unless the
// caller makes them later (forgetting parses the file once more under
// Wine: a caller that still holds large buffers does it once they are gone).
enum class Cached { Forget, LeftToCaller };
InPlace WriteOverFile(FileOps& ops, const std::string& file, const std::string& expected, const std::string& wanted,
                      Cached cached = Cached::Forget);

// The Hidden, System and Archive attributes of the file, which a copy that
// replaces it takes on.
void TakeOnKeptAttributes(const std::string& copy, const Target& target);

}  // namespace profile
