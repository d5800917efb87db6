// The profile file as the system's profile functions read it, and the
// checks a save makes with it: that a copy holds everything the file held
// with the values in it, that a left copy is one of ours, that a value is
// there already.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "SafeProfileSave.h"

namespace profile {

// The profile functions keep a parsed copy of a file and answer from it
// while the file's time is unchanged, also after a write that cut the file
// off. The flush makes the next call read the file itself.
void ForgetCachedProfile(const std::string& path);

// A profile file's sections' names, without the blanks a rewrite takes off
// around them, and, when read whole, each section's entries, a line each,
// trimmed the same way and without the keys the save writes.
struct ProfileView {
    std::string path;
    DWORD listSize = 0;               // room for any list the file gives
    std::vector<std::string> listed;  // the names as the system lists them
    std::vector<std::string> names;
    std::vector<std::string> entries;  // empty unless read whole
};

// Each section's entries cost a call that looks the section up from the
// start of the file, so a view read whole takes time with the square of the
// sections: only the checks of a left copy read one so.
std::optional<ProfileView> ReadView(const std::string& path, const char* section,
                                    const std::vector<ProfileValue>& values, bool whole);

// Whether the file at `path` holds everything the file of `before` (still
// there, not read whole) held, the values written into `section` and
// nothing cut off.
bool SavedWhole(const ProfileView& before, const std::string& path, const char* section,
                const std::vector<ProfileValue>& values);

// Whether `copy` holds what `file` holds but for the values of `section`'s
// keys, whole or up to where it was cut off: a copy of the file a save was
// making, ended at any moment (the profile functions write a file a line at
// a time). Nothing in it is not in the file already.
bool CopyOrItsStart(const std::string& file, const std::string& copy, const char* section,
                    const std::vector<ProfileValue>& values);

// Whether the profile functions read these bytes of a file whole: a NUL
// byte, but in a UTF-16 file, ends what they read of its line, and a rewrite
// would lose the rest.
bool ReadsWhole(const std::string& bytes);

// Whether the file reads as a profile that has `section`.
bool HasSection(const std::string& path, const char* section);

// Whether a profile read of the key already gives back exactly this value.
bool AlreadyHolds(const std::string& file, const char* section, const ProfileValue& v);

}  // namespace profile
