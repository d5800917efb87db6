// The folder and file-name parts of a path, as the system's ANSI code page
// reads it. Pure functions: no windows, no files.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace base {

// The folder part of a path: everything up to and including its last '\' or
// ':'. In a double-byte code page a trail byte never counts as a separator.
std::string DirectoryOf(std::string_view path, UINT codePage);

// The folder part as a name the file functions open: "." for a path that
// has none (a bare file name, in the current folder).
std::string FolderToOpen(std::string_view path, UINT codePage);

// The file-name part of a path: what follows the folder part.
std::string FileNameOf(std::string_view path, UINT codePage);

// Whether two paths in the system's ANSI code page name one file as the
// file system compares names: ordinally, without letter case (never by a
// language's sorting rules).
bool SameNameOrdinal(std::string_view a, std::string_view b);

}  // namespace base
