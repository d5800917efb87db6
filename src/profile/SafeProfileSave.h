// Saving values into a profile file so that a save that cannot complete
// leaves the file as it was. Each profile write rewrites the whole file, and
// on a full disk the system's write reports success after it has already cut
// the file off; so the values go into a complete copy beside the file, the
// copy is read back and checked, and only then does it replace the file.
// Where no copy can be made (a folder the user may not create files in, a
// file with more than one name) the values are written in place, after a
// check that the disk has room for them, and checked the same way.
#pragma once

#include <string>
#include <vector>

namespace profile {

struct ProfileValue {
    const char* key;
    std::string value;
};

// Writes the values into `section` of the profile file at `path`, one
// profile write each, in order. A symbolic link keeps pointing where it did
// and its target gets the values. Raises Error("Unable to write to <path>")
// when the save cannot complete; the file then holds what it held before,
// but for a write that the system refused in place, which stops the save at
// that value.
void SaveProfileValues(const std::string& path, const char* section, const std::vector<ProfileValue>& values);

// Raises the error of a save that cannot complete:
// Error("Unable to write to <path>").
[[noreturn]] void RefuseWrite(const std::string& path);

// The value that a profile read gives back for a written one: blanks around
// it and one pair of matching quotes taken off.
std::string ProfileReadBack(const std::string& written);

}  // namespace profile
