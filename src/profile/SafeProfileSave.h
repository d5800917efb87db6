// Saving values into a profile file so that a save that cannot complete
// leaves the file as it was. Each profile write rewrites the whole file, and
// on a full disk the system's write reports success after it has already cut
// the file off; so the values go into a complete copy beside the file, the
// copy is read back and checked, and only then does it replace the file.
// Where the file may not be replaced (another program holds it open, a file
// with more than one name, a read-only file) the checked copy is written
// over the file in place and read back; the copy stays until that is done,
// so a save ended half-way is finished by the next load from the copy
// (RecoverInterruptedSave). Only where no copy can be made beside the file
// (a folder with no room or that takes no new file) are the values written
// in place one by one, after a check that the disk has room for them, and
// checked the same way.
//
// Every name is used whole or not at all: a path that does not fit the
// system's path buffer with the working names beside it (the file's name
// with ".kstnew" or ".kstsav" added), or a symbolic link whose target does
// not, is refused, never cut.
#pragma once

#include <string>
#include <vector>

namespace profile {

struct ProfileValue {
    const char* key;
    std::string value;
};

// Writes the values into `section` of the profile file at `path`, one
// profile write each, in order; a value that the file gives back already is
// not written again. A symbolic link keeps pointing where it did and its
// target gets the values; a link whose target is gone is refused, never
// turned into a file. Raises Error("Unable to write to <path>")
// when the save cannot complete; the file then holds what it held before,
// but for a write that the system refused in place, which stops the save at
// that value.
void SaveProfileValues(const std::string& path, const char* section, const std::vector<ProfileValue>& values);

// Whether the path and the working names beside it fit the system's path
// buffer whole.
bool FitsWithWorkingNames(const std::string& path);
// The same for the path and for the file it names through every symbolic link.
bool PathFitsWhole(const std::string& path);

// Finishes a save that was ended after its checked copy was made (the copy
// goes in the file's place). Called under the lock of the file, before it
// is read; where no copy was left, it costs one look at the file and one
// at the copy's name. What else earlier saves left beside the file (a copy
// half-made, the "kstXXXX.tmp" files of earlier versions) the next save
// removes before it writes.
void RecoverInterruptedSave(const std::string& path);

// Raises the error of a save that cannot complete:
// Error("Unable to write to <path>").
[[noreturn]] void RefuseWrite(const std::string& path);

// The value that a profile read gives back for a written one: blanks around
// it and one pair of matching quotes taken off.
std::string ProfileReadBack(const std::string& written);

}  // namespace profile
