// Drives the real launcher as a user would: starts Kestrum.exe in a folder of
// its own, finds its windows, clicks and types with real input (SendInput),
// and waits for conditions with a deadline, never for a fixed time.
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

inline constexpr Duration kDeadline = 15s;

// Polls until the condition holds or the deadline passes.
bool WaitUntil(const std::function<bool()>& condition, Duration deadline = kDeadline);

// The launcher and the recorder beside this test program.
std::string KestrumExe();
std::string RecorderExe();

// A running launcher. Ended by force if it is still there at the end.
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

// Window texts and places, readable across processes.
std::string TextOf(HWND window);
std::string ClassOf(HWND window);
// The child of `parent` (any depth) with this class and text; nullptr if none.
HWND FindChild(HWND parent, const std::string& className, const std::string& text);
std::vector<HWND> Children(HWND parent, const std::string& className = {});
RECT ScreenRect(HWND window);
RECT ClientRectOnScreen(HWND window);
// A window's rectangle relative to its parent's client area.
RECT RectInParent(HWND window);
SIZE ClientSize(HWND window);
// The focused window of another process's GUI thread.
HWND FocusOf(HWND topLevel);
bool IsChecked(HWND checkBox);

// The text of a message box: its Static child that has a text.
std::string MessageBoxText(HWND box);
// Exact-style bits of a window (GWL_STYLE, GWL_EXSTYLE).
DWORD StyleOf(HWND window);
DWORD ExStyleOf(HWND window);

// Text measured in this process with the program's form font ("MS Sans
// Serif" of this height, as CreateFont takes it).
SIZE TextExtent(const std::string& text, int fontHeight, bool bold = false);
// The form font's height and its text height M at a resolution, as the
// program works them out; a designed length x becomes MulDiv(x, M, 13),
// and at 96 dpi nothing is scaled.
int FormFontHeight(int dpi);
int FormTextHeight(int dpi);
int Scaled(int designed, int dpi);

// Whether a process whose executable has this file name (no folder) runs.
bool ProcessRunning(const std::string& exeName);
// Waits until none of these runs any more.
bool WaitForProcessesGone(const std::vector<std::string>& exeNames, Duration deadline = kDeadline);

// Real input.
void BringToFront(HWND topLevel);
void ClickAt(POINT screenPoint);
void Click(HWND window);  // in the middle of the window
void PressKey(WORD key, bool ctrl = false, bool shift = false, bool alt = false);
void TypeText(const std::string& text);  // plain ASCII letters, digits and punctuation
// A point of a top-level window's caption close button, found by asking the
// window itself (WM_NCHITTEST); false when it has none.
bool CloseButtonPoint(HWND topLevel, POINT& point);
// A real click on the caption close button; false when none was found.
bool ClickCloseButton(HWND topLevel);

// The visible drop-down menus (class "#32768") of a process.
std::vector<HWND> DropDowns(DWORD pid);

// The window tree of a process as text, for failure messages.
std::string DescribeWindows(DWORD pid);
// A BMP screenshot of the whole screen, kept for a failing case.
void SaveScreenshot(const std::string& path);

// The registry's screen resolution for processes started from now on; the
// previous value comes back when the guard goes.
class ScreenDpi {
public:
    explicit ScreenDpi(DWORD dpi);
    ~ScreenDpi();

private:
    bool had_ = false;
    DWORD previous_ = 0;
};

}  // namespace e2e
