// Waiting with a deadline, and a started program as a process: the
// launcher (or any program) started with its own folder and environment,
// its top-level windows, its exit. Ended by force if it still runs when the
// owner goes.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace e2e {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;

// What any one step may take, even on a loaded machine.
inline constexpr Duration kDeadline = 15s;

// Polls until the condition holds or the deadline passes.
bool WaitUntil(const std::function<bool()>& condition, Duration deadline = kDeadline);

// The launcher and the recorder (the stand-in program) beside this test program.
std::string KestrumExe();
std::string RecorderExe();

// A running program. Ended by force if it is still there at the end.
class Launcher {
public:
    // Starts `exePath` with `workingFolder` as its current directory (the
    // exe's own folder when empty) and these variables added to the
    // environment (the recorder reads KESTRUM_RECORDER_LOG).
    explicit Launcher(const std::string& exePath, const std::string& workingFolder = {},
                      const std::map<std::string, std::string>& environment = {});
    ~Launcher();
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    DWORD ProcessId() const { return pid_; }
    HANDLE Process() const { return process_; }

    // A visible top-level window of this process with exactly this caption
    // (Windows-1251 bytes), or nullptr after the deadline.
    HWND WaitForWindow(const std::string& caption, Duration deadline = kDeadline) const;
    // Waits until no visible window of the process has this caption.
    bool WaitForWindowGone(const std::string& caption, Duration deadline = kDeadline) const;
    HWND FindWindowNow(const std::string& caption) const;
    // A top-level window of the process with this caption, hidden or not.
    HWND FindAnyWindow(const std::string& caption) const;
    // All visible top-level windows of the process.
    std::vector<HWND> VisibleWindows() const;
    // Every top-level window of the process, hidden ones too.
    std::vector<HWND> AllWindows() const;
    // The application object's own window (class "KestrumApplication"),
    // which carries the application title; nullptr if there is none.
    HWND ApplicationWindow() const;
    // A visible message box (class "#32770") of this process, or nullptr
    // after the deadline.
    HWND WaitForMessageBox(Duration deadline = kDeadline) const;

    bool WaitForExit(Duration deadline = kDeadline) const;
    bool Running() const;
    DWORD ExitCode() const;

private:
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

// Whether a process whose executable has this file name (no folder) runs.
bool ProcessRunning(const std::string& exeName);
// Waits until none of these runs any more.
bool WaitForProcessesGone(const std::vector<std::string>& exeNames, Duration deadline = kDeadline);

// Ends, when it goes, whatever the process `parentPid` started that still
// runs (for a test whose launcher starts programs that show windows).
class ChildProcessesEnder {
public:
    explicit ChildProcessesEnder(DWORD parentPid) : parent_(parentPid) {}
    ~ChildProcessesEnder();
    ChildProcessesEnder(const ChildProcessesEnder&) = delete;
    ChildProcessesEnder& operator=(const ChildProcessesEnder&) = delete;

private:
    DWORD parent_;
};

}  // namespace e2e
