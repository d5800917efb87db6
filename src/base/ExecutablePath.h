// The running executable's own path. The system cuts it to fit the buffer
// it is given, and the program's settings file lives beside it: a cut path
// would name another folder.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace base {

// The whole path, however long: asked again with a larger buffer when the
// first one of MAX_PATH characters was filled.
std::string ExecutableFullPath();
// The same path as the system spells it in Unicode, whatever its code page
// can spell; empty when it cannot be had.
std::vector<wchar_t> ExecutableFullPathWide();

// Whether the path fits the MAX_PATH buffer of the system's ANSI functions.
inline bool FitsPathBuffer(const std::string& path) { return path.size() < MAX_PATH; }

}  // namespace base
