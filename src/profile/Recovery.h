// The next start's part of a save that was ended. A journal of a write in
// place (Journal.h), beside the file or in the temporary folder, is acted
// on when it is whole (its checksum holds) and names this file by volume
// serial and index (beside the file it lies there too); the path that leads
// to the file now plays no part. Then the file is told by its content:
//   - the new bytes already: the journal goes;
//   - what a cut write of ours leaves (the old bytes, a torn mix of old and
//     new, zeros where a page did not reach the disk, anything past the
//     shorter length), or bytes the save itself would refuse: the new bytes
//     are written (checked for room, through one locked handle, flushed,
//     read back), then the journal goes; a write that fails keeps it;
//   - a text the save would take that no cut write leaves: someone's later
//     write, kept, and the journal goes.
// A journal whose new bytes the save would refuse is never installed (its
// old bytes go back over a cut write instead). A journal that is not whole
// was cut before the write in place began, and goes. Beside the file a
// journal that names another file goes too (the file was replaced since);
// in the temporary folder it is another volume's file's, and is left alone.
// A copy a save left (".kstnew") goes, beside the file and in the temporary
// folder. A folder or a link under one of these names is never touched.
#pragma once

#include <string>

#include "FileOps.h"

namespace profile {

enum class Recovered {
    Whole,       // nothing was left undone, or it is finished now
    Unfinished,  // a journal (or an older release's copy) is kept: the file could not be made whole now
};

// Called under the lock of the file, before it is read and before it is
// saved; where nothing was left, it costs a look at the file and at each of
// the places a working file may be.
Recovered RecoverInterruptedSave(const std::string& path, FileOps& ops = SystemFileOps());

}  // namespace profile
