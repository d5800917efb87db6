// The next start's part of a save that was ended while it wrote over the
// file in place: the checked copy that write relied on is put in the file's
// place, and only when that is sound. The copy must be a plain file of its
// own (no folder, no link, one name) that reads as a profile with the
// section the save wrote, and the file must still be the one that write was
// making: its last write time no earlier than 2 s before the copy's stamp
// (file systems that keep times in 2-second steps) and no later than 30 s
// after it. A copy that passes the check but whose file changed since, or
// was never touched, is removed and the file kept; anything else under the
// copy's name is left exactly as it is.
#pragma once

#include <string>

namespace profile {

// Called under the lock of the file, before it is read; where no copy was
// left, it costs a look at the file and one at each of the two places a
// copy may be (beside the file, the temporary folder).
void RecoverInterruptedSave(const std::string& path, const char* section);

}  // namespace profile
