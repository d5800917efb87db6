// One settings file shared by copies of the program that run side by side:
// every profile call rewrites the whole file, so a load or a save of one
// copy must not interleave with another copy's save. A named mutex, derived
// from the index of the file's folder and the file's name (so that every
// spelling of one file gives one name), is held around the whole load and
// the whole save; where the file exists, a second one named from the file's
// own index, so that two names of one file in two folders (hard links) take
// one lock too.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "../base/Handles.h"

namespace profile {

// The mutex name for a settings file: the program's prefix (its name space
// and its own name, "Local\\<program>.Settings.") and the full path (in the
// system's code page, as every path of the program), case folded, with the
// separators, which an object name may not hold, replaced; a path too long
// for an object name is shortened to a digest of it and its end.
std::string SettingsMutexName(std::string_view prefix, std::string_view fullPath);

// The names of the mutexes the lock on `path` takes, in the order it takes
// them: the folder's, and the file's own where the file exists.
std::vector<std::string> SettingsLockNames(std::string_view prefix, const std::string& path);

class SettingsFileLock {
public:
    // Long enough for every other copy's load or save, short enough that a
    // copy that hangs while holding the lock cannot hang this one's exit.
    static constexpr DWORD kDefaultWait = 10000;

    // Waits for the lock on the settings file at `path`, named with the
    // program's prefix and what the file is, however `path` spells it.
    SettingsFileLock(std::string_view namePrefix, const std::string& path, DWORD waitMilliseconds = kDefaultWait);
    ~SettingsFileLock();
    SettingsFileLock(const SettingsFileLock&) = delete;
    SettingsFileLock& operator=(const SettingsFileLock&) = delete;

    // False when the wait ran out while another copy held the lock, or when
    // the lock's mutex could be neither made nor opened (its name taken by
    // another kind of object): a lock not had is never taken for one held.
    // A lock left behind by a copy that ended without releasing it counts as
    // taken.
    bool Held() const { return held_; }

private:
    base::KernelHandle mutex_;      // the folder's index and the file's name
    base::KernelHandle fileMutex_;  // the file's own index, where the file exists
    bool held_ = false;
};

}  // namespace profile
