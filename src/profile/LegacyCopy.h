// What release 0.3 left when its write in place was ended. 0.3 wrote over
// the file in place from a checked copy that it first flushed and renamed
// to "Options.ini.kstsav" beside the file, or "kst<index>.Options.ini.kstsav"
// in the temporary folder, stamping the copy's last-write time with the
// moment the write began; a write that was cut left that copy behind, and
// 0.3's next start put it over the file. This version uses no such copy
// itself, but one 0.3 left is the only whole version of a cut file: it is
// used to make the file whole, or kept where that cannot be judged now,
// and then removed.
//
// The rule, for a copy under one of those names:
//   - A folder, a link or a file with a second name is nothing 0.3 made,
//     and is left alone (as Leftovers.h leaves one under our other names).
//   - A plain file of its own that is larger than a whole read, that the
//     profile functions would not read whole (ProfileCheck.h, ReadsWhole),
//     or that holds no section [tools] (the only one 0.3 saved) is no copy
//     0.3 could have relied on, and is removed.
//   - The file equals the copy: the write finished; the copy is removed.
//   - The file holds bytes the save refuses (a NUL byte, but in a UTF-16
//     file: what a cut write's zeros leave) or is a proper prefix of the
//     copy (cut after the file grew): the copy's bytes are written over the
//     file, and the copy is removed once they are flushed and read back.
//   - Otherwise content cannot tell a cut write from a file written before
//     or after it, and 0.3's own rule decides: the file last written from
//     2 s before the copy's stamp (file systems that keep times in 2-second
//     steps) to 30 s after it was being written by that write, and the
//     copy's bytes go over it; any other file is kept and the copy removed.
//   - A copy that cannot be read, a file that cannot be read or written now
//     (held by another program, no room, a folder in its place), or a time
//     the system cannot tell: the copy is kept for the next start, and the
//     repair is reported unfinished, so that no save goes over the cut file.
#pragma once

#include "FileOps.h"
#include "TargetFacts.h"
#include "WorkingNames.h"

namespace profile {

enum class LegacyRepair {
    Nothing,     // no file under either name, or only what 0.3 did not make
    Removed,     // a copy that was not needed, or no copy at all, is gone; the file kept
    Repaired,    // the copy's bytes are over the file, and the copy is gone
    Unfinished,  // a copy is kept: the file may still be cut, and must not be saved over
};

// Acts on 0.3's copy beside the file and on the one in the temporary
// folder, in that order, under the lock of the file and before it is read;
// the outcome that asks the most of the caller (Unfinished, then Repaired,
// then Removed). Where no copy was left, it costs a look at each name.
LegacyRepair RepairFromLegacyCopy(FileOps& ops, const Target& target);
// The same where the caller has the names already; a place given as null
// is not looked at (nothing of ours is there).
LegacyRepair RepairFromLegacyCopy(FileOps& ops, const Target& target, const WorkingNames* beside,
                                  const WorkingNames* temp);

}  // namespace profile
