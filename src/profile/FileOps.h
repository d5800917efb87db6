// The file operations a save and its recovery make, behind one small
// interface: the program uses the system's, and a test can put one in their
// place that records what each step made durable and cuts the run at any
// step (as a power cut would), to show that the next start makes the file
// whole from what is on the disk then.
//
// What each operation guarantees once it returns true is what the save
// relies on: a file's bytes are on the disk after CreateNew, WriteInPlace
// and Flush; a name (made, renamed, removed) is on the disk after
// FlushFolder of its folder. Windows also makes a rename durable by itself
// (write-through); Linux does not, so the save never relies on that.
#pragma once

#include <optional>
#include <string>

#include "FileBytes.h"

namespace profile {

// What a write in place did: the file could not be opened or locked (or,
// for WriteOverFile, the disk has no room), or it held
// other bytes than the ones the write was made for (another program wrote
// it since: nothing written); the new bytes are in; the write failed and
// the old bytes are back; or even that failed, and the file is torn.
enum class InPlace { NotWritten, Changed, Written, Undone, Torn };
enum class Existing { Keep, Replace };

class FileOps {
public:
    virtual ~FileOps() = default;
    // All the file's bytes, through the sharing the profile functions use;
    // nothing when it cannot be opened, is larger than `largest` or reads short.
    virtual std::optional<std::string> ReadUpTo(const std::string& path, unsigned long long largest) = 0;
    std::optional<std::string> Read(const std::string& path) { return ReadUpTo(path, kLargestWholeFile); }
    // A new file with the bytes, never over one that is there, flushed; a
    // file that cannot be written whole is removed again.
    virtual bool CreateNew(const std::string& path, const std::string& bytes) = 0;
    // Makes the file, which must hold exactly `expected` now, hold `wanted`,
    // all through one handle that keeps every other writer out meanwhile:
    // the file compared, only the bytes of RangeToWrite written (the same
    // file for every name it has, its attributes kept), its end set,
    // flushed and read back; a write that fails puts `expected` back.
    virtual InPlace WriteInPlace(const std::string& path, const std::string& expected, const std::string& wanted) = 0;
    // Flushes what other handles (the profile functions') wrote to the file.
    virtual bool Flush(const std::string& path) = 0;
    // Renames, write-through; over a file that is there only when asked.
    virtual bool Rename(const std::string& from, const std::string& to, Existing existing) = 0;
    // Removes a file (never a folder).
    virtual bool Delete(const std::string& path) = 0;
    // Makes the names in the folder durable.
    virtual bool FlushFolder(const std::string& folder) = 0;
};

// The system's file operations.
FileOps& SystemFileOps();

// A working file this save made: removed again unless kept.
class OwnFile {
public:
    OwnFile(FileOps& ops, std::string path) : ops_(ops), path_(std::move(path)) {}
    ~OwnFile() {
        if (!path_.empty()) ops_.Delete(path_);
    }
    OwnFile(const OwnFile&) = delete;
    OwnFile& operator=(const OwnFile&) = delete;
    const std::string& Path() const { return path_; }
    void Keep() { path_.clear(); }

private:
    FileOps& ops_;
    std::string path_;
};

}  // namespace profile
