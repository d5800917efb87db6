// The real Kestrum.exe from start to exit: what the settings file holds
// afterwards, which programs "OK" starts and how, and what the user sees
// when the file cannot be written.
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "../common/StartRecords.h"
#include "Harness.h"

using namespace e2e;
using testing_support::StartRecord;

namespace {

using Lines = SettingsLines;
using Values = SettingsValues;

std::string Number(int n) { return std::to_string(n); }

Values DefaultValues() { return DefaultSlotValues(); }

// An empty field becomes the largest value, so a record that lacks the field fails its comparison
// instead of passing for zero. The text is read in base 16 with or without a "0x" prefix; text
// that starts with no hex digit makes std::stoull throw.
unsigned long long HexValue(const std::string& text) { return text.empty() ? ~0ull : std::stoull(text, nullptr, 16); }

// The length test spares a drive root: "C:\work\" loses its last backslash, while "C:\", three
// characters long, keeps it, since "C:" would mean something else.
std::string WithoutTrailingSlash(std::string path) {
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

// Case is ignored but nothing is resolved: a short name or a ".." in one of the two paths makes
// them differ.
bool SamePath(const std::string& a, const std::string& b) { return ::lstrcmpiA(a.c_str(), b.c_str()) == 0; }

// A launcher in a folder of its own, with a working folder of its own that
// is not the launcher's folder; recorder copies as its programs.
SessionArgs Workspace(const std::string& exeName = "Kestrum.exe") {
    // The separate working folder lets the "cwd" check tell an inherited folder from the one that
    // holds the launcher.
    return SessionArgs().WithExeName(exeName).WithWorkFolder("work");
}

// A recorder copy of its own, in a folder of its own, for this slot.
std::string Bot(Session& session, int slot) {
    char name[16];
    // Slot 4 gives "bots\bot04\bot04.exe". A path of its own for each slot shows which slot a
    // start record belongs to.
    wsprintfA(name, "bot%02d", slot);
    return session.AddProgram(std::string("bots\\") + name + "\\" + name + ".exe");
}

// Call this before the copy under test starts: the launcher reads the file at start and overwrites
// it on exit.
void WriteSettings(const Session& session, const Lines& lines) { session.WriteSettings(JoinLines(lines)); }
// The result keeps the order of the lines, so comparing it with SavedOrder checks order and stray
// lines as well as values.
Lines Settings(const Session& session) { return SplitLines(session.ReadSettings()); }

TEST(Settings, FirstStartClosedThroughTheCloseButtonStartsNothingAndWritesTheDefaults) {
    // No settings are written here, so the values found after the exit come from the launcher
    // itself.
    Session space(Workspace());
    Launcher& launcher = space.Start();
    ASSERT_TRUE(ClickCloseButton(space.Main())) << space.Evidence();
    ASSERT_TRUE(launcher.WaitForExit()) << space.Evidence();
    EXPECT_EQ(launcher.ExitCode(), 0u);

    EXPECT_EQ(Settings(space), SavedOrder(DefaultValues()));
    EXPECT_FALSE(testing_support::FileExists(space.LogPath()));
}

TEST(Settings, CloseButtonStartsNothingEvenWithProgramsSetAndStillRewritesTheFile) {
    Session space(Workspace());
    Values values = DefaultValues();
    values["Edit1"] = Bot(space, 1);
    values["Edit4"] = Bot(space, 4);
    // An old-style value, so that the rewrite shows.
    Lines lines = SavedOrder(values);
    for (std::string& line : lines) {
        if (line == "check2=1") line = "check2=00";
    }
    WriteSettings(space, lines);
    // "00" reads as zero, hence an unticked slot, which is saved as "0". A file left alone would
    // still say "00" and fail the last comparison.
    values["check2"] = "0";

    Launcher& launcher = space.Start();
    ASSERT_TRUE(ClickCloseButton(space.Main())) << space.Evidence();
    ASSERT_TRUE(launcher.WaitForExit()) << space.Evidence();

    EXPECT_TRUE(space.Starts().empty());
    EXPECT_EQ(Settings(space), SavedOrder(values));
}

TEST(Launch, OkStartsTheEnabledSlotsInOrderThenClosesAndRewritesTheFile) {
    Session space(Workspace());
    Values values = DefaultValues();
    // Slots 1, 4, 7 and 12 should start. Slots 2 and 11 have a program but are unticked, slot 3
    // names a missing file and slot 5 a folder; neither of these may keep the later slots from
    // starting.
    values["Edit1"] = Bot(space, 1);
    values["Edit2"] = Bot(space, 2), values["check2"] = "0";
    values["Edit3"] = space.Dir() / "bots\\missing.exe";
    values["Edit4"] = Bot(space, 4);
    values["Edit5"] = space.Dir() / "bots";
    values["Edit7"] = Bot(space, 7);
    values["Edit11"] = Bot(space, 11), values["check11"] = "0";
    values["Edit12"] = Bot(space, 12);
    // Slot 10's keys are missing and come back with the defaults; the user's
    // own section stays as it is.
    Lines lines{"[user]", "keep=this"};
    // rfind with position 0 tests how the line begins. The "=" belongs to the prefix, so a match
    // needs the whole key name.
    for (const std::string& line : SavedOrder(values)) {
        if (line.rfind("Edit10=", 0) != 0 && line.rfind("check10=", 0) != 0) lines.push_back(line);
    }
    WriteSettings(space, lines);

    Launcher& launcher = space.Start();
    const HWND ok = FindChild(space.Main(), "Button", "OK");
    ASSERT_NE(ok, nullptr) << space.Evidence();
    Click(ok);
    ASSERT_TRUE(launcher.WaitForExit()) << space.Evidence();
    EXPECT_EQ(launcher.ExitCode(), 0u);

    const std::vector<StartRecord> starts = space.Starts();
    const std::vector<std::string> expected = {values["Edit1"], values["Edit4"], values["Edit7"], values["Edit12"]};
    // This has to stop the test on a mismatch, because the loop indexes starts by the positions of
    // expected.
    ASSERT_EQ(starts.size(), expected.size()) << testing_support::ReadFileBytes(space.LogPath());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        const StartRecord& start = starts[i];
        EXPECT_TRUE(SamePath(start["exe"], expected[i])) << start["exe"];
        // Unlike the program path, the command line is compared exactly: it is the path from the
        // settings, with no quotes or arguments added.
        EXPECT_EQ(start["cmd"], expected[i]);
        EXPECT_EQ(HexValue(start["flags"]), 0x41u);
        EXPECT_EQ(start["show"], "1");
        EXPECT_EQ(HexValue(start["priority"]), 0x20u);
        EXPECT_TRUE(SamePath(WithoutTrailingSlash(start["cwd"]), WithoutTrailingSlash(space.WorkFolder())))
            << start["cwd"];
    }

    const Lines saved = Settings(space);
    // Compared by key and not by line, as the absent keys of slot 10 need not come back in their
    // usual place.
    EXPECT_EQ(SectionOf(saved, "tools"), values);
    EXPECT_EQ(SectionOf(saved, "user"), (Values{{"keep", "this"}}));
}

TEST(Launch, EnterRightAfterStartPressesOk) {
    Session space(Workspace());
    Values values = DefaultValues();
    // With a single slot ticked, one start record proves that Enter acted as OK; closing the
    // window would have started nothing.
    for (int n = 1; n <= facts::kSlotCount; ++n) values["check" + Number(n)] = "0";
    values["Edit4"] = Bot(space, 4), values["check4"] = "1";
    WriteSettings(space, SavedOrder(values));

    Launcher& launcher = space.Start();
    // The key press is real input and goes to the window in front, so this must come first.
    BringToFront(space.Main());
    PressKey(VK_RETURN);
    ASSERT_TRUE(launcher.WaitForExit()) << space.Evidence();

    const std::vector<StartRecord> starts = space.Starts();
    ASSERT_EQ(starts.size(), 1u) << testing_support::ReadFileBytes(space.LogPath());
    EXPECT_TRUE(SamePath(starts[0]["exe"], values["Edit4"])) << starts[0]["exe"];
    EXPECT_EQ(Settings(space), SavedOrder(values));
}

// Two ways to make a write really fail under Wine, where root writes over
// read-only files: another process holds the file open without sharing, or
// the name is taken by a folder.
enum class Blocker { LockedByAnotherProcess, FolderInItsPlace };

struct UnwritableCase {
    const char* exeName;
    Blocker blocker;
    // The caption expected on the box. It follows the exe name up to the first dot, with a capital
    // first letter and the rest in lower case: "ABC.DEF.EXE" gives "Abc".
    const char* title;
};

// GoogleTest finds this function by its name and argument type; without it a failing case would be
// printed as raw bytes.
void PrintTo(const UnwritableCase& c, std::ostream* out) { *out << c.exeName; }

class UnwritableSettings : public testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritableSettings, ErrorBoxComesAfterTheWindowsAndTheProcessEndsWhenItIsClosed) {
    const UnwritableCase& c = GetParam();
    Session space(Workspace(c.exeName));
    const std::string kept = "[tools]\r\nEdit1=kept\r\n";
    // Declared outside the branch so that the lock lasts through the launcher's whole run. It
    // stays null in the folder case, which the check at the end relies on.
    std::unique_ptr<LockedFile> lock;
    if (c.blocker == Blocker::LockedByAnotherProcess) {
        lock = std::make_unique<LockedFile>(space.SettingsPath(), kept);
        // Without the lock the write would succeed and the wait for the box would fail for the
        // wrong reason.
        ASSERT_TRUE(lock->Locked());
    } else {
        PutFolderInPlace(space.SettingsPath());
    }

    Launcher& launcher = space.Start();
    const HWND main = space.Main();
    ASSERT_TRUE(ClickCloseButton(main)) << space.Evidence();

    const HWND box = launcher.WaitForMessageBox();
    ASSERT_NE(box, nullptr) << space.Evidence();
    EXPECT_FALSE(::IsWindowVisible(main)) << space.Evidence();
    // Covers the launcher's other forms too, such as the options window, and not just the main
    // one.
    for (HWND window : launcher.VisibleWindows()) EXPECT_NE(ClassOf(window), facts::kFormClass) << space.Evidence();
    EXPECT_EQ(TextOf(box), c.title);
    EXPECT_EQ(MessageBoxText(box), "Unable to write to " + space.SettingsPath() + ".");
    const std::vector<HWND> buttons = Children(box, "Button");
    ASSERT_EQ(buttons.size(), 1u) << space.Evidence();
    // The process must outlive its windows until the box is answered.
    EXPECT_TRUE(launcher.Running());

    Click(buttons.front());
    EXPECT_TRUE(launcher.WaitForExit()) << space.Evidence();

    if (lock) {
        EXPECT_EQ(lock->Content(), kept);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, UnwritableSettings,
    testing::Values(UnwritableCase{"Kestrum.exe", Blocker::LockedByAnotherProcess, "Kestrum"},
                    UnwritableCase{"ABC.DEF.EXE", Blocker::FolderInItsPlace, "Abc"}),
    [](const testing::TestParamInfo<UnwritableCase>& info) {
        // Test names may not contain dots, so the title is used and not the exe name:
        // "LockedKestrum" and "FolderAbc".
        return std::string(info.param.blocker == Blocker::LockedByAnotherProcess ? "Locked" : "Folder") +
               info.param.title;
    });

// Two copies side by side read the same file at start; whichever exits last
// leaves its values in it.
TEST(Settings, TwoCopiesShareTheFileAndTheLastToExitWins) {
    for (const bool firstExitsLast : {true, false}) {
        SCOPED_TRACE(firstExitsLast ? "first copy exits last" : "second copy exits last");
        Session space(Workspace());
        Values first = DefaultValues(), second = DefaultValues();
        first["Edit3"] = "C:\\first", first["check3"] = "0";
        second["Edit3"] = "C:\\second";

        WriteSettings(space, SavedOrder(first));
        Launcher& launcherA = space.Start();
        const HWND mainA = space.Main();
        // Written after the first copy has its main window and before the second starts, so the
        // two copies hold different values.
        WriteSettings(space, SavedOrder(second));
        HWND mainB = nullptr;
        const auto launcherB = space.StartAnother(mainB);

        Launcher& early = firstExitsLast ? *launcherB : launcherA;
        Launcher& late = firstExitsLast ? launcherA : *launcherB;
        ASSERT_TRUE(ClickCloseButton(firstExitsLast ? mainB : mainA));
        // The early copy must be gone before the other is closed, or the order of their writes
        // would be left to chance.
        ASSERT_TRUE(early.WaitForExit()) << SaveEvidence(early.ProcessId());
        EXPECT_TRUE(late.Running());
        ASSERT_TRUE(ClickCloseButton(firstExitsLast ? mainA : mainB));
        ASSERT_TRUE(late.WaitForExit()) << SaveEvidence(late.ProcessId());

        // The late copy saves what it loaded at its own start, not what the early one has just
        // written: when the first exits last, "C:\first" and the cleared check3 return.
        EXPECT_EQ(Settings(space), SavedOrder(firstExitsLast ? first : second));
    }
}

}  // namespace
