// The settings file as the system's profile functions show it, and what
// the launcher ought to make of it: the slot state it should load, the
// values and lines it should leave behind.
#pragma once

#include <windows.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "../../common/ProgramFacts.h"

namespace e2e {

// One section as GetPrivateProfileSectionA gives it: "name=value" entries in file order.
struct ProfileSection {
    std::string name;
    std::vector<std::string> entries;
};
// Every section the profile functions list, in their order, with its entries.
std::vector<ProfileSection> ReadProfile(const std::string& path);
// Makes the next profile call of this process read the file afresh.
void ForgetProfileCache(const std::string& path);
// A value of the [tools] section as the profile functions read it;
// "<missing>" when there is no such key.
std::string SettingsValue(const std::string& path, const std::string& key);

// A value of the [tools] section read whole, however long; the fallback
// when there is no such key.
std::string WholeSettingsValue(const std::string& path, const std::string& key, const char* fallback);

// The slot state the launcher is meant to load: paths read as text with
// "C:\" as default through a 2048-character buffer, flags by the integer rule.
struct ExpectedSlot {
    std::string path;
    bool enabled = true;
};
using ExpectedSlots = std::array<ExpectedSlot, facts::kSlotCount>;
ExpectedSlots ExpectedSlotsOf(const std::string& settingsPath);
// A flag value's text: cleared only by a well-formed number equal to zero.
bool FlagIsSet(const std::string& text);

// The file as lines (CR LF or LF ends, empty lines left out) and back.
using SettingsLines = std::vector<std::string>;
using SettingsValues = std::map<std::string, std::string>;  // key -> value
SettingsLines SplitLines(const std::string& bytes);
std::string JoinLines(const SettingsLines& lines);
// The 24 slot values of a first start: every path "C:\", every flag "1".
SettingsValues DefaultSlotValues();
// The [tools] section with these 24 values, in the order the launcher saves them.
SettingsLines SavedOrder(const SettingsValues& values);
// The keys and values of one section of the lines.
SettingsValues SectionOf(const SettingsLines& lines, const std::string& section);

}  // namespace e2e
