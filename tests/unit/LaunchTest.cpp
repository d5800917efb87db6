// The launch run against real processes: copies of the recorder stand in for
// the bots and write down how they were started.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "../../src/app/Unit1.h"
#include "../common/Files.h"
#include "../common/Processes.h"
#include "../common/StartRecords.h"

namespace {

using testing_support::StartRecord;
using testing_support::TempDir;

std::string CurrentDirectory() {
    char folder[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryA(MAX_PATH, folder);
    return folder;
}

// Puts the current directory back however the test ends.
class CurrentDirectoryChange {
public:
    explicit CurrentDirectoryChange(const std::string& folder) : previous_(CurrentDirectory()) {
        ::SetCurrentDirectoryA(folder.c_str());
    }
    ~CurrentDirectoryChange() { ::SetCurrentDirectoryA(previous_.c_str()); }
    CurrentDirectoryChange(const CurrentDirectoryChange&) = delete;
    CurrentDirectoryChange& operator=(const CurrentDirectoryChange&) = delete;

private:
    std::string previous_;
};

std::vector<DWORD> ChildProcesses() { return testing_support::ChildProcesses(::GetCurrentProcessId()); }

// Every test starts recorders in a fresh folder of its own, with the log of
// their starts in it; the recorders inherit this process's environment.
class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ChildProcesses().empty()) << "a process of an earlier test still runs";
        ASSERT_TRUE(::SetEnvironmentVariableA("KESTRUM_RECORDER_LOG", log_.c_str()));
    }
    void TearDown() override {
        WaitForStartedPrograms();
        ::SetEnvironmentVariableA("KESTRUM_RECORDER_LOG", nullptr);
    }

    // A copy of the recorder at dir\relative, its folders made as needed.
    std::string Recorder(const std::string& relative) const {
        const std::string path = dir_ / relative;
        for (std::size_t slash = relative.find('\\'); slash != std::string::npos; slash = relative.find('\\', slash + 1))
            testing_support::MakeDirectory(dir_ / relative.substr(0, slash));
        testing_support::CopyFileOrFail(testing_support::ProgramFolder() + "recorder.exe", path);
        return path;
    }

    // Waits until every program this test started has exited, so each one
    // has written its record; past the deadline they are ended by their id.
    void WaitForStartedPrograms() const {
        const DWORD deadline = ::GetTickCount() + 20000;
        std::vector<DWORD> children;
        while (!(children = ChildProcesses()).empty()) {
            if (static_cast<LONG>(::GetTickCount() - deadline) > 0) {
                testing_support::EndProcesses(children);
                ADD_FAILURE() << children.size() << " started program(s) still ran after 20 s";
                return;
            }
            ::Sleep(20);
        }
    }

    std::vector<StartRecord> Starts() const {
        WaitForStartedPrograms();
        return testing_support::ReadStartRecords(log_);
    }

    std::vector<std::string> StartedExes() const {
        std::vector<std::string> exes;
        for (const StartRecord& record : Starts()) exes.push_back(record["exe"]);
        return exes;
    }

    TempDir dir_;
    std::string log_ = dir_ / "starts.log";
};

TEST(CommandLine, QuotesThePathOnlyWhenItHoldsABlankOrATab) {
    const struct {
        const char* path;
        const char* commandLine;
    } cases[] = {
        {"C:\\Bots\\bot.exe", "C:\\Bots\\bot.exe"},
        {"C:\\Program Files\\x\\bot.exe", "\"C:\\Program Files\\x\\bot.exe\""},
        {"C:\\Tab\there\\bot.exe", "\"C:\\Tab\there\\bot.exe\""},
        {" ", "\" \""},
        {"", ""},
        {"C:\\Боты\\Мафия.exe", "C:\\Боты\\Мафия.exe"},
    };
    for (const auto& c : cases) EXPECT_EQ(CommandLineFor(c.path), c.commandLine) << "path \"" << c.path << "\"";
}

TEST_F(LaunchTest, ExistenceTestAcceptsOnlyAFileByItsWholeText) {
    const std::string bot = Recorder("bots\\bot.exe");
    testing_support::MakeDirectory(dir_ / "folder.exe");
    const struct {
        std::string path;
        bool exists;
    } cases[] = {
        {bot, true},
        {dir_ / "bots\\..\\bots\\bot.exe", true},
        {"", false},
        {"C:\\", false},
        {dir_ / "bots", false},
        {dir_ / "bots\\", false},
        {dir_ / "folder.exe", false},
        {"\"" + bot + "\"", false},
        {bot + " -x", false},
        {dir_ / "bots\\missing.exe", false},
        {dir_ / "missing\\bot.exe", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsExistingFile(c.path), c.exists) << "path \"" << c.path << "\"";
}

TEST_F(LaunchTest, StartsTheProgramAsItsOwnPathInTheLaunchersDirectory) {
    const std::string bot = Recorder("bots\\bot.exe");
    RunProgram(bot);

    const std::vector<StartRecord> starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    const StartRecord& start = starts[0];
    EXPECT_EQ(start["exe"], bot);
    EXPECT_EQ(start["cmd"], bot) << "a path without blanks goes bare";
    EXPECT_EQ(start.Args(), std::vector<std::string>{bot});
    EXPECT_EQ(start["cwd"], CurrentDirectory()) << "not the program's own folder";
    EXPECT_EQ(start["flags"], "0x0000000000000041");
    EXPECT_EQ(start["show"], "1");
    EXPECT_EQ(start["priority"], "0x0000000000000020");
}

TEST_F(LaunchTest, PathWithBlanksArrivesAsOneArgumentAndStartsExactlyThatFile) {
    const std::string decoy = Recorder("Program.exe");
    const std::string bot = Recorder("Program Files\\x\\bot.exe");
    RunProgram(bot);

    const std::vector<StartRecord> starts = Starts();
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]["exe"], bot) << decoy << " must not start";
    EXPECT_EQ(starts[0]["cmd"], "\"" + bot + "\"");
    EXPECT_EQ(starts[0].Args(), std::vector<std::string>{bot});
}

TEST_F(LaunchTest, TextsThatNameNoProgramFileStartNothing) {
    const std::string bot = Recorder("bots\\bot.exe");
    Recorder("Program.exe");
    const std::string old = Recorder("old\\bot.exe");
    testing_support::SetLastWriteTime(old, 1975, 6, 1);
    ASSERT_TRUE(testing_support::FileExists(old));
    EXPECT_FALSE(IsExistingFile(old)) << "written before 1980";

    const std::string texts[] = {
        "", "C:\\", dir_ / "bots", "\"" + bot + "\"", bot + " -x", dir_ / "bots\\b?t.exe", dir_ / "bots\\*.exe",
        dir_ / "Program Files\\x\\bot.exe", old,
    };
    for (const std::string& text : texts) RunProgram(text);
    EXPECT_EQ(StartedExes(), std::vector<std::string>{});
}

TEST_F(LaunchTest, RelativePathResolvesAgainstTheCurrentDirectoryOnly) {
    const std::string bot = Recorder("bots\\bot.exe");
    {
        const CurrentDirectoryChange change(dir_.Path());
        EXPECT_TRUE(IsExistingFile("bots\\bot.exe"));
        RunProgram("bots\\bot.exe");
    }
    {
        TempDir elsewhere;
        const CurrentDirectoryChange change(elsewhere.Path());
        EXPECT_FALSE(IsExistingFile("bots\\bot.exe"));
        RunProgram("bots\\bot.exe");
        // The test program's own folder holds recorder.exe: it does not count either.
        EXPECT_FALSE(IsExistingFile("recorder.exe"));
        RunProgram("recorder.exe");
    }
    EXPECT_EQ(StartedExes(), std::vector<std::string>{bot});
}

// The handles this process holds. Wine's GetProcessHandleCount answers 0,
// so where it does, every value a handle can have is asked about instead.
DWORD OpenHandleCount() {
    DWORD count = 0;
    if (::GetProcessHandleCount(::GetCurrentProcess(), &count) && count != 0) return count;
    for (ULONG_PTR value = 4; value < 0x10000; value += 4) {
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

TEST_F(LaunchTest, RunProgramKeepsNoHandleOfWhatItStarted) {
    const std::string bot = Recorder("bots\\bot.exe");
    RunProgram(bot);  // whatever the first start sets up for good is not a leak
    WaitForStartedPrograms();
    const DWORD before = OpenHandleCount();
    ASSERT_GT(before, 0u);

    constexpr int kRuns = 5;
    for (int i = 0; i < kRuns; ++i) RunProgram(bot);
    ASSERT_EQ(Starts().size(), 1u + kRuns);
    const DWORD after = OpenHandleCount();
    // Two handles a start (process and thread) would be a leak; allow a little for the system's own.
    EXPECT_LT(static_cast<long>(after) - static_cast<long>(before), kRuns) << before << " -> " << after;
}

// A launch run as a row: per slot one letter, and the programs that start.
//   o  enabled, its own program slotN\bot.exe    -  disabled, its own program
//   s  enabled, the program shared\bot.exe       t  enabled, a text file named x.exe
//   c  enabled, the default "C:\"                e  enabled, empty path
struct RunCase {
    const char* name;
    const char* slots;
    std::vector<std::string> started;
};

const RunCase kRunCases[] = {
    {"every slot in slot order", "oooooooooooo",
     {"slot1", "slot2", "slot3", "slot4", "slot5", "slot6", "slot7", "slot8", "slot9", "slot10", "slot11",
      "slot12"}},
    {"only slot 4 enabled", "---o--------", {"slot4"}},
    {"disabled slots with valid paths", "------------", {}},
    {"the default state", "cccccccccccc", {}},
    {"empty paths", "eeeeeeeeeeee", {}},
    {"one path in two slots", "-s--s-------", {"shared", "shared"}},
    {"a file that is no program", "tot-ooceo--o", {"slot2", "slot5", "slot6", "slot9", "slot12"}},
};

TEST_F(LaunchTest, LaunchRunStartsTheEnabledSlotsInSlotOrder) {
    int number = 0;
    for (const RunCase& c : kRunCases) {
        SCOPED_TRACE(c.name);
        const std::string run = "run" + std::to_string(++number) + "\\";
        testing_support::MakeDirectory(dir_ / run);
        const std::string log = dir_ / (run + "starts.log");
        ASSERT_TRUE(::SetEnvironmentVariableA("KESTRUM_RECORDER_LOG", log.c_str()));

        SlotStates slots;
        for (const Slot& slot : kSlots) {
            const std::string own = run + "slot" + std::to_string(slot.number) + "\\bot.exe";
            SlotState& state = slots[slot.number - 1];
            switch (c.slots[slot.number - 1]) {
                case 'o': state = {true, Recorder(own)}; break;
                case '-': state = {false, Recorder(own)}; break;
                case 's': state = {true, dir_ / (run + "shared\\bot.exe")}; break;
                case 't':
                    state = {true, dir_ / (run + "x.exe")};
                    testing_support::WriteFileBytes(state.path, "not a program\r\n");
                    break;
                case 'c': state = {true, "C:\\"}; break;
                case 'e': state = {true, ""}; break;
            }
        }
        if (std::string(c.slots).find('s') != std::string::npos) Recorder(run + "shared\\bot.exe");

        LaunchRun(slots);
        WaitForStartedPrograms();
        std::vector<std::string> started;
        const std::string folder = dir_ / run;
        const std::string name = "\\bot.exe";
        for (const StartRecord& record : testing_support::ReadStartRecords(log)) {
            const std::string& exe = record["exe"];
            const bool ours = exe.rfind(folder, 0) == 0 && exe.size() > folder.size() + name.size();
            started.push_back(ours ? exe.substr(folder.size(), exe.size() - folder.size() - name.size()) : exe);
        }
        EXPECT_EQ(started, c.started);
    }
}

}  // namespace
