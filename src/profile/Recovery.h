// The next start's part of a write in place that was ended: its journal
// (Journal.h), beside the file or in the temporary folder, is acted on only
// when it is whole (its checksum holds) and names this file. Then the file
// is told by its content alone: the new bytes already (the journal goes),
// the old bytes or any torn mix of old and new (the new bytes are written,
// checked for room, flushed and read back; a write that fails keeps the
// journal for the next start), or anything else, written since by the user
// or another program (the file is kept, the journal goes). A journal that
// is not whole was cut before the write in place began, and goes. Beside
// the file a journal that names another file goes too (the file was
// replaced since); in the temporary folder it is another file's and is left
// alone. A folder or a link under a journal's name is never touched.
#pragma once

#include <string>

#include "FileOps.h"

namespace profile {

// Called under the lock of the file, before it is read; where no journal
// was left, it costs a look at the file and one at each of the two places
// a journal may be.
void RecoverInterruptedSave(const std::string& path, FileOps& ops = SystemFileOps());

}  // namespace profile
