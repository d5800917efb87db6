#include "FileBytes.h"

#include <optional>
#include <string>

#include "FileOps.h"

#include "../base/Handles.h"

namespace profile {

namespace {

// The sharing the profile functions open a file with, so a file that
// another program holds open for writing can be read and written too.
constexpr DWORD kProfileSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The file that is there, opened with the profile functions' sharing.
base::FileHandle OpenShared(const std::string& path, DWORD access) {
    return base::FileHandle(
        ::CreateFileA(path.c_str(), access, kProfileSharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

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


std::optional<std::string> ReadBytes(const std::string& path) {
    const base::FileHandle file = OpenShared(path, GENERIC_READ);
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.get(), &size) || static_cast<ULONGLONG>(size.QuadPart) > kLargestWholeFile)
        return std::nullopt;
    return ReadExactly(file.get(), static_cast<ULONGLONG>(size.QuadPart));
}

InPlace WriteBytesInPlace(const std::string& path, const std::string& bytes) {
    const base::FileHandle file = OpenShared(path, GENERIC_READ | GENERIC_WRITE);
    if (!file) return InPlace::NotOpened;
    DWORD written = 0;
    if (!::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size() || !::SetEndOfFile(file.get()) || !::FlushFileBuffers(file.get()) ||
        ::SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN) != 0)
        return InPlace::Failed;
    const std::optional<std::string> back = ReadExactly(file.get(), bytes.size());
    return back && *back == bytes ? InPlace::Written : InPlace::Failed;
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
    const base::FileHandle file = OpenShared(path, GENERIC_WRITE);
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
    std::optional<std::string> Read(const std::string& path) override { return ReadBytes(path); }
    bool CreateNew(const std::string& path, const std::string& bytes) override { return CreateWithBytes(path, bytes); }
    InPlace WriteInPlace(const std::string& path, const std::string& bytes) override {
        return WriteBytesInPlace(path, bytes);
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
