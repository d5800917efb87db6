#include "SlotSettings.h"

#include <windows.h>

#include "../base/ExecutablePath.h"
#include "../base/Handles.h"
#include "../base/Paths.h"
#include "../profile/FileBytes.h"
#include "../profile/Recovery.h"
#include "../profile/SafeProfileSave.h"
#include "../profile/SettingsFileLock.h"

// The settings path is built from the executable's; either of them, or a
// name the save builds from the file's, too long for the system's path
// buffer makes the whole file unusable: never cut, never read past.
SettingsLocation LocateSettingsFile() {
    const std::string exe = base::ExecutableFullPath();
    const std::string path = base::DirectoryOf(exe, ::GetACP()) + kSettingsFileName;
    return {path, !exe.empty() && base::FitsPathBuffer(exe) && profile::PathFitsWhole(path)};
}

std::string SettingsFilePath() { return LocateSettingsFile().path; }

bool SettingsFileReadable(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
    return static_cast<bool>(profile::OpenWithProfileSharing(path, GENERIC_READ));
}

SlotStates KeepUnseenValues(const SlotStates& stored, const SlotStates& shown, const SlotStates& current) {
    SlotStates result = stored;
    for (std::size_t i = 0; i < result.size(); ++i) {
        if (current[i].path != shown[i].path) result[i].path = current[i].path;
        if (current[i].enabled != shown[i].enabled) result[i].enabled = current[i].enabled;
    }
    return result;
}

SlotStates ReadSlotStates(const profile::IniFile& file) {
    SlotStates states;
    for (const Slot& slot : kSlots) states[slot.number - 1].path = file.ReadString(kSettingsSection, slot.pathKey, kDefaultPath);
    for (const Slot& slot : kSlots)
        states[slot.number - 1].enabled = file.ReadInteger(kSettingsSection, slot.flagKey, kDefaultFlag) != 0;
    return states;
}

// A path field can be given a line break (WM_SETTEXT keeps one in a single-line
// edit; pasting keeps only the first line). The profile functions write it raw,
// and the next read takes the rest as lines of their own: keys and sections
// injected, the value changed. So the value is cut where pasting would cut it.
static std::string FirstLine(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

bool MayHaveArrivedCut(const std::string& path) { return path.size() >= profile::IniFile::kLongestValue; }

SlotMask PathsLeftAsTheyWere(const SlotStates& stored, const SlotStates& shown, const SlotStates& current) {
    SlotMask leave{};
    for (std::size_t i = 0; i < leave.size(); ++i)
        leave[i] = MayHaveArrivedCut(stored[i].path) && current[i].path == shown[i].path;
    return leave;
}

void WriteSlotStates(const profile::IniFile& file, const SlotStates& states, const SlotMask& leave) {
    std::vector<profile::ProfileValue> values;
    for (const Slot& slot : kSlots) {
        if (!leave[slot.number - 1]) values.push_back({slot.pathKey, FirstLine(states[slot.number - 1].path)});
    }
    for (const Slot& slot : kSlots) values.push_back({slot.flagKey, states[slot.number - 1].enabled ? "1" : "0"});
    profile::SaveProfileValues(file.Path(), kSettingsSection, values);
}

// A file that is there but cannot be read gives the defaults, and this run
// remembers not to take them for the user's values at exit.
SlotStates SlotSettings::Load() {
    const SettingsLocation settings = LocateSettingsFile();
    path_ = settings.path;
    usable_ = settings.usable;
    fileSeen_ = false;
    shown_ = SlotStates{};
    if (usable_) {
        const profile::SettingsFileLock lock(kSettingsLockPrefix, path_);
        if (lock.Held()) profile::RecoverInterruptedSave(path_);
        if (lock.Held() && SettingsFileReadable(path_)) {
            shown_ = ReadSlotStates(profile::IniFile(path_));
            fileSeen_ = true;
        }
    }
    return shown_;
}

// Every value as the user left it, as always, when the file was read at
// start. When it was not, the file is read now and only what the user
// changed goes over it; a file that still cannot be read, a file whose place
// is not known for sure, or a lock not had in time, is left as it is and the
// user is told.
void SlotSettings::Save(const SlotStates& current) const {
    const profile::SettingsFileLock lock(kSettingsLockPrefix, path_);
    if (!usable_ || !lock.Held()) profile::RefuseWrite(path_);
    // A save ended half-way (another copy's since the load, or one the load
    // could not finish): finished first, so the file read below is whole;
    // one that cannot be finished now is not saved over.
    if (profile::RecoverInterruptedSave(path_) != profile::Recovered::Whole) profile::RefuseWrite(path_);
    if (!fileSeen_ && !SettingsFileReadable(path_)) profile::RefuseWrite(path_);
    const profile::IniFile file(path_);
    const SlotStates stored = fileSeen_ ? shown_ : ReadSlotStates(file);
    WriteSlotStates(file, fileSeen_ ? current : KeepUnseenValues(stored, shown_, current),
                    PathsLeftAsTheyWere(stored, shown_, current));
}
