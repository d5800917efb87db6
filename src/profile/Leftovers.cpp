#include "Leftovers.h"

#include <windows.h>

#include "ProfileCheck.h"

namespace profile {

namespace {
bool Taken(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
}  // namespace

bool ClearLeftoverCopy(const Target& target, const WorkingNames& names, const char* section,
                       const std::vector<ProfileValue>& values) {
    // A checked copy the recovery left is not ours to write over.
    if (Taken(names.checked)) return false;
    if (!Taken(names.made)) return true;
    if (!IsPlainFileOfItsOwn(names.made)) return false;
    if (!CopyOrItsStart(target.file, names.made, section, values)) return false;
    return ::DeleteFileA(names.made.c_str());
}

}  // namespace profile
