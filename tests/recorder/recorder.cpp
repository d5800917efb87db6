// A stand-in for a bot: writes down how it was started, then exits.
//
// One line per start is appended to the file named by KESTRUM_RECORDER_LOG
// (or recorder.log beside the program): its own path, the raw command line,
// the arguments as the C runtime splits them, the current directory, the
// start-up flags and show value, the priority class, the moment the process
// was created, and what kind of process it is: 32 or 64 bits, and whether it
// is a 32-bit process on 64-bit Windows (WOW64). The same source builds the
// 32-bit and the 64-bit copy. KESTRUM_RECORDER_LINGER_MS keeps it running a
// while.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::string Narrow(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string result(size > 0 ? size - 1 : 0, '\0');
    if (size > 1) ::WideCharToMultiByte(CP_ACP, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

std::string Hex(unsigned long long value) {
    char text[32];
    wsprintfA(text, "0x%08lX%08lX", static_cast<unsigned long>(value >> 32), static_cast<unsigned long>(value));
    return text;
}

std::string Environment(const char* name) {
    char value[MAX_PATH * 2] = {};
    const DWORD length = ::GetEnvironmentVariableA(name, value, sizeof value);
    return length > 0 && length < sizeof value ? std::string(value, length) : std::string();
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    char self[MAX_PATH + 1] = {};
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    char folder[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryA(MAX_PATH, folder);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoA(&startup);
    FILETIME created{}, exited{}, kernel{}, user{};
    ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);

    std::string line = "exe=" + std::string(self) + "\tcmd=" + ::GetCommandLineA();
    int argc = 0;
    if (wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc)) {
        line += "\targc=" + std::to_string(argc);
        for (int i = 0; i < argc; ++i) line += "\targ" + std::to_string(i) + "=" + Narrow(argv[i]);
        ::LocalFree(argv);
    }
    line += "\tcwd=" + std::string(folder);
    line += "\tflags=" + Hex(startup.dwFlags) + "\tshow=" + std::to_string(startup.wShowWindow);
    line += "\tpriority=" + Hex(::GetPriorityClass(::GetCurrentProcess()));
    line += "\tcreated=" +
            Hex((static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime);
    line += "\tpid=" + std::to_string(::GetCurrentProcessId());
    BOOL wow64 = FALSE;
    const bool wowKnown = ::IsWow64Process(::GetCurrentProcess(), &wow64) != FALSE;
    line += "\tbits=" + std::to_string(sizeof(void*) * 8);
    line += "\twow64=" + std::string(wowKnown ? (wow64 ? "1" : "0") : "?") + "\n";

    std::string log = Environment("KESTRUM_RECORDER_LOG");
    if (log.empty()) {
        log = self;
        log = log.substr(0, log.find_last_of('\\') + 1) + "recorder.log";
    }
    // Several recorders may start at once: retry while another one appends.
    for (int attempt = 0; attempt < 200; ++attempt) {
        const HANDLE file = ::CreateFileA(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
            ::CloseHandle(file);
            break;
        }
        ::Sleep(10);
    }

    if (const std::string linger = Environment("KESTRUM_RECORDER_LINGER_MS"); !linger.empty())
        ::Sleep(static_cast<DWORD>(std::stoul(linger)));
    return 0;
}
