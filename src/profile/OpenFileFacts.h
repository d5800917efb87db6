// What the system tells of an open file or folder: the file its name leads
// to once every symbolic link on the way, and every other spelling (a drive
// letter, a link to a folder), is resolved; how many names it has; and its
// index on its volume.
//
// GetFileInformationByHandle would give the last two at once, but it also
// asks the volume for its serial number, which under Wine is a round trip
// to the mount manager of a millisecond or so: at start-up that was most of
// what finding and locking the settings file cost. These ask only the file.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "../base/Handles.h"

namespace profile {

// The file or folder at `path`, opened only to be asked what it is: no
// access that another program's sharing could refuse, links followed.
base::FileHandle OpenForFacts(const std::string& path);

// The final path of an open file or folder, without the "\\?\" the system
// puts in front; empty when the system cannot tell it or it does not fit
// the path buffer of the system's ANSI functions whole.
std::string FinalPathOf(HANDLE object);

// The file's index on its volume, the same number GetFileInformationByHandle
// gives as nFileIndexHigh and nFileIndexLow; nothing when the system cannot tell.
std::optional<ULONGLONG> FileIndexOf(HANDLE object);

// The serial number of the volume that holds it (a round trip to the mount
// manager under Wine: asked only where a journal needs it).
std::optional<DWORD> VolumeSerialOf(HANDLE object);

// What names a file whatever path leads to it: its volume's serial number
// and its index there. Both stay when a folder is renamed or the volume
// comes back under another drive letter.
struct FileIdentity {
    DWORD volumeSerial = 0;
    ULONGLONG index = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};
std::optional<FileIdentity> IdentityOf(HANDLE object);

}  // namespace profile
