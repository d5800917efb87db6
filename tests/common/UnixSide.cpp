#include "UnixSide.h"

#include <windows.h>

namespace testing_support {

std::string UnixPathOf(const std::string& windowsPath) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    // The detour through void (*)() turns a FARPROC into another function
    // pointer type without a warning.
    const auto unixName = reinterpret_cast<UnixName>(
        reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA("kernel32"), "wine_get_unix_file_name")));
    if (!unixName) return {};
    std::wstring wide(windowsPath.size() + 1, L'\0');
    // The length -1 makes the count include the closing null, for which the buffer has its extra
    // character; a failed conversion gives 0 and leaves the string empty.
    wide.resize(::MultiByteToWideChar(CP_ACP, 0, windowsPath.c_str(), -1, wide.data(), static_cast<int>(wide.size())));
    char* name = unixName(wide.c_str());
    if (!name) return {};
    std::string result = name;
    ::HeapFree(::GetProcessHeap(), 0, name);
    return result;
}

bool StartUnixCommand(const std::string& commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    std::string line = commandLine;
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                          &info))
        return false;
    // Wine starts a Unix program without a process or thread object and
    // leaves whatever its own stack held in the handles and ids: closing them
    // closes some other handle of this process (the folder of named objects,
    // once, and every mutex made after it failed). So nothing is closed here.
    return true;
}

}  // namespace testing_support
