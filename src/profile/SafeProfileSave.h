// Saving values into a profile file so that a save that cannot complete
// leaves the file as it was. Each profile write rewrites the whole file, and
// on a full disk the system's write reports success after it has already cut
// the file off; so the values go into a complete copy (CheckedCopy.h), the
// copy is read back and checked, and only then does it take the file's
// place. This is the policy on top; the units below it, each with one job,
// know nothing of it:
//   TargetFacts   what the file is, from the open file;
//   WorkingNames  where the copy and the journal go: beside the file, else
//                 the temporary folder;
//   DiskRoom      whether the disk has room;
//   ProfileCheck  the file as the profile functions read it, and the checks;
//   FileOps       the file operations, durable before anything relies on them
//                 (FileBytes: the system's);
//   Journal       what a write in place needs to be finished from content;
//   CheckedCopy   the copy made, checked and put in place;
//   Leftovers     what an earlier save ended by force left under our names;
//   Recovery      the next start's part of a write in place that was ended.
//
// Every name is used whole or not at all: a path that does not fit the
// system's path buffer with the working names beside it (the file's name
// with ".kstnew" or ".kstjnl" added), or a symbolic link whose target does
// not, is refused, never cut.
#pragma once

#include <string>
#include <vector>

#include "FileOps.h"
#include "ProfileValue.h"
#include "SaveRefusal.h"

namespace profile {

// Writes the values into `section` of the profile file at `path`, one
// profile write each, in order, into a checked copy; a value that the file
// gives back already is not written again. A symbolic link keeps pointing
// where it did and its target gets the values; a link whose target is gone
// is refused, never turned into a file. Raises Error("Unable to write to
// <path>") when the save cannot complete; the file then holds what it held
// before.
void SaveProfileValues(const std::string& path, const char* section, const std::vector<ProfileValue>& values,
                       FileOps& ops = SystemFileOps());

// The same for the path and for the file it names through every symbolic link.
bool PathFitsWhole(const std::string& path);

}  // namespace profile
