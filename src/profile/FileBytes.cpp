#include "FileBytes.h"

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

}  // namespace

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
    const base::FileHandle made(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return made && ::WriteFile(made.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size() && ::FlushFileBuffers(made.get());
}

bool Flush(const std::string& path, const FILETIME* lastWrite) {
    const base::FileHandle file = OpenShared(path, GENERIC_WRITE);
    return file && (!lastWrite || ::SetFileTime(file.get(), nullptr, nullptr, lastWrite)) &&
           ::FlushFileBuffers(file.get());
}

bool DurableRename(const std::string& from, const std::string& to, bool replace) {
    return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0));
}

}  // namespace profile
