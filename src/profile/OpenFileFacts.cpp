#include "OpenFileFacts.h"

#include <winternl.h>

namespace profile {

std::string FinalPathOf(HANDLE object) {
    char final[MAX_PATH + 8];
    // The length without the terminator, or the size needed when the buffer is too small.
    const DWORD length = ::GetFinalPathNameByHandleA(object, final, sizeof final, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= sizeof final) return {};
    std::string name(final, length);
    if (name.starts_with("\\\\?\\UNC\\")) {
        name.replace(0, 8, "\\\\");
    } else if (name.starts_with("\\\\?\\")) {
        name.erase(0, 4);
    }
    return name.size() < MAX_PATH ? name : std::string();
}

DWORD LinkCountOf(HANDLE object) {
    FILE_STANDARD_INFO info{};
    return ::GetFileInformationByHandleEx(object, FileStandardInfo, &info, sizeof info) ? info.NumberOfLinks : 0;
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

}  // namespace profile
