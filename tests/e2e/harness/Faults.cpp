/*
 * Makes writes to a path fail while a test runs, and checks by trying them. Immutable sets a flag
 * through a Unix command and polls the write probes until they fail; LockedFile depends on a share
 * mode of zero; PutFolderInPlace occupies the path with a directory. The two guards undo their
 * work in their destructors, while the folder stays.
 */
#include "Faults.h"

#include <gtest/gtest.h>

#include "../../common/Files.h"
#include "../../common/UnixSide.h"
#include "Process.h"

namespace e2e {

namespace {

bool Writable(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so it is ruled out before
    // that bit is tested.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderWritable(path)
                                                                                             : FileWritable(path);
}

}  // namespace

bool FileWritable(const std::string& path) {
    // OPEN_EXISTING neither creates nor truncates, so the probe leaves the content alone.
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
}

bool FolderWritable(const std::string& folder) {
    std::string probe = folder;
    // The folder must not be empty, since back() needs a character. "C:\t" and "C:\t\" lead to the
    // same probe path.
    if (probe.back() != '\\') probe += '\\';
    probe += "write-probe-" + std::to_string(::GetTickCount()) + ".tmp";
    // Closing the handle deletes the probe file, so a successful check leaves nothing behind.
    const HANDLE file = ::CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
}

Immutable::Immutable(const std::string& windowsPath) : path_(windowsPath), unixPath_(UnixPathOf(windowsPath)) {
    if (unixPath_.empty()) {
        whyNot_ = "no Unix side to make " + path_ + " immutable with (not under Wine)";
        return;
    }
    if (::GetFileAttributesA("Z:\\usr\\bin\\chattr") == INVALID_FILE_ATTRIBUTES) {
        whyNot_ = "/usr/bin/chattr is missing (Debian package e2fsprogs; scripts/setup.sh installs it)";
        ADD_FAILURE() << whyNot_;
        return;
    }
    if (!StartUnixCommand("/usr/bin/chattr +i \"" + unixPath_ + "\"")) {
        whyNot_ = "/usr/bin/chattr could not be started: error " + std::to_string(::GetLastError());
        ADD_FAILURE() << whyNot_;
        return;
    }
    // A started command says nothing about its result, so only a write that really fails counts as
    // engaged.
    engaged_ = e2e::WaitUntil([&] { return !Writable(path_); }, 5s);
    if (!engaged_)
        whyNot_ = "chattr +i did not stop writes to " + unixPath_ +
                  " (it takes root, or CAP_LINUX_IMMUTABLE, and a file system that keeps the flag)";
}

// Clears the flag even when engaged_ is false, because chattr may have taken effect after the
// constructor stopped polling.
Immutable::~Immutable() {
    if (unixPath_.empty()) return;
    StartUnixCommand("/usr/bin/chattr -i \"" + unixPath_ + "\"");
    // Without this wait, code that next writes or deletes the path could still meet the flag.
    if (engaged_) e2e::WaitUntil([&] { return Writable(path_); }, 5s);
}

LockedFile::LockedFile(const std::string& path, const std::optional<std::string>& content) {
    // Share mode 0 makes other opens for reading or writing fail until the handle closes.
    // CREATE_ALWAYS empties an existing file first.
    handle_ = content ? ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr)
                      : ::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ != INVALID_HANDLE_VALUE && content) {
        DWORD written = 0;
        ::WriteFile(handle_, content->data(), static_cast<DWORD>(content->size()), &written, nullptr);
    }
}

LockedFile::~LockedFile() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
}

// Rewinds before reading, because the constructor's write leaves the file pointer at the end.
// Returns at most the first 4096 bytes.
std::string LockedFile::Content() const {
    std::string bytes(4096, '\0');
    DWORD read = 0;
    ::SetFilePointer(handle_, 0, nullptr, FILE_BEGIN);
    ::ReadFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    bytes.resize(read);
    return bytes;
}

void PutFolderInPlace(const std::string& path, const std::string& inside) {
    testing_support::MakeDirectory(path);
    if (!inside.empty()) testing_support::WriteFileBytes(path + "\\inside.txt", inside);
}

}  // namespace e2e
