// Writes that really fail, which under Wine takes more than a read-only
// attribute (root writes over a file of mode 0444): a file or folder made
// immutable on the Unix side, a file another process holds open without
// sharing, a folder in the file's place.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "../../common/UnixSide.h"

namespace e2e {

using testing_support::UnixPathOf;
using testing_support::StartUnixCommand;

// Makes a file or folder immutable (chattr +i) through the Unix side while
// it lives, so that even root cannot write it; undone when it goes.
// Engaged() tells whether the write really fails now, and WhyNot() why it
// does not where this machine cannot make it so (no Unix side, a user
// without the right). A missing chattr is no such reason: it is a failure
// of the test that asked, naming the tool.
class Immutable {
public:
    explicit Immutable(const std::string& windowsPath);
    ~Immutable();
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool Engaged() const { return engaged_; }
    const std::string& WhyNot() const { return whyNot_; }

private:
    std::string path_;
    std::string unixPath_;
    bool engaged_ = false;
    std::string whyNot_;
};

// A file held open by this process without sharing while the guard lives:
// with `content`, the file is made anew holding it (read and write);
// without, an existing file is opened for reading. Locked() tells whether
// the file could be opened.
class LockedFile {
public:
    explicit LockedFile(const std::string& path, const std::optional<std::string>& content = std::nullopt);
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    bool Locked() const { return handle_ != INVALID_HANDLE_VALUE; }
    // What the file holds now, read through the held handle.
    std::string Content() const;

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

// Puts a folder where the file would be, with a file "inside.txt" holding
// `inside` in it when that is not empty.
void PutFolderInPlace(const std::string& path, const std::string& inside = {});

// Whether this process may write the file now, or create a file in the folder.
bool FileWritable(const std::string& path);
bool FolderWritable(const std::string& folder);

}  // namespace e2e
