// The names of a save's working files, all the program's own: the copy the
// values are written into (".kstnew") and the journal of a write in place
// (".kstjnl"). Beside the file, where the copy can replace it; else in the
// temporary folder. There the journal is named from the file's index and
// name, so that the next start finds it again from the file alone, and the
// copy from the index of the file's folder and the file's name, which stay
// when a save replaces the file (the file's own index does not), so that
// the next start finds a copy left behind too. What a journal is about is
// told by its content, never by its name. Two files of two volumes with one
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
    // In the temporary folder, the name release 0.4 gave the copy (from the
    // file's own index): only ever removed.
    std::string olderCopy;
};

// Whether the path and the working names beside it fit the system's path
// buffer whole.
bool FitsWithWorkingNames(const std::string& path);

WorkingNames BesideFile(const std::string& file);
// Nothing when the file's index, or its folder's, is unknown or the names
// do not fit whole.
std::optional<WorkingNames> InTemporaryFolder(const std::string& file, std::optional<ULONGLONG> index);

}  // namespace profile
