// Temporary folders and whole-file reads and writes for the tests.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under the temporary folder, removed with all it holds.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }  // ends with '\'
    std::string operator/(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

void RemoveTree(const std::string& path);
// The names in a folder (ending with '\\'), "." and ".." left out, sorted;
// the names of folders end with '\\'.
std::vector<std::string> FolderEntries(const std::string& folder);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// A path in the system's code page for the wide functions, which take paths
// longer than MAX_PATH.
std::wstring Wide(const std::string& text);
// Whole-file reads and writes through the wide functions; no bytes when the
// file cannot be opened, false when it cannot be written.
std::optional<std::string> ReadFileWide(const std::string& path);
bool WriteFileWide(const std::string& path, const std::string& bytes);
std::string ReadFileBytes(const std::string& path);
bool FileExists(const std::string& path);
void MakeDirectory(const std::string& path);
void CopyFileOrFail(const std::string& from, const std::string& to);
// The folder this test program runs from, ending with '\'.
std::string ProgramFolder();
// Sets a file's last-write time to the given local date.
void SetLastWriteTime(const std::string& path, WORD year, WORD month, WORD day);

}  // namespace testing_support
