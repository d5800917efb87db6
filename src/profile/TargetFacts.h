// What the file a save writes is, told by the open file itself: the path
// given may be a symbolic link, another spelling or a name the system
// answers wrongly for, so nothing is taken from the path but the file it
// opens.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "OpenFileFacts.h"

namespace profile {

struct Target {
    bool exists = false;     // something has that name
    bool opened = false;     // and it could be asked what it is
    bool plainFile = false;  // a file, not a folder
    bool readOnly = false;
    bool fits = true;        // the file itself and the working names beside it fit the path buffer
    bool sameFile = false;   // `file` was opened again and is the same file (same index)
    DWORD attributes = 0;    // of the file, not of a link to it
    DWORD links = 0;         // names the file has; 0 when unknown
    ULONGLONG size = 0;
    std::optional<ULONGLONG> index;  // on its volume
    // The file's own path (links followed) when the system's answer names
    // the same file again; the path as given otherwise.
    std::string file;
};

// The facts of what `path` names now. A path that does not fit the path
// buffer with the working names beside it, or whose file's own path does
// not, has `fits` false and nothing else asked.
Target InspectTarget(const std::string& path);

// What names the file at `path` for a journal: its volume's serial number
// and its index; nothing when the system cannot tell.
std::optional<FileIdentity> IdentityOfFile(const std::string& path);

// Whether `path` is a plain file with one name that no link leads to from
// elsewhere: its own path is the folder's and its name.
bool IsPlainFileOfItsOwn(const std::string& path);

}  // namespace profile
