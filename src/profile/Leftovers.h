// What an earlier save ended by force left under a working name. The names
// are the program's own: a file under one is removed without being read, so
// that nothing left behind ever blocks or slows a later save. A folder or a
// link under one is not ours and is left alone; that way of saving is then
// not used.
#pragma once

#include <string>

#include "FileOps.h"

namespace profile {

// Whether the name is free for this save's working file: nothing there, or
// a file with one name that was there and is removed now.
bool FreeWorkingName(FileOps& ops, const std::string& name);

// Whether anything at all has the name.
bool NameTaken(const std::string& name);

}  // namespace profile
