// The system's file operations (FileOps.h, SystemFileOps): a file's bytes in
// and out, whole or not at all, and made durable before anything relies on them.
#pragma once

#include <windows.h>

#include <string>

#include "../base/Handles.h"

namespace profile {

// The file that is there, opened with the sharing the profile functions
// use, so that a file another program holds open for writing can be read
// and written too.
base::FileHandle OpenWithProfileSharing(const std::string& path, DWORD access);

// The largest file read whole; a larger one is never saved.
constexpr ULONGLONG kLargestWholeFile = 64ull * 1024 * 1024;

}  // namespace profile
