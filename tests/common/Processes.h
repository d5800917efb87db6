// The processes a process started, for tests that must wait for them or end
// them. Process ids come round again quickly under Wine, so a process that
// merely names the parent's id, but was created before the parent, is not
// taken for its child.
#pragma once

#include <windows.h>

#include <vector>

namespace testing_support {

// The running processes that the process `parentPid` started.
std::vector<DWORD> ChildProcesses(DWORD parentPid);
// Ends each of these that still runs, by its id, and waits a moment for it to go.
void EndProcesses(const std::vector<DWORD>& pids);

}  // namespace testing_support
