// A file's bytes in and out, whole or not at all, and made durable before
// anything relies on them: a read that gives fewer bytes than the open file
// has fails, a write is flushed to the disk before it counts, and a rename
// is asked to reach the disk before it returns.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace profile {

// The largest file read whole; a larger one is never saved.
constexpr ULONGLONG kLargestWholeFile = 64ull * 1024 * 1024;

// All the file's bytes, through the sharing the profile functions use (so a
// file another program holds open for writing can be read); nothing when
// it cannot be opened, is larger than kLargestWholeFile or reads short.
std::optional<std::string> ReadBytes(const std::string& path);

enum class InPlace { NotOpened, Written, Failed };

// Writes the bytes over the file's own content (the same file for every
// name it has, its attributes and permissions kept), flushes them to the
// disk and reads them back.
InPlace WriteBytesInPlace(const std::string& path, const std::string& bytes);

// A new file with the bytes, never over one that is there; flushed.
bool CreateWithBytes(const std::string& path, const std::string& bytes);

// Flushes what was written to the file through other handles (the profile
// functions') to the disk, and sets its last write time when one is given.
bool Flush(const std::string& path, const FILETIME* lastWrite = nullptr);

// Renames, asking the system to finish it on the disk before it returns.
bool DurableRename(const std::string& from, const std::string& to, bool replace);

}  // namespace profile

namespace profile {

// A working file this save made: it goes again unless kept.
class OwnFile {
public:
    explicit OwnFile(std::string path = {}) : path_(std::move(path)) {}
    ~OwnFile() {
        if (!path_.empty()) ::DeleteFileA(path_.c_str());
    }
    OwnFile(const OwnFile&) = delete;
    OwnFile& operator=(const OwnFile&) = delete;
    const std::string& Path() const { return path_; }
    void Keep() { path_.clear(); }

private:
    std::string path_;
};

}  // namespace profile
