// What the hostile-input, fault and leak tests need beyond the common
// harness: a launcher in a folder of its own, the settings file as the
// system's profile functions show it, the slot state the launcher ought to
// load from a file, the hidden options window's controls read from outside,
// write faults that really fail under Wine, and the launcher's resource counts.
#pragma once

#include <windows.h>

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../common/Files.h"
#include "Harness.h"

namespace proof {

// A whole number from the environment, or the fallback when unset or not a number.
unsigned long EnvironmentNumber(const char* name, unsigned long fallback);

// One section as GetPrivateProfileSectionA gives it: "name=value" entries in file order.
struct ProfileSection {
    std::string name;
    std::vector<std::string> entries;
};
// Every section the profile functions list, in their order, with its entries.
std::vector<ProfileSection> ReadProfile(const std::string& path);
// Makes the next profile call of this process read the file afresh.
void ForgetProfileCache(const std::string& path);

// The slot state the launcher is meant to load: paths read as text with
// "C:\" as default through a 2048-character buffer, flags by the integer rule.
struct ExpectedSlot {
    std::string path;
    bool enabled = true;
};
using ExpectedSlots = std::array<ExpectedSlot, 12>;
ExpectedSlots ExpectedSlotsOf(const std::string& settingsPath);
// A flag value's text: cleared only by a well-formed number equal to zero.
bool FlagIsSet(const std::string& text);

// The launcher's options window (hidden or shown) and its slot controls,
// in slot order (the order in which the window placed them).
struct OptionsControls {
    HWND window = nullptr;
    std::vector<HWND> edits;
    std::vector<HWND> checkBoxes;
    HWND okButton = nullptr;
};
OptionsControls FindOptionsControls(const e2e::Launcher& launcher);
// Sets a window's text from outside its process, as WM_SETTEXT allows.
bool SetTextOf(HWND window, const std::string& text);

// The launcher copied into a fresh folder, with an optional settings file.
class Sandbox {
public:
    explicit Sandbox(const std::string& exeName = "Kestrum.exe");
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    const testing_support::TempDir& Dir() const { return dir_; }
    std::string Exe() const { return dir_ / exeName_; }
    std::string SettingsPath() const { return dir_ / "Options.ini"; }
    std::string LogPath() const { return dir_ / "starts.log"; }

    // Starts the launcher; nullptr (and the reason in `why`) when its main
    // window does not come up in time.
    e2e::Launcher* Start(std::string& why);
    e2e::Launcher* Running() const { return launcher_.get(); }
    HWND Main() const { return main_; }
    // Ends the launcher by force if it still runs.
    void Stop();
    // The window tree and a screenshot kept in the temporary folder's parent,
    // for a failure message.
    std::string Evidence(const std::string& tag) const;

private:
    testing_support::TempDir dir_;
    std::string exeName_;
    std::unique_ptr<e2e::Launcher> launcher_;
    HWND main_ = nullptr;
};

// Closes the main window by WM_CLOSE and waits for the process to end.
bool CloseAndWait(const e2e::Launcher& launcher, HWND main, e2e::Duration deadline = e2e::kDeadline);

// The Unix name of a Windows path under Wine; empty elsewhere.
std::string UnixPathOf(const std::string& windowsPath);

// Makes a file or folder immutable (chattr +i) through the Unix side while
// it lives, so that even root cannot write it; undone when it goes.
// Engaged() tells whether the write really fails now.
class Immutable {
public:
    explicit Immutable(const std::string& windowsPath);
    ~Immutable();
    Immutable(const Immutable&) = delete;
    Immutable& operator=(const Immutable&) = delete;
    bool Engaged() const { return engaged_; }

private:
    std::string path_;
    std::string unixPath_;
    bool engaged_ = false;
};
// Whether this process may write the file now, or create a file in the folder.
bool FileWritable(const std::string& path);
bool FolderWritable(const std::string& folder);

// What the launcher holds, as far as each can be counted from outside.
struct ResourceCounts {
    long gdiObjects = -1;    // in-use entries of its GDI handle table
    long kernelHandles = -1; // its entries of the system's handle list
    long windows = -1;       // its top-level and child windows
    DWORD guiGdi = 0, guiUser = 0, handleCount = 0;  // what GetGuiResources and GetProcessHandleCount say
};
ResourceCounts CountResources(const e2e::Launcher& launcher);
std::string Describe(const ResourceCounts& counts);

// Other processes started by this one, by process id.
std::vector<DWORD> ChildProcesses(DWORD parentPid);

}  // namespace proof
