// The launcher and its folder: Kestrum.exe copied into a fresh temporary
// folder with what a test needs beside it (a settings file, copies of the
// stand-in program), started with the stand-in's log in the same folder,
// waited for, closed, and its evidence kept when something fails.
//
//     Session session(SessionArgs().WithSettings("[tools]\r\nEdit1=a.exe\r\n").WithPrograms({"a.exe"}));
//     Launcher& app = session.Start();          // its main window is up
//     HWND options = session.OpenOptions();
//     ASSERT_NE(options, nullptr) << session.Evidence();
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "../../common/Files.h"
#include "../../common/StartRecords.h"
#include "Process.h"

namespace e2e {

// What differs between one test's launcher and the next.
struct SessionArgs {
    // The bytes of Options.ini, written before the start; no file when empty.
    std::string settings;
    // Copies of the stand-in program, by path relative to the folder
    // ("a.exe", "bots\\bot01.exe"); folders on the way are made.
    std::vector<std::string> programs;
    // The launcher's file name, which gives the application its title.
    std::string exeName = "Kestrum.exe";
    // The current folder of the launcher, relative to the folder and made
    // there; the launcher's own folder when empty.
    std::string workFolder;

    SessionArgs& WithSettings(std::string bytes) { settings = std::move(bytes); return *this; }
    SessionArgs& WithPrograms(std::vector<std::string> paths) { programs = std::move(paths); return *this; }
    SessionArgs& WithExeName(std::string name) { exeName = std::move(name); return *this; }
    SessionArgs& WithWorkFolder(std::string folder) { workFolder = std::move(folder); return *this; }
};

class Session {
public:
    explicit Session(SessionArgs args = {});
    // Ends a launcher that still runs before the folder goes.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const testing_support::TempDir& Dir() const { return dir_; }
    std::string Exe() const { return dir_ / args_.exeName; }
    std::string SettingsPath() const { return dir_ / "Options.ini"; }
    std::string LogPath() const { return dir_ / "starts.log"; }
    // The launcher's current folder, ending with '\'.
    std::string WorkFolder() const;
    // The full path of a program of the args, or of one added now.
    std::string ProgramPath(const std::string& relative) const { return dir_ / relative; }
    std::string AddProgram(const std::string& relative);

    void WriteSettings(const std::string& bytes) const;
    std::string ReadSettings() const;

    // Starts the launcher (ending one that still runs) and waits for its
    // main window; throws with the evidence when it does not come up.
    Launcher& Start();
    // One more launcher from the same folder, not owned by the session;
    // its main window is `main` once it returns. Throws like Start().
    std::unique_ptr<Launcher> StartAnother(HWND& main) const;
    // The launcher of the last Start(); throws when there is none.
    Launcher& App() const;
    bool Started() const { return launcher_ != nullptr; }
    HWND Main() const { return main_; }
    // Ends the launcher by force if it still runs.
    void Stop();
    // Closes the main window with WM_CLOSE, or with a real click on its
    // close button, and waits for the process to end.
    bool CloseByMessage(Duration deadline = kDeadline) const;
    bool CloseByButton(Duration deadline = kDeadline) const;

    // Clicks "Настройки", waits for the options window and brings it to
    // the front; nullptr when it does not come.
    HWND OpenOptions() const;
    // Clicks the tab at `tabIndex` (0 is the page of check boxes) of the options window and
    // waits until that page shows with its path field; returns the field.
    HWND OpenSlotPage(HWND options, int tabIndex) const;

    // Every start the stand-in programs wrote down, once every program of
    // the session has ended (a test failure when one still runs).
    std::vector<testing_support::StartRecord> Starts() const;

    // Keeps the window tree and a screenshot named after the test; the text
    // to add to a failure message.
    std::string Evidence(const std::string& tag = {}) const;

private:
    std::unique_ptr<Launcher> Launch() const;

    SessionArgs args_;
    testing_support::TempDir dir_;
    std::vector<std::string> programs_;
    std::unique_ptr<Launcher> launcher_;
    HWND main_ = nullptr;
};

// A whole number from the environment, or the fallback when unset or not a number.
unsigned long EnvironmentNumber(const char* name, unsigned long fallback);

}  // namespace e2e
