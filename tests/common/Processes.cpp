#include "Processes.h"

// After windows.h, which it needs.
#include <tlhelp32.h>

namespace testing_support {

namespace {

ULONGLONG CreationTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return 0;
    return static_cast<ULONGLONG>(created.dwHighDateTime) << 32 | created.dwLowDateTime;
}

ULONGLONG CreationTimeOf(DWORD pid) {
    if (pid == ::GetCurrentProcessId()) return CreationTime(::GetCurrentProcess());
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return 0;
    const ULONGLONG created = CreationTime(process);
    ::CloseHandle(process);
    return created;
}

}  // namespace

std::vector<RunningProcess> RunningProcesses() {
    std::vector<RunningProcess> processes;
    const HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return processes;
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = ::Process32First(snapshot, &entry); more; more = ::Process32Next(snapshot, &entry)) {
        std::string name = entry.szExeFile;
        name = name.substr(name.find_last_of('\\') + 1);  // a folder, should a system give one
        processes.push_back({entry.th32ProcessID, entry.th32ParentProcessID, name});
    }
    ::CloseHandle(snapshot);
    return processes;
}

std::vector<DWORD> ChildProcesses(DWORD parentPid) {
    std::vector<DWORD> children;
    // A parent that is gone has no time to compare with: then every process
    // naming its id counts, which errs on the side of ending too much of
    // what the test itself started, never of what runs outside the prefix.
    const ULONGLONG parentCreated = CreationTimeOf(parentPid);
    for (const RunningProcess& process : RunningProcesses()) {
        if (process.parentPid != parentPid || process.pid == parentPid) continue;
        const HANDLE child = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process.pid);
        if (!child) continue;  // gone already
        if (CreationTime(child) >= parentCreated) children.push_back(process.pid);
        ::CloseHandle(child);
    }
    return children;
}

void EndProcesses(const std::vector<DWORD>& pids) {
    for (const DWORD pid : pids) {
        const HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (!process) continue;
        if (::WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
            ::TerminateProcess(process, 99);
            ::WaitForSingleObject(process, 5000);
        }
        ::CloseHandle(process);
    }
}

}  // namespace testing_support
