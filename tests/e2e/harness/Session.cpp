#include "Session.h"

#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "../../common/ProgramFacts.h"
#include "Evidence.h"
#include "Input.h"
#include "WindowReads.h"

namespace e2e {

namespace {

// Makes one folder for each backslash, outermost first: "a\b\c.exe" makes "a", then "a\b". What
// follows the last backslash is taken as a file name and not made.
void MakeFoldersOf(const testing_support::TempDir& dir, const std::string& relative) {
    for (std::size_t slash = relative.find('\\'); slash != std::string::npos; slash = relative.find('\\', slash + 1))
        testing_support::MakeDirectory(dir / relative.substr(0, slash));
}

// Without a backslash the search gives npos, and npos + 1 is 0, so the whole text is returned.
std::string BaseName(const std::string& path) { return path.substr(path.find_last_of('\\') + 1); }

}  // namespace

Session::Session(SessionArgs args) : args_(std::move(args)) {
    // The first use of the display in this process loads Wine's display
    // driver, which can take longer than a cross-process message is given:
    // done here once, before any launcher runs against a deadline.
    static const bool displayReady = [] {
        const HDC screen = ::GetDC(nullptr);
        ::ReleaseDC(nullptr, screen);
        return true;
    }();
    (void)displayReady;
    testing_support::CopyFileOrFail(KestrumExe(), Exe());
    for (const std::string& program : args_.programs) AddProgram(program);
    if (!args_.settings.empty()) WriteSettings(args_.settings);
    // The added backslash makes the last part of the work folder count as a folder too.
    if (!args_.workFolder.empty()) MakeFoldersOf(dir_, args_.workFolder + "\\");
}

Session::~Session() { Stop(); }

std::string Session::WorkFolder() const {
    if (args_.workFolder.empty()) return dir_.Path();
    std::string folder = dir_ / args_.workFolder;
    if (folder.back() != '\\') folder += '\\';
    return folder;
}

std::string Session::AddProgram(const std::string& relative) {
    MakeFoldersOf(dir_, relative);
    const std::string path = ProgramPath(relative);
    testing_support::CopyFileOrFail(RecorderExe(), path);
    // Only the file name is kept, without its folder, for the wait in Starts().
    programs_.push_back(BaseName(relative));
    return path;
}

void Session::WriteSettings(const std::string& bytes) const { testing_support::WriteFileBytes(SettingsPath(), bytes); }

std::string Session::ReadSettings() const { return testing_support::ReadFileBytes(SettingsPath()); }

// Leaves the session's own launcher and main window untouched, which lets StartAnother() use it
// beside a running one.
std::unique_ptr<Launcher> Session::Launch() const {
    return std::make_unique<Launcher>(Exe(), WorkFolder(),
                                      std::map<std::string, std::string>{{"KESTRUM_RECORDER_LOG", LogPath()}});
}

Launcher& Session::Start() {
    Stop();
    launcher_ = Launch();
    main_ = launcher_->WaitForWindow(facts::kMainCaption);
    if (main_) return *launcher_;
    // The launcher is still held here, so its exit code can be read and the evidence can name its
    // process. It stays held after the throw, with no main window.
    const std::string why = launcher_->Running() ? "the main window did not come up" :
                                                   "the launcher ended at start with code " +
                                                       std::to_string(launcher_->ExitCode());
    throw std::runtime_error(why + Evidence("start"));
}

std::unique_ptr<Launcher> Session::StartAnother(HWND& main) const {
    auto another = Launch();
    main = another->WaitForWindow(facts::kMainCaption);
    // The evidence is gathered before the exception unwinds and ends the other launcher.
    if (!main) throw std::runtime_error("the other launcher's main window did not come up" +
                                        SaveEvidence(another->ProcessId(), "start"));
    return another;
}

Launcher& Session::App() const {
    if (!launcher_) throw std::logic_error("the launcher has not been started");
    return *launcher_;
}

void Session::Stop() {
    launcher_.reset();
    // The handle means nothing once its process is gone, and Windows may give the same number to
    // another window.
    main_ = nullptr;
}

bool Session::CloseByMessage(Duration deadline) const {
    ::PostMessageA(main_, WM_CLOSE, 0, 0);
    return App().WaitForExit(deadline);
}

// When the click fails the result is false at once, without waiting out the deadline.
bool Session::CloseByButton(Duration deadline) const { return ClickCloseButton(main_) && App().WaitForExit(deadline); }

HWND Session::OpenOptions() const {
    HWND settingsButton = nullptr;
    // The button is polled for, as it may not be there yet when the main window is found.
    WaitUntil([&] { return (settingsButton = FindChild(main_, "Button", "Настройки")) != nullptr; }, 5s);
    if (!settingsButton) return nullptr;
    Click(settingsButton);
    HWND options = App().WaitForWindow(facts::kOptionsCaption);
    if (options) BringToFront(options);
    return options;
}

HWND Session::OpenSlotPage(HWND options, int tabIndex) const {
    const HWND tabRow = TabRowOf(options);
    if (!tabRow) return nullptr;
    const RECT tab = TabRectOnScreen(App().Process(), tabRow, tabIndex);
    BringToFront(options);
    ClickAt({(tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2});
    HWND edit = nullptr;
    WaitUntil([&] {
        // Until the tab control reports the wanted tab there is no page, so the field of the page
        // shown before is not taken for the new one.
        const HWND page = SelectedTab(tabRow) == tabIndex ? VisiblePage(tabRow) : nullptr;
        edit = page ? OnlyChild(page, "Edit") : nullptr;
        return edit && ::IsWindowVisible(edit);
    });
    return edit;
}

std::vector<testing_support::StartRecord> Session::Starts() const {
    // A failed expectation does not end the call: the records written so far are still returned.
    EXPECT_TRUE(WaitForProcessesGone(programs_)) << "a started program is still running";
    return testing_support::ReadStartRecords(LogPath());
}

std::string Session::Evidence(const std::string& tag) const {
    return SaveEvidence(launcher_ ? launcher_->ProcessId() : 0, tag);
}

unsigned long EnvironmentNumber(const char* name, unsigned long fallback) {
    char value[64] = {};
    const DWORD length = ::GetEnvironmentVariableA(name, value, sizeof value);
    // When the value does not fit, the call returns the size it needs, so a length of 64 or more
    // means the buffer holds no usable text.
    if (length == 0 || length >= sizeof value) return fallback;
    char* end = nullptr;
    // Base 0 takes the prefix into account: "0x10" is 16 and "010" is 8. Text left over after the
    // digits, as in "12ab", gives the fallback.
    const unsigned long number = std::strtoul(value, &end, 0);
    return end && *end == '\0' ? number : fallback;
}

}  // namespace e2e
