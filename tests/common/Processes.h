// The processes a process started, for tests that must wait for them or end
// them. Process ids come round again quickly under Wine, so a process that
// merely names the parent's id, but was created before the parent, is not
// taken for its child.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace testing_support {

// One running process as the system lists it.
struct RunningProcess {
    DWORD pid;
    DWORD parentPid;
    std::string exeName;  // the executable's file name, no folder
};
// Every running process: the one walk of the system's process list.
std::vector<RunningProcess> RunningProcesses();

// The running processes that the process `parentPid` started.
std::vector<DWORD> ChildProcesses(DWORD parentPid);
// Ends each of these that still runs, by its id, and waits a moment for it to go.
void EndProcesses(const std::vector<DWORD>& pids);

}  // namespace testing_support
