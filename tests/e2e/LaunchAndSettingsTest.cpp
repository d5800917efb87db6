// The real Kestrum.exe from start to exit: what the settings file holds
// afterwards, which programs "OK" starts and how, and what the user sees
// when the file cannot be written.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "../common/Files.h"
#include "../common/StartRecords.h"
#include "Harness.h"

using namespace e2e;
using testing_support::StartRecord;
using testing_support::TempDir;

namespace {

using Lines = std::vector<std::string>;
using Values = std::map<std::string, std::string>;

Lines SplitLines(const std::string& bytes) {
    Lines lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string JoinLines(const Lines& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::string Number(int n) { return std::to_string(n); }

// Slot values in the order the launcher saves them.
Lines SavedOrder(const Values& values) {
    Lines lines{"[tools]"};
    for (int n = 1; n <= 12; ++n) lines.push_back("Edit" + Number(n) + "=" + values.at("Edit" + Number(n)));
    for (int n = 1; n <= 12; ++n) lines.push_back("check" + Number(n) + "=" + values.at("check" + Number(n)));
    return lines;
}

Values DefaultValues() {
    Values values;
    for (int n = 1; n <= 12; ++n) {
        values["Edit" + Number(n)] = "C:\\";
        values["check" + Number(n)] = "1";
    }
    return values;
}

// The keys and values of one section.
Values SectionOf(const Lines& lines, const std::string& section) {
    Values values;
    bool inside = false;
    for (const std::string& line : lines) {
        if (line.front() == '[') {
            inside = line == "[" + section + "]";
        } else if (inside) {
            const auto equals = line.find('=');
            values[line.substr(0, equals)] = equals == std::string::npos ? "" : line.substr(equals + 1);
        }
    }
    return values;
}

unsigned long long HexValue(const std::string& text) { return text.empty() ? ~0ull : std::stoull(text, nullptr, 16); }

std::string WithoutTrailingSlash(std::string path) {
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

bool SamePath(const std::string& a, const std::string& b) { return ::lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// A launcher in a folder of its own, recorder copies as its programs, and a
// working folder of its own that is not the launcher's folder.
struct Workspace {
    TempDir dir;
    std::string exe, log, work;
    std::vector<std::string> botNames;

    explicit Workspace(const std::string& exeName = "Kestrum.exe")
        : exe(dir / exeName), log(dir / "starts.log"), work(dir / "work\\") {
        testing_support::CopyFileOrFail(KestrumExe(), exe);
        testing_support::MakeDirectory(work);
        testing_support::MakeDirectory(dir / "bots");
    }

    // A recorder copy of its own, in a folder of its own, for this slot.
    std::string Bot(int slot) {
        char name[16];
        wsprintfA(name, "bot%02d", slot);
        const std::string folder = dir / "bots\\" + name + "\\";
        testing_support::MakeDirectory(folder);
        botNames.push_back(std::string(name) + ".exe");
        const std::string path = folder + name + ".exe";
        testing_support::CopyFileOrFail(RecorderExe(), path);
        return path;
    }

    std::string SettingsPath() const { return dir / "Options.ini"; }
    void WriteSettings(const Lines& lines) const { testing_support::WriteFileBytes(SettingsPath(), JoinLines(lines)); }
    Lines Settings() const { return SplitLines(testing_support::ReadFileBytes(SettingsPath())); }

    std::unique_ptr<Launcher> Start() const {
        return std::make_unique<Launcher>(exe, work, std::map<std::string, std::string>{{"KESTRUM_RECORDER_LOG", log}});
    }

    // Every program the launcher started, once they have all finished.
    std::vector<StartRecord> Starts() const {
        EXPECT_TRUE(WaitForProcessesGone(botNames)) << "a started program is still running";
        return testing_support::ReadStartRecords(log);
    }

    std::string Screen(const Launcher& launcher) const {
        SaveScreenshot(dir / "screen.bmp");
        return DescribeWindows(launcher.ProcessId()) + "screenshot: " + dir.Path() + "screen.bmp\n";
    }
};

TEST(Settings, FirstStartClosedThroughTheCloseButtonStartsNothingAndWritesTheDefaults) {
    Workspace space;
    const auto launcher = space.Start();
    const HWND main = launcher->WaitForWindow("Kestrum");
    ASSERT_NE(main, nullptr) << space.Screen(*launcher);
    ASSERT_TRUE(ClickCloseButton(main)) << space.Screen(*launcher);
    ASSERT_TRUE(launcher->WaitForExit()) << space.Screen(*launcher);
    EXPECT_EQ(launcher->ExitCode(), 0u);

    EXPECT_EQ(space.Settings(), SavedOrder(DefaultValues()));
    EXPECT_FALSE(testing_support::FileExists(space.log));
}

TEST(Settings, CloseButtonStartsNothingEvenWithProgramsSetAndStillRewritesTheFile) {
    Workspace space;
    Values values = DefaultValues();
    values["Edit1"] = space.Bot(1);
    values["Edit4"] = space.Bot(4);
    // An old-style value, so that the rewrite shows.
    Lines lines = SavedOrder(values);
    for (std::string& line : lines) {
        if (line == "check2=1") line = "check2=00";
    }
    space.WriteSettings(lines);
    values["check2"] = "0";

    const auto launcher = space.Start();
    const HWND main = launcher->WaitForWindow("Kestrum");
    ASSERT_NE(main, nullptr) << space.Screen(*launcher);
    ASSERT_TRUE(ClickCloseButton(main)) << space.Screen(*launcher);
    ASSERT_TRUE(launcher->WaitForExit()) << space.Screen(*launcher);

    EXPECT_TRUE(space.Starts().empty());
    EXPECT_EQ(space.Settings(), SavedOrder(values));
}

TEST(Launch, OkStartsTheEnabledSlotsInOrderThenClosesAndRewritesTheFile) {
    Workspace space;
    Values values = DefaultValues();
    values["Edit1"] = space.Bot(1);
    values["Edit2"] = space.Bot(2), values["check2"] = "0";
    values["Edit3"] = space.dir / "bots\\missing.exe";
    values["Edit4"] = space.Bot(4);
    values["Edit5"] = space.dir / "bots";
    values["Edit7"] = space.Bot(7);
    values["Edit11"] = space.Bot(11), values["check11"] = "0";
    values["Edit12"] = space.Bot(12);
    // Slot 10's keys are missing and come back with the defaults; the user's
    // own section stays as it is.
    Lines lines{"[user]", "keep=this"};
    for (const std::string& line : SavedOrder(values)) {
        if (line.rfind("Edit10=", 0) != 0 && line.rfind("check10=", 0) != 0) lines.push_back(line);
    }
    space.WriteSettings(lines);

    const auto launcher = space.Start();
    const HWND main = launcher->WaitForWindow("Kestrum");
    ASSERT_NE(main, nullptr) << space.Screen(*launcher);
    const HWND ok = FindChild(main, "Button", "OK");
    ASSERT_NE(ok, nullptr) << space.Screen(*launcher);
    Click(ok);
    ASSERT_TRUE(launcher->WaitForExit()) << space.Screen(*launcher);
    EXPECT_EQ(launcher->ExitCode(), 0u);

    const std::vector<StartRecord> starts = space.Starts();
    const std::vector<std::string> expected = {values["Edit1"], values["Edit4"], values["Edit7"], values["Edit12"]};
    ASSERT_EQ(starts.size(), expected.size()) << testing_support::ReadFileBytes(space.log);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        const StartRecord& start = starts[i];
        EXPECT_TRUE(SamePath(start["exe"], expected[i])) << start["exe"];
        EXPECT_EQ(start["cmd"], expected[i]);
        EXPECT_EQ(HexValue(start["flags"]), 0x41u);
        EXPECT_EQ(start["show"], "1");
        EXPECT_EQ(HexValue(start["priority"]), 0x20u);
        EXPECT_TRUE(SamePath(WithoutTrailingSlash(start["cwd"]), WithoutTrailingSlash(space.work))) << start["cwd"];
    }

    const Lines saved = space.Settings();
    EXPECT_EQ(SectionOf(saved, "tools"), values);
    EXPECT_EQ(SectionOf(saved, "user"), (Values{{"keep", "this"}}));
}

TEST(Launch, EnterRightAfterStartPressesOk) {
    Workspace space;
    Values values = DefaultValues();
    for (int n = 1; n <= 12; ++n) values["check" + Number(n)] = "0";
    values["Edit4"] = space.Bot(4), values["check4"] = "1";
    space.WriteSettings(SavedOrder(values));

    const auto launcher = space.Start();
    const HWND main = launcher->WaitForWindow("Kestrum");
    ASSERT_NE(main, nullptr) << space.Screen(*launcher);
    BringToFront(main);
    PressKey(VK_RETURN);
    ASSERT_TRUE(launcher->WaitForExit()) << space.Screen(*launcher);

    const std::vector<StartRecord> starts = space.Starts();
    ASSERT_EQ(starts.size(), 1u) << testing_support::ReadFileBytes(space.log);
    EXPECT_TRUE(SamePath(starts[0]["exe"], values["Edit4"])) << starts[0]["exe"];
    EXPECT_EQ(space.Settings(), SavedOrder(values));
}

// Two ways to make a write really fail under Wine, where root writes over
// read-only files: another process holds the file open without sharing, or
// the name is taken by a folder.
enum class Blocker { LockedByAnotherProcess, FolderInItsPlace };

struct UnwritableCase {
    const char* exeName;
    Blocker blocker;
    const char* title;
};

void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.exeName; }

class UnwritableSettings : public testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableSettings, ErrorBoxComesAfterTheWindowsAndTheProcessEndsWhenItIsClosed) {
    const UnwritableCase& c = GetParam();
    Workspace space(c.exeName);
    const std::string kept = "[tools]\r\nEdit1=kept\r\n";
    HANDLE lock = INVALID_HANDLE_VALUE;
    if (c.blocker == Blocker::LockedByAnotherProcess) {
        lock = ::CreateFileA(space.SettingsPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(lock, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(lock, kept.data(), static_cast<DWORD>(kept.size()), &written, nullptr);
    } else {
        testing_support::MakeDirectory(space.SettingsPath());
    }
    const std::unique_ptr<void, decltype(&::CloseHandle)> lockOwner(lock == INVALID_HANDLE_VALUE ? nullptr : lock,
                                                                     &::CloseHandle);

    const auto launcher = space.Start();
    const HWND main = launcher->WaitForWindow("Kestrum");
    ASSERT_NE(main, nullptr) << space.Screen(*launcher);
    ASSERT_TRUE(ClickCloseButton(main)) << space.Screen(*launcher);

    const HWND box = launcher->WaitForMessageBox();
    ASSERT_NE(box, nullptr) << space.Screen(*launcher);
    EXPECT_FALSE(::IsWindowVisible(main)) << space.Screen(*launcher);
    for (HWND window : launcher->VisibleWindows()) EXPECT_NE(ClassOf(window), "KestrumForm") << space.Screen(*launcher);
    EXPECT_EQ(TextOf(box), c.title);
    EXPECT_EQ(MessageBoxText(box), "Unable to write to " + space.SettingsPath() + ".");
    const std::vector<HWND> buttons = Children(box, "Button");
    ASSERT_EQ(buttons.size(), 1u) << space.Screen(*launcher);
    EXPECT_TRUE(launcher->Running());

    Click(buttons.front());
    EXPECT_TRUE(launcher->WaitForExit()) << space.Screen(*launcher);

    if (c.blocker == Blocker::LockedByAnotherProcess) {
        char held[64] = {};
        DWORD read = 0;
        ::SetFilePointer(lock, 0, nullptr, FILE_BEGIN);
        ::ReadFile(lock, held, sizeof held - 1, &read, nullptr);
        EXPECT_EQ(std::string(held, read), kept);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UnwritableSettings,
    testing::Values(UnwritableCase{"Kestrum.exe", Blocker::LockedByAnotherProcess, "Kestrum"},
                    UnwritableCase{"ABC.DEF.EXE", Blocker::FolderInItsPlace, "Abc"}),
    [](const testing::TestParamInfo<UnwritableCase>& info) {
        return std::string(info.param.blocker == Blocker::LockedByAnotherProcess ? "Locked" : "Folder") +
               info.param.title;
    });

// Two copies side by side read the same file at start; whichever exits last
// leaves its values in it.
TEST(Settings, TwoCopiesShareTheFileAndTheLastToExitWins) {
    for (const bool firstExitsLast : {true, false}) {
        SCOPED_TRACE(firstExitsLast ? "first copy exits last" : "second copy exits last");
        Workspace space;
        Values first = DefaultValues(), second = DefaultValues();
        first["Edit3"] = "C:\\first", first["check3"] = "0";
        second["Edit3"] = "C:\\second";

        space.WriteSettings(SavedOrder(first));
        const auto launcherA = space.Start();
        const HWND mainA = launcherA->WaitForWindow("Kestrum");
        ASSERT_NE(mainA, nullptr) << space.Screen(*launcherA);
        space.WriteSettings(SavedOrder(second));
        const auto launcherB = space.Start();
        const HWND mainB = launcherB->WaitForWindow("Kestrum");
        ASSERT_NE(mainB, nullptr) << space.Screen(*launcherB);

        Launcher& early = firstExitsLast ? *launcherB : *launcherA;
        Launcher& late = firstExitsLast ? *launcherA : *launcherB;
        ASSERT_TRUE(ClickCloseButton(firstExitsLast ? mainB : mainA));
        ASSERT_TRUE(early.WaitForExit()) << space.Screen(early);
        EXPECT_TRUE(late.Running());
        ASSERT_TRUE(ClickCloseButton(firstExitsLast ? mainA : mainB));
        ASSERT_TRUE(late.WaitForExit()) << space.Screen(late);

        EXPECT_EQ(space.Settings(), SavedOrder(firstExitsLast ? first : second));
    }
}

}  // namespace
