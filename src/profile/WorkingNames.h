// The names of a save's working files, all the program's own: the copy the
// values are written into (".kstnew") and the journal of a write in place
// (".kstjnl"). Beside the file, where the copy can replace it; else in the
// temporary folder, named from the file's index and name, so that the next
// start finds them again from the file alone. A save that replaces the file
// gives it another index; the recovery before every load and every save
// has removed a copy left under the old one by then.
// What a journal is about is told by its content, never by its name. Two files of two volumes with one
// index share these names, and the lock too (SettingsFileLock.h), so their
// saves never use them at once.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace profile {

struct WorkingNames {
    std::string folder;   // where they are
    std::string made;     // the copy the values are written into
    std::string journal;  // the journal of the write in place
};

// Whether the path and the working names beside it fit the system's path
// buffer whole.
bool FitsWithWorkingNames(const std::string& path);

WorkingNames BesideFile(const std::string& file);
// Nothing when the file's index is unknown or the names do not fit whole.
std::optional<WorkingNames> InTemporaryFolder(const std::string& file, std::optional<ULONGLONG> index);

}  // namespace profile
