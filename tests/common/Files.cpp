/*
 * Gives tests a scratch folder that removes itself, along with helpers to list, read, write, copy
 * and date files. TempDir creates a unique folder and its destructor hands it to RemoveTree, which
 * empties it depth-first. Failures are reported in different ways: some helpers throw, while
 * others return an empty result or false. Paths come in as ANSI strings, and the helpers with Wide
 * in their name convert them before calling the Unicode file functions.
 */
#include "Files.h"

#include <algorithm>
#include <stdexcept>

#include "../../src/base/Handles.h"

namespace testing_support {

TempDir::TempDir() {
    char base[MAX_PATH + 1] = {};
    ::GetTempPathA(MAX_PATH, base);
    // Shared by the instances in this process, so two of them created within the same clock tick
    // still get different names.
    static LONG counter = 0;
    for (;;) {
        char name[64];
        wsprintfA(name, "kestrum-%lu-%ld-%lu\\", ::GetCurrentProcessId(), ::InterlockedIncrement(&counter),
                  ::GetTickCount());
        // The name ends in a backslash, so a file name can be appended to path_ directly.
        path_ = std::string(base) + name;
        if (::CreateDirectoryA(path_.c_str(), nullptr)) return;
        // An existing folder is not taken over: the loop goes round with a new counter value.
        // Other errors would recur, so they end it.
        if (::GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create " + path_);
    }
}

TempDir::~TempDir() { RemoveTree(path_); }

void RemoveTree(const std::string& path) {
    std::string folder = path;
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    WIN32_FIND_DATAA found;
    // This search must be closed before the folder is removed below, because an open search handle
    // keeps the folder in use.
    const HANDLE find = ::FindFirstFileA((folder + "*").c_str(), &found);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = found.cFileName;
            // Following these two entries would lead the recursion back into this folder or up
            // into its parent.
            if (name == "." || name == "..") continue;
            // The attributes are cleared before deletion because DeleteFileA refuses a read-only
            // file.
            const std::string full = folder + name;
            ::SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                // The call empties the subfolder and removes it too; RemoveDirectoryA works on an
                // empty folder only.
                RemoveTree(full);
            } else {
                ::DeleteFileA(full.c_str());
            }
        } while (::FindNextFileA(find, &found));
        ::FindClose(find);
    }
    ::RemoveDirectoryA(folder.c_str());
}

std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    // The pattern is appended without adding a separator, so the folder has to be passed with its
    // trailing backslash.
    const base::FindHandle find(::FindFirstFileA((folder + "*").c_str(), &found));
    if (!find) return names;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        // A subfolder is listed with a trailing backslash, which tells it apart from a file.
        names.push_back(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? name + "\\" : name);
    } while (::FindNextFileA(find.get(), &found));
    // The order of a search depends on the file system; sorting makes the result comparable with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    // The length -1 makes the count include the terminator, which is dropped next. A failed
    // conversion returns 0 and gives an empty string.
    wide.resize(::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size())));
    if (!wide.empty()) wide.pop_back();
    return wide;
}

// No value means the file could not be opened, while an empty file gives an empty string. Opening
// fails while another handle has the file open for writing, since only reading is shared.
std::optional<std::string> ReadFileWide(const std::string& path) {
    const base::FileHandle file(
        ::CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return std::nullopt;
    std::string bytes;
    char chunk[16384];
    DWORD read = 0;
    while (::ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) bytes.append(chunk, read);
    return bytes;
}

bool WriteFileWide(const std::string& path, const std::string& bytes) {
    const base::FileHandle file(
        ::CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    // Short-circuiting skips the write when the file did not open, and the count check turns a
    // partial write into false.
    return file && ::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    const HANDLE file =
        ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + path);
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

std::string ReadFileBytes(const std::string& path) {
    // Sharing for writing lets a test read a file that a program still holds open for writing.
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes(::GetFileSize(file, nullptr), '\0');
    DWORD read = 0;
    ::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    ::CloseHandle(file);
    // Cuts the buffer from the reported size to the bytes that were read.
    bytes.resize(read);
    return bytes;
}

// True for a folder as well as for a file.
bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A folder that is already there is accepted, but the parent must exist.
void MakeDirectory(const std::string& path) {
    if (!::CreateDirectoryA(path.c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS)
        throw std::runtime_error("cannot create " + path);
}

void CopyFileOrFail(const std::string& from, const std::string& to) {
    if (!::CopyFileA(from.c_str(), to.c_str(), FALSE)) throw std::runtime_error("cannot copy " + from + " to " + to);
}

std::string ProgramFolder() {
    char path[MAX_PATH + 1] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder = path;
    // Keeps the trailing backslash. Without any backslash, npos + 1 wraps to 0 and the result is
    // empty.
    return folder.substr(0, folder.find_last_of('\\') + 1);
}

void SetLastWriteTime(const std::string& path, WORD year, WORD month, WORD day) {
    SYSTEMTIME local{};
    local.wYear = year;
    local.wMonth = month;
    local.wDay = day;
    // At noon, an hour's daylight-saving shift in the conversion cannot move the time to another
    // day.
    local.wHour = 12;
    FILETIME localTime, utc;
    ::SystemTimeToFileTime(&local, &localTime);
    ::LocalFileTimeToFileTime(&localTime, &utc);
    const HANDLE file = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    ::SetFileTime(file, nullptr, nullptr, &utc);
    ::CloseHandle(file);
}

}  // namespace testing_support
