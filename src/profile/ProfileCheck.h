// The profile file as the system's profile functions read it, and the
// checks a save makes with it: that a copy holds everything the file held
// with the values in it, that a value is there already.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "ProfileValue.h"

namespace profile {

// The profile functions keep a parsed copy of a file and answer from it
// while the file's time is unchanged, also after a write that cut the file
// off. The flush makes the next call read the file itself.
void ForgetCachedProfile(const std::string& path);

// A profile file's sections' names, without the blanks a rewrite takes off
// around them. Each section's entries cost a call that looks the section up
// from the start of the file, so only the last section's are ever read.
struct ProfileView {
    std::string path;
    DWORD listSize = 0;               // room for any list the file gives
    std::vector<std::string> listed;  // the names as the system lists them
    std::vector<std::string> names;
};

std::optional<ProfileView> ReadView(const std::string& path);

// Whether the file at `path` holds everything the file of `before` (still
// there, not read whole) held, the values written into `section` and
// nothing cut off.
bool SavedWhole(const ProfileView& before, const std::string& path, const char* section,
                const std::vector<ProfileValue>& values);

// Whether a profile read of each key gives back its value (as the profile
// functions give back a written one: ProfileReadBack).
bool HoldsValues(const std::string& path, const char* section, const std::vector<ProfileValue>& values);

// Whether the profile functions read these bytes of a file whole: a NUL
// byte, but in a UTF-16 file, ends what they read of its line, and a rewrite
// would lose the rest.
bool ReadsWhole(const std::string& bytes);

// Whether a profile read of the key already gives back exactly this value.
bool AlreadyHolds(const std::string& file, const char* section, const ProfileValue& v);

// The same answers for the keys of one section, from one read of the whole
// section (each profile read opens the file and reads its time again). A key
// the section does not give plainly, once, with '=' and not in quotes, is read
// by itself.
class SectionReadBack {
public:
    SectionReadBack(const std::string& file, const char* section);
    bool AlreadyHolds(const ProfileValue& v) const;

private:
    std::string file_;
    const char* section_;
    std::string entries_;  // "key=value" strings, each ended by a NUL
    bool whole_ = false;   // false: the section's read was cut off
};

}  // namespace profile
