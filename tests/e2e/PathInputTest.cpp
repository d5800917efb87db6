// Path fields holding what no slot is meant to hold: a line break set into
// the field, paths around the 260-character limit, wildcards, device names
// and the launcher itself. None may crash or hang the launcher, and a line
// break must not reach the settings file as a second line.
#include <gtest/gtest.h>

#include "../common/Processes.h"
#include "../common/StartRecords.h"
#include "Harness.h"

using namespace e2e;

namespace {

// A file's bytes with its line ends shown, for a failure message.
std::string Visible(const std::string& bytes) {
    std::string out;
    for (const char c : bytes) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n\n") : std::string(1, c);
    return out;
}

std::string Key(const char* kind, int n) { return kind + std::to_string(n); }

struct LineBreakCase {
    int slot;
    const char* typed;  // set into the field with WM_SETTEXT
    const char* kept;   // what the field holds at the next start
};

const LineBreakCase kLineBreaks[] = {
    {1, "C:\\first.exe\r\n[injected]\r\nEvil=1", "C:\\first.exe"},
    {2, "C:\\second.exe\nEdit3=C:\\evil.exe", "C:\\second.exe"},
    {3, "C:\\third.exe\rcheck3=0", "C:\\third.exe"},
    {5, "\r\nEdit6=C:\\evil.exe", ""},
    {7, "C:\\seventh.exe  \n", "C:\\seventh.exe"},
};

TEST(PathLineBreak, InjectsNoKeyOrSectionAndComesBackAsTheFirstLine) {
    Session session;
    Launcher* launcher = &session.Start();
    const OptionsControls controls = FindOptionsControls(*launcher);
    ASSERT_EQ(controls.edits.size(), std::size_t{facts::kSlotCount}) << session.Evidence("linebreak");
    for (const LineBreakCase& c : kLineBreaks) {
        ASSERT_TRUE(SetTextOf(controls.edits[c.slot - 1], c.typed));
        // The single-line field keeps the break when given it this way.
        EXPECT_EQ(TextOf(controls.edits[c.slot - 1]), c.typed);
    }
    ASSERT_TRUE(session.CloseByMessage()) << session.Evidence("linebreak");
    EXPECT_EQ(launcher->ExitCode(), 0u);

    const std::string settings = session.SettingsPath();
    ForgetProfileCache(settings);
    const auto sections = ReadProfile(settings);
    const std::string written = Visible(testing_support::ReadFileBytes(settings));
    EXPECT_EQ(sections.size(), 1u) << written;
    ASSERT_FALSE(sections.empty());
    EXPECT_EQ(sections[0].name, "tools");
    EXPECT_EQ(sections[0].entries.size(), 24u) << written;
    for (const LineBreakCase& c : kLineBreaks) EXPECT_EQ(SettingsValue(settings, Key("Edit", c.slot)), c.kept);
    EXPECT_EQ(SettingsValue(settings, "check3"), "1");
    EXPECT_EQ(SettingsValue(settings, "Edit6"), "C:\\");

    // And the next start shows the cut text, nothing else.
    launcher = &session.Start();
    const OptionsControls again = FindOptionsControls(*launcher);
    ASSERT_EQ(again.edits.size(), std::size_t{facts::kSlotCount});
    for (const LineBreakCase& c : kLineBreaks) EXPECT_EQ(TextOf(again.edits[c.slot - 1]), c.kept) << "slot " << c.slot;
    EXPECT_EQ(TextOf(again.edits[5]), "C:\\");
    EXPECT_TRUE(IsChecked(again.checkBoxes[2]));
    ASSERT_TRUE(session.CloseByMessage());
}

// ---- odd paths handed to the launch run ----

using testing_support::Wide;

// A copy of the recorder whose full path is exactly `length` characters
// long; made through the long-path prefix, which the ANSI functions lack.
std::string RecorderAtLength(const testing_support::TempDir& dir, const std::string& label, std::size_t length) {
    const std::string file = "\\r.exe";
    const std::string head = dir.Path() + label;
    const std::string folder = head + std::string(length - head.size() - file.size(), 'd');
    ::CreateDirectoryW((L"\\\\?\\" + Wide(folder)).c_str(), nullptr);
    const std::string path = folder + file;
    if (!::CopyFileW((L"\\\\?\\" + Wide(RecorderExe())).c_str(), (L"\\\\?\\" + Wide(path)).c_str(), FALSE))
        throw std::runtime_error("cannot copy the recorder to " + path);
    return path;
}

// Removes what RecorderAtLength made, which the ANSI functions cannot reach.
struct LongPathCleanup {
    std::vector<std::string> files;
    ~LongPathCleanup() {
        for (const std::string& file : files) {
            ::DeleteFileW((L"\\\\?\\" + Wide(file)).c_str());
            ::RemoveDirectoryW((L"\\\\?\\" + Wide(file.substr(0, file.find_last_of('\\')))).c_str());
        }
    }
};

struct OddPath {
    int slot;
    std::string label;
    std::string path;
};

TEST(OddPaths, NoneCrashesOrHangsTheLauncherAndEachStartsAsRecorded) {
    Session session;
    const auto& dir = session.Dir();
    testing_support::MakeDirectory(dir / "WILD");
    testing_support::CopyFileOrFail(RecorderExe(), dir / "WILD\\rec.exe");
    testing_support::MakeDirectory(dir / "self");
    testing_support::CopyFileOrFail(KestrumExe(), dir / "self\\Kestrum.exe");

    const std::vector<OddPath> paths = {
        {1, "L259", RecorderAtLength(dir, "L259", 259)},
        {2, "L260", RecorderAtLength(dir, "L260", 260)},
        {3, "L261", RecorderAtLength(dir, "L261", 261)},
        {5, "star", dir / "WILD\\r*.exe"},
        {6, "question", dir / "WILD\\re?.exe"},
        {7, "NUL", "NUL"},
        {8, "CON", "CON"},
        {9, "folder NUL", dir / "WILD\\NUL"},
        {10, "self", dir / "self\\Kestrum.exe"},
    };
    LongPathCleanup cleanup;
    for (const OddPath& p : paths) {
        if (p.label.rfind("L", 0) != 0) continue;
        cleanup.files.push_back(p.path);
        ASSERT_EQ(p.path.size(), std::stoul(p.label.substr(1)));
    }
    std::string settings = "[tools]\r\n";
    for (int n = 1; n <= facts::kSlotCount; ++n) {
        const auto at = std::find_if(paths.begin(), paths.end(), [n](const OddPath& p) { return p.slot == n; });
        settings += Key("Edit", n) + "=" + (at == paths.end() ? std::string() : at->path) + "\r\n";
    }
    for (int n = 1; n <= facts::kSlotCount; ++n) settings += Key("check", n) + "=1\r\n";
    testing_support::WriteFileBytes(session.SettingsPath(), settings);

    Launcher* launcher = &session.Start();
    const DWORD pid = launcher->ProcessId();
    HWND ok = nullptr;
    WaitUntil([&] { return (ok = FindChild(session.Main(), "Button", "OK")) != nullptr; }, 5s);
    ASSERT_NE(ok, nullptr) << session.Evidence("oddpaths");
    Click(ok);
    const bool exited = launcher->WaitForExit();

    // The copy of the launcher that slot 10 started shows its own window,
    // maybe only after the first has gone: close it, or end it by force.
    const ChildProcessesEnder ender(pid);
    HWND copyWindow = nullptr;
    DWORD copyPid = 0;
    WaitUntil([&] {
        const auto children = testing_support::ChildProcesses(pid);
        for (HWND window : AllTopLevelWindows()) {
            DWORD owner = 0;
            ::GetWindowThreadProcessId(window, &owner);
            if (std::find(children.begin(), children.end(), owner) == children.end()) continue;
            if (TextOf(window) != "Kestrum" || !::IsWindowVisible(window)) continue;
            copyWindow = window;
            copyPid = owner;
            return true;
        }
        return false;
    });
    std::string selfStarted = "no";
    if (copyWindow) {
        const HANDLE copy = ::OpenProcess(SYNCHRONIZE, FALSE, copyPid);
        ::PostMessageA(copyWindow, WM_CLOSE, 0, 0);
        const bool closed = copy && ::WaitForSingleObject(copy, 15000) == WAIT_OBJECT_0;
        selfStarted = closed ? "yes, its window came up and closed" : "yes, but it did not close";
        if (copy) ::CloseHandle(copy);
    }
    ASSERT_TRUE(exited) << session.Evidence("oddpaths");
    EXPECT_EQ(launcher->ExitCode(), 0u);

    const auto records = testing_support::ReadStartRecords(session.LogPath());
    for (const OddPath& p : paths) {
        if (p.label == "self") {
            std::cout << "slot " << p.slot << " (" << p.label << "): started " << selfStarted << std::endl;
            continue;
        }
        int starts = 0;
        for (const auto& record : records) starts += record["cmd"] == p.path;
        std::cout << "slot " << p.slot << " (" << p.label << ", " << p.path.size() << " characters): started " << starts
                  << " time(s)" << std::endl;
        // Only a full path shorter than MAX_PATH names a file the ANSI
        // functions can reach; a wildcard finds a file but is no program's name.
        EXPECT_EQ(starts, p.label == "L259" ? 1 : 0) << p.label;
    }
    EXPECT_EQ(selfStarted, "yes, its window came up and closed");
}

}  // namespace
