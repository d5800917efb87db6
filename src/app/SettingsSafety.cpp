/*
 * Derives the settings path from the executable's own, probes the file by opening it, and merges
 * slot values field by field, keeping no state between calls.
 */
#include "SettingsSafety.h"

#include <windows.h>

#include "../base/ExecutablePath.h"
#include "../base/Handles.h"
#include "../base/Paths.h"
#include "Unit2.h"

SettingsLocation LocateSettingsFile() {
    const std::string exe = base::ExecutableFullPath();
    // The path is filled in even when usable is false, so check usable before relying on it.
    return {base::DirectoryOf(exe, ::GetACP()) + kSettingsFileName, !exe.empty() && base::FitsPathBuffer(exe)};
}

bool SettingsFileReadable(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    // A failed attribute query also returns true here, before the open is tried.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    // The sharing the profile functions open a file with.
    const base::FileHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file);
}

SlotStates KeepUnseenValues(const SlotStates& stored, const SlotStates& shown, const SlotStates& current) {
    SlotStates result = stored;
    for (std::size_t i = 0; i < result.size(); ++i) {
        // With shown "a" and stored "b", current "a" keeps "b" and current "c" gives "c"; a value
        // changed and set back counts as untouched.
        if (current[i].path != shown[i].path) result[i].path = current[i].path;
        if (current[i].enabled != shown[i].enabled) result[i].enabled = current[i].enabled;
    }
    return result;
}
