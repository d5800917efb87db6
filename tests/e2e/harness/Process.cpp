/*
 * Starts a program and watches it from outside. The Launcher constructor builds the environment,
 * creates the process and keeps its handle, which the exit queries and the destructor use; window
 * searches go by process id instead. Waits for windows poll an immediate search through WaitUntil,
 * whereas WaitForExit blocks on the handle.
 */
#include "Process.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "../../common/Files.h"
#include "../../common/ProgramFacts.h"
#include "../../common/Processes.h"
#include "WindowReads.h"

namespace e2e {

// Tests the condition before the clock, so it runs at least once even with a zero deadline. A slow
// condition can overrun the deadline, as it is not interrupted.
bool WaitUntil(const std::function<bool()>& condition, Duration deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        ::Sleep(20);
    }
}

std::string KestrumExe() { return testing_support::ProgramFolder() + "Kestrum.exe"; }
std::string RecorderExe() { return testing_support::ProgramFolder() + "recorder.exe"; }

namespace {

std::string EnvironmentBlockWith(const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> variables;
    char* block = ::GetEnvironmentStringsA();
    for (const char* p = block; *p; p += std::strlen(p) + 1) {
        const std::string entry = p;
        // Windows keeps per-drive folders in entries whose name starts with '='. Searching from
        // index 1 splits "=C:=C:\work" into "=C:" and "C:\work" rather than giving an empty name.
        const auto equals = entry.find('=', 1);
        if (equals != std::string::npos) variables[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    ::FreeEnvironmentStringsA(block);
    // Applied after the inherited variables, so an extra value replaces an inherited one spelled
    // the same.
    for (const auto& [name, value] : extra) variables[name] = value;
    std::string result;
    for (const auto& [name, value] : variables) result += name + "=" + value + '\0';
    // An additional null ends the block: A=1 and B=2 become "A=1\0B=2\0\0".
    return result + '\0';
}

}  // namespace

Launcher::Launcher(const std::string& exePath, const std::string& workingFolder,
                   const std::map<std::string, std::string>& environment) {
    std::string folder = workingFolder;
    // "C:\t\Kestrum.exe" gives "C:\t\".
    if (folder.empty()) folder = exePath.substr(0, exePath.find_last_of('\\') + 1);
    // The quotes keep a path with spaces together as the program's first argument.
    std::string commandLine = '"' + exePath + '"';
    std::string block = EnvironmentBlockWith(environment);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    // When this throws, the destructor does not run, and there is no process or handle to release
    // yet.
    if (!::CreateProcessA(exePath.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, block.data(),
                          folder.c_str(), &startup, &info))
        throw std::runtime_error("cannot start " + exePath);
    ::CloseHandle(info.hThread);
    process_ = info.hProcess;
    pid_ = info.dwProcessId;
    ::WaitForInputIdle(process_, 10000);
}

// TerminateProcess only begins the ending, so the wait lets the process go before its files are
// removed. A forced end shows as exit code 99.
Launcher::~Launcher() {
    if (Running()) {
        ::TerminateProcess(process_, 99);
        ::WaitForSingleObject(process_, 5000);
    }
    ::CloseHandle(process_);
}

std::vector<HWND> Launcher::VisibleWindows() const { return TopLevelWindows(pid_, true); }

std::vector<HWND> Launcher::AllWindows() const { return TopLevelWindows(pid_, false); }

HWND Launcher::ApplicationWindow() const {
    for (HWND window : AllWindows()) {
        if (ClassOf(window) == facts::kApplicationClass) return window;
    }
    return nullptr;
}

HWND Launcher::WaitForMessageBox(Duration deadline) const {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND window : VisibleWindows()) {
                // Stores the window and ends the poll in one expression; found stays null if the
                // deadline passes.
                if (ClassOf(window) == "#32770") return (found = window) != nullptr;
            }
            return false;
        },
        deadline);
    return found;
}

HWND Launcher::FindWindowNow(const std::string& caption) const {
    for (HWND window : VisibleWindows()) {
        if (TextOf(window) == caption) return window;
    }
    return nullptr;
}

HWND Launcher::FindAnyWindow(const std::string& caption) const {
    for (HWND window : AllWindows()) {
        if (TextOf(window) == caption) return window;
    }
    return nullptr;
}

HWND Launcher::WaitForWindow(const std::string& caption, Duration deadline) const {
    HWND found = nullptr;
    WaitUntil([&] { return (found = FindWindowNow(caption)) != nullptr; }, deadline);
    return found;
}

bool Launcher::WaitForWindowGone(const std::string& caption, Duration deadline) const {
    return WaitUntil([&] { return FindWindowNow(caption) == nullptr; }, deadline);
}

bool Launcher::WaitForExit(Duration deadline) const {
    // Duration counts milliseconds, the unit this call takes: the default 15s is passed as 15000.
    return ::WaitForSingleObject(process_, static_cast<DWORD>(deadline.count())) == WAIT_OBJECT_0;
}

// A zero timeout asks without blocking; a process handle is signalled only once the process has
// ended.
bool Launcher::Running() const { return ::WaitForSingleObject(process_, 0) == WAIT_TIMEOUT; }

// Gives STILL_ACTIVE (259) while the process runs, so wait for the exit first.
DWORD Launcher::ExitCode() const {
    DWORD code = 0;
    ::GetExitCodeProcess(process_, &code);
    return code;
}

bool ProcessRunning(const std::string& exeName) {
    const auto processes = testing_support::RunningProcesses();
    return std::any_of(processes.begin(), processes.end(), [&](const testing_support::RunningProcess& process) {
        // Ignores case, so "KESTRUM.EXE" matches "Kestrum.exe".
        return ::lstrcmpiA(process.exeName.c_str(), exeName.c_str()) == 0;
    });
}

// Goes by name alone, so a process of the same name that the test did not start also holds up the
// wait. An empty list succeeds at once.
bool WaitForProcessesGone(const std::vector<std::string>& exeNames, Duration deadline) {
    return WaitUntil(
        [&] { return std::none_of(exeNames.begin(), exeNames.end(), [](const std::string& n) { return ProcessRunning(n); }); },
        deadline);
}

// Looks up the children only now, so those started after the guard was made are ended too.
ChildProcessesEnder::~ChildProcessesEnder() { testing_support::EndProcesses(testing_support::ChildProcesses(parent_)); }

}  // namespace e2e
