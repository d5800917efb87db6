// The system's file operations (FileOps.h): a file's bytes in and out, whole
// or not at all, and made durable before anything relies on them.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "FileOps.h"

namespace profile {

// The largest file read whole; a larger one is never saved.
constexpr ULONGLONG kLargestWholeFile = 64ull * 1024 * 1024;

std::optional<std::string> ReadBytes(const std::string& path);
InPlace WriteBytesInPlace(const std::string& path, const std::string& bytes);
bool CreateWithBytes(const std::string& path, const std::string& bytes);
bool FlushFile(const std::string& path);
bool DurableRename(const std::string& from, const std::string& to, Existing existing);
bool DeleteOwnFile(const std::string& path);
// FlushFileBuffers on the folder: Windows writes the folder's names out;
// Wine runs fsync(2) on the folder (a handle opened for writing is needed
// on both).
bool FlushFolderNames(const std::string& folder);

}  // namespace profile
