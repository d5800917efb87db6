// The file a path names once every symbolic link on the way, and every
// other spelling (a drive letter, a link to a folder), is resolved.
#pragma once

#include <windows.h>

#include <string>

namespace profile {

// The final path of an open file or folder, without the "\\?\" the system
// puts in front; empty when the system cannot tell it or it does not fit
// the path buffer of the system's ANSI functions whole.
std::string FinalPathOf(HANDLE object);

}  // namespace profile
