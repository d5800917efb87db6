// The system's file operations (FileOps.h, SystemFileOps): a file's bytes in
// and out, whole or not at all, and made durable before anything relies on them.
#pragma once

#include <windows.h>

namespace profile {

// The largest file read whole; a larger one is never saved.
constexpr ULONGLONG kLargestWholeFile = 64ull * 1024 * 1024;

}  // namespace profile
