#include "OpenFileFacts.h"

#include <winternl.h>

#include <string_view>

namespace profile {

base::FileHandle OpenForFacts(const std::string& path) {
    return base::FileHandle(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

std::string FinalPathOf(HANDLE object) {
    char final[MAX_PATH + 8];
    // The length without the terminator, or the size needed when the buffer is too small.
    const DWORD length = ::GetFinalPathNameByHandleA(object, final, sizeof final, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= sizeof final) return {};
    // "\\?\UNC\server\share\..." is "\\server\share\...", "\\?\C:\..." is "C:\...":
    // the name starts where its own part does, taken from the buffer in place.
    const std::string_view name(final, length);
    DWORD start = 0;
    if (name.starts_with("\\\\?\\UNC\\")) {
        start = 6;
        final[start] = '\\';
    } else if (name.starts_with("\\\\?\\")) {
        start = 4;
    }
    return length - start < MAX_PATH ? std::string(final + start, length - start) : std::string();
}

std::optional<ULONGLONG> FileIndexOf(HANDLE object) {
    // The index alone has no documented function of kernel32's; ntdll's,
    // which every process has loaded, is looked up.
    using QueryInformationFile = NTSTATUS(NTAPI*)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FILE_INFORMATION_CLASS);
    const auto query = reinterpret_cast<QueryInformationFile>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "NtQueryInformationFile")));
    IO_STATUS_BLOCK status{};
    FILE_INTERNAL_INFORMATION info{};
    if (!query || query(object, &status, &info, sizeof info, FileInternalInformation) < 0) return std::nullopt;
    return static_cast<ULONGLONG>(info.IndexNumber.QuadPart);
}

std::optional<DWORD> VolumeSerialOf(HANDLE object) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(object, &info)) return std::nullopt;
    return info.dwVolumeSerialNumber;
}

std::optional<FileIdentity> IdentityOf(HANDLE object) {
    const std::optional<ULONGLONG> index = FileIndexOf(object);
    const std::optional<DWORD> serial = index ? VolumeSerialOf(object) : std::nullopt;
    if (!serial) return std::nullopt;
    return FileIdentity{*serial, *index};
}

}  // namespace profile
