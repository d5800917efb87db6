// Where the settings file is and whether this copy of the program may trust
// and overwrite what it holds: a file that could not be read at start is the
// user's, and values the user never saw must not replace it.
#pragma once

#include <string>

#include "SlotTable.h"

// The name space and program name of the lock that copies of the program
// take around a load or a save of one settings file.
inline constexpr char kSettingsLockPrefix[] = "Local\\Kestrum.Settings.";

struct SettingsLocation {
    std::string path;     // "Options.ini" beside the executable
    bool usable = false;  // false when the executable's path was too long to be known for sure
};
SettingsLocation LocateSettingsFile();

// False when the file exists but cannot be opened for reading (another
// program holds it without sharing, or the user may not read it). No file,
// or a folder of that name, reads as no file: the defaults are then right.
bool SettingsFileReadable(const std::string& path);

// What to save when the file could not be read at start: for each value,
// the one the user set since then, else the one the file holds now.
SlotStates KeepUnseenValues(const SlotStates& stored, const SlotStates& shown, const SlotStates& current);
