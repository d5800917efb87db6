#include "Faults.h"

#include "../../common/Files.h"
#include "Process.h"

namespace e2e {

namespace {

// A function looked up at run time; the detour through void (*)() is how a
// FARPROC becomes a pointer of another type without a warning.
template <typename Function>
Function Lookup(const char* module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA(module), name)));
}

}  // namespace

std::string UnixPathOf(const std::string& windowsPath) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    const auto unixName = Lookup<UnixName>("kernel32", "wine_get_unix_file_name");
    if (!unixName) return {};
    std::wstring wide(windowsPath.size() + 1, L'\0');
    wide.resize(::MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(), static_cast<int>(wide.size())));
    char* name = unixName(wide.c_str());
    if (!name) return {};
    std::string result = name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

namespace {

// Wine starts a Unix program for a command line that names one, but hands
// back no process to wait for: the caller waits for its effect instead.
bool StartUnixCommand(const std::string& commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::string line = commandLine;
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &info))
        return false;
    if (info.hThread) ::CloseHandle(info.hThread);
    if (info.hProcess) ::CloseHandle(info.hProcess);
    return true;
}

bool Writable(const std::string& path) {
    const DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FolderWritable(path)
                                                                                             : FileWritable(path);
}

}  // namespace

bool FileWritable(const std::string& path) {
    const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
}

bool FolderWritable(const std::string& folder) {
    std::string probe = folder;
    if (probe.back() != '\\') probe += '\\';
    probe += "write-probe-" + std::to_string(::GetTickCount()) + ".tmp";
    const HANDLE file = ::CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(file);
    return true;
}

Immutable::Immutable(const std::string& windowsPath) : path_(windowsPath), unixPath_(UnixPathOf(windowsPath)) {
    if (unixPath_.empty() || ::GetFileAttributesA("Z:\\usr\\bin\\chattr") == INVALID_FILE_ATTRIBUTES) return;
    if (!StartUnixCommand("/usr/bin/chattr +i \"" + unixPath_ + "\"")) return;
    engaged_ = e2e::WaitUntil([&] { return !Writable(path_); }, 5s);
}

Immutable::~Immutable() {
    if (unixPath_.empty()) return;
    StartUnixCommand("/usr/bin/chattr -i \"" + unixPath_ + "\"");
    if (engaged_) e2e::WaitUntil([&] { return Writable(path_); }, 5s);
}

LockedFile::LockedFile(const std::string& path, const std::optional<std::string>& content) {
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
