#include "FileBytes.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "ByteRange.h"

#include "FileOps.h"

#include "../base/Handles.h"

namespace profile {

base::FileHandle OpenWithProfileSharing(const std::string& path, DWORD access) {
    return base::FileHandle(::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

namespace {

// Exactly `size` bytes from the file's position, or nothing.
std::optional<std::string> ReadExactly(HANDLE file, ULONGLONG size) {
    std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
    DWORD read = 0;
    std::size_t total = 0;
    while (total < bytes.size() &&
           ::ReadFile(file, bytes.data() + total, static_cast<DWORD>(bytes.size() - total), &read, nullptr) &&
           read > 0)
        total += read;
    // One byte more than the file had asked for: a file that grew meanwhile is no whole read either.
    if (total != size) return std::nullopt;
    bytes.resize(total);
    return bytes;
}


std::optional<std::string> ReadBytes(const std::string& path, ULONGLONG largest) {
    const base::FileHandle file = OpenWithProfileSharing(path, GENERIC_READ);
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.get(), &size) || static_cast<ULONGLONG>(size.QuadPart) > largest)
        return std::nullopt;
    return ReadExactly(file.get(), static_cast<ULONGLONG>(size.QuadPart));
}

bool SeekTo(HANDLE file, std::size_t offset) {
    LARGE_INTEGER to{};
    to.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(file, to, nullptr, FILE_BEGIN);
}

// Whether the open file holds exactly these bytes, read back in pieces
// (a whole second copy of a large file is not needed to compare it).
bool HoldsExactly(HANDLE file, std::string_view bytes) {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(file, &size) || static_cast<ULONGLONG>(size.QuadPart) != bytes.size() || !SeekTo(file, 0))
        return false;
    std::string piece(std::min<std::size_t>(bytes.size(), 1 << 20), '\0');
    for (std::size_t at = 0; at < bytes.size();) {
        DWORD read = 0;
        const DWORD wanted = static_cast<DWORD>(std::min(piece.size(), bytes.size() - at));
        if (!::ReadFile(file, piece.data(), wanted, &read, nullptr) || read == 0 ||
            bytes.substr(at, read) != std::string_view(piece.data(), read))
            return false;
        at += read;
    }
    return true;
}

// `piece` written at `at`, the file's end set at `size`, flushed.
bool PutPiece(HANDLE file, std::size_t at, std::string_view piece, std::size_t size) {
    DWORD written = 0;
    return SeekTo(file, at) &&
           (piece.empty() || (::WriteFile(file, piece.data(), static_cast<DWORD>(piece.size()), &written, nullptr) &&
                              written == piece.size())) &&
           SeekTo(file, size) && ::SetEndOfFile(file) && ::FlushFileBuffers(file);
}

// The whole file locked for the handle: on Windows every other handle's
// read or write of it fails meanwhile, so no other program's write can come
// between the compare and the write, or the write and the read-back.
class WholeFileLock {
public:
    explicit WholeFileLock(HANDLE file) : file_(file) {
        held_ = ::LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                             &whole_);
    }
    ~WholeFileLock() {
        if (held_) ::UnlockFileEx(file_, 0, MAXDWORD, MAXDWORD, &whole_);
    }
    WholeFileLock(const WholeFileLock&) = delete;
    WholeFileLock& operator=(const WholeFileLock&) = delete;
    bool Held() const { return held_; }

private:
    HANDLE file_;
    OVERLAPPED whole_{};
    bool held_ = false;
};

InPlace WriteBytesInPlace(const std::string& path, const std::string& expected, const std::string& wanted) {
    const base::FileHandle file = OpenWithProfileSharing(path, GENERIC_READ | GENERIC_WRITE);
    if (!file) return InPlace::NotWritten;
    const WholeFileLock lock(file.get());
    // Another program holds a lock on it: as good as not opened.
    if (!lock.Held()) return InPlace::NotWritten;
    if (!HoldsExactly(file.get(), expected)) return InPlace::Changed;
    const ByteRange range = RangeToWrite(expected, wanted);
    const std::string_view was(expected), now(wanted);
    if (PutPiece(file.get(), range.at, now.substr(range.at, range.newEnd - range.at), wanted.size()) &&
        HoldsExactly(file.get(), wanted))
        return InPlace::Written;
    if (PutPiece(file.get(), range.at, was.substr(range.at, range.oldEnd - range.at), expected.size()) &&
        HoldsExactly(file.get(), expected))
        return InPlace::Undone;
    return InPlace::Torn;
}

bool CreateWithBytes(const std::string& path, const std::string& bytes) {
    bool whole = false;
    {
        const base::FileHandle made(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!made) return false;
        DWORD written = 0;
        whole = ::WriteFile(made.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                written == bytes.size() && ::FlushFileBuffers(made.get());
    }
    // A file made here that did not get its bytes goes again at once.
    if (!whole) ::DeleteFileA(path.c_str());
    return whole;
}

bool FlushFile(const std::string& path) {
    const base::FileHandle file = OpenWithProfileSharing(path, GENERIC_WRITE);
    return file && ::FlushFileBuffers(file.get());
}

bool DurableRename(const std::string& from, const std::string& to, Existing existing) {
    return ::MoveFileExA(from.c_str(), to.c_str(),
                         MOVEFILE_WRITE_THROUGH | (existing == Existing::Replace ? MOVEFILE_REPLACE_EXISTING : 0));
}

bool DeleteOwnFile(const std::string& path) { return ::DeleteFileA(path.c_str()); }

// FlushFileBuffers on the folder: Windows writes the folder's names out;
// Wine runs fsync(2) on the folder (a handle opened for writing is needed
// on both).
bool FlushFolderNames(const std::string& folder) {
    const base::FileHandle opened(::CreateFileA(folder.c_str(), GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return opened && ::FlushFileBuffers(opened.get());
}


class SystemOps final : public FileOps {
public:
    std::optional<std::string> ReadUpTo(const std::string& path, unsigned long long largest) override {
        return ReadBytes(path, largest);
    }
    bool CreateNew(const std::string& path, const std::string& bytes) override { return CreateWithBytes(path, bytes); }
    InPlace WriteInPlace(const std::string& path, const std::string& expected, const std::string& wanted) override {
        return WriteBytesInPlace(path, expected, wanted);
    }
    bool Flush(const std::string& path) override { return FlushFile(path); }
    bool Rename(const std::string& from, const std::string& to, Existing existing) override {
        return DurableRename(from, to, existing);
    }
    bool Delete(const std::string& path) override { return DeleteOwnFile(path); }
    bool FlushFolder(const std::string& folder) override { return FlushFolderNames(folder); }
};

}  // namespace

FileOps& SystemFileOps() {
    static SystemOps ops;
    return ops;
}

}  // namespace profile
