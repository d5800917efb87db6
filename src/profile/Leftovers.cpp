/*
 * Tests names by their attributes alone and clears plain files off working names.
 */
#include "Leftovers.h"

#include <windows.h>

#include "TargetFacts.h"

namespace profile {

// A link answers for itself, so a dangling one counts as taken.
bool NameTaken(const std::string& name) { return ::GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool FreeWorkingName(FileOps& ops, const std::string& name) {
    if (!NameTaken(name)) return true;
    // Checked first, so Delete never meets a folder or link.
    return IsPlainFileOfItsOwn(name) && ops.Delete(name);
}

}  // namespace profile
