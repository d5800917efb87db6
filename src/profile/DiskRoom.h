// How much room a save needs and whether the disk has it: the system's
// answer for the volume, less one allocation unit, against a bound of what
// the values can add.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "ProfileValue.h"

namespace profile {

// Room on the disk that holds `folder` beyond one allocation unit; nothing
// when the system cannot tell.
std::optional<ULONGLONG> FreeBytesBeyondOneCluster(const std::string& folder);

// At most what the values add to the file: a new section with every key new,
// and as much again for a file the system rewrites in two bytes a character.
ULONGLONG Growth(const char* section, const std::vector<ProfileValue>& values);

// Whether the disk of the folder that holds `path` has room for `bytes`
// more; true when the system cannot tell (the write itself is then checked).
bool HasRoomBeside(const std::string& path, ULONGLONG bytes);

}  // namespace profile
