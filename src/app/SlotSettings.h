// The slots' settings in the file beside the executable: which keys, in
// which order, and the policy of a load and a save. A load gives the slot
// states to show; the save takes the states the user left and writes them,
// or, when the file could not be read at start, only what the user changed
// (a file that could not be read is the user's, and values the user never
// saw must not replace it).
#pragma once

#include <string>

#include "../profile/IniFile.h"
#include "SlotTable.h"

inline constexpr char kSettingsFileName[] = "Options.ini";
inline constexpr char kSettingsSection[] = "tools";

// The name space and program name of the lock that copies of the program
// take around a load or a save of one settings file.
inline constexpr char kSettingsLockPrefix[] = "Local\\Kestrum.Settings.";

struct SettingsLocation {
    std::string path;     // "Options.ini" beside the executable
    bool usable = false;  // false when it, the executable's path or a name built from them is too long to be used whole
};
SettingsLocation LocateSettingsFile();

// "Options.ini" in the folder of the running executable.
std::string SettingsFilePath();

// False when the file exists but cannot be opened for reading (another
// program holds it without sharing, or the user may not read it). No file,
// or a folder of that name, reads as no file: the defaults are then right.
bool SettingsFileReadable(const std::string& path);

// What to save when the file could not be read at start: for each value,
// the one the user set since then, else the one the file holds now.
SlotStates KeepUnseenValues(const SlotStates& stored, const SlotStates& shown, const SlotStates& current);

// Every slot's path, then every slot's flag; defaults where the file has none.
SlotStates ReadSlotStates(const profile::IniFile& file);
// A path that arrived as long as a read can give may have been cut: the
// file holds more than the field was given.
bool MayHaveArrivedCut(const std::string& path);

// Slots whose path is not to be written: one the user left as it was shown
// and whose value in the file (`stored`) arrived cut, so the file keeps it whole.
using SlotMask = std::array<bool, kSlotCount>;
SlotMask PathsLeftAsTheyWere(const SlotStates& stored, const SlotStates& shown, const SlotStates& current);

// Every key every time, paths first, into a whole copy of the file that then
// replaces it (see SafeProfileSave.h), but the paths of `leave`.
void WriteSlotStates(const profile::IniFile& file, const SlotStates& states, const SlotMask& leave = {});

// One run's settings: loaded once at start, saved once at exit, both under
// the lock that other copies of the program take for the same file.
class SlotSettings {
public:
    // The states to show: the file's (a save ended half-way finished first),
    // or the defaults when the file is there but cannot be read, a save ended
    // half-way cannot be finished now, its place is not known for sure, or
    // the lock is not had in time.
    SlotStates Load();
    // Raises Error("Unable to write to <path>") when the save cannot be made.
    void Save(const SlotStates& current) const;

private:
    std::string path_;
    bool usable_ = false;    // the settings path was known whole
    SlotStates shown_;       // what the load gave
    bool fileSeen_ = false;  // the load read the file (or found none)
};
