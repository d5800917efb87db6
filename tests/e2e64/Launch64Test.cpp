// The 32-bit launcher on 64-bit Windows, as most users run it: this test
// program runs in a 64-bit prefix (tests/wine64.sh), where the launcher is a
// WOW64 process and its bots may be 64-bit programs. The slots mix the 32-bit
// and the 64-bit build of the recorder; each copy writes down what kind of
// process it is, so the records prove which build was started.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../common/Files.h"
#include "../common/StartRecords.h"
#include "../e2e/Harness.h"

using namespace e2e;
using testing_support::StartRecord;

namespace {

bool IsWow64(HANDLE process) {
    BOOL wow64 = FALSE;
    return ::IsWow64Process(process, &wow64) && wow64;
}

bool SamePath(const std::string& a, const std::string& b) { return ::lstrcmpiA(a.c_str(), b.c_str()) == 0; }

std::string WithoutTrailingSlash(std::string path) {
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

unsigned long long HexValue(const std::string& text) { return text.empty() ? ~0ull : std::stoull(text, nullptr, 16); }

std::string Recorder64Exe() { return testing_support::ProgramFolder() + "recorder64.exe"; }

struct Slot {
    int number;
    std::string path;  // relative to the test folder
    int bits;          // which recorder build is copied there; 0: none (a missing file)
    bool enabled;
};

// The harness's manifest makes this program per-monitor DPI aware, so the
// launcher's button is found and clicked in the screen's own pixels.
TEST(Launch64, TestProgramIsPerMonitorDpiAware) { EXPECT_TRUE(PerMonitorDpiAware()); }

TEST(Launch64, OkStartsThe32And64BitProgramsOfTheEnabledSlotsInOrder) {
    // Only a 32-bit process on 64-bit Windows is a WOW64 process.
    ASSERT_TRUE(IsWow64(::GetCurrentProcess())) << "this test must run in a 64-bit prefix (tests/wine64.sh)";

    Session session(SessionArgs().WithWorkFolder("work"));
    const testing_support::TempDir& dir = session.Dir();
    const std::string work = session.WorkFolder();

    const std::vector<Slot> slots = {
        {1, "bots\\bot01.exe", 64, true},
        {2, "bots\\bot02.exe", 32, true},
        {3, "bots\\bot03.exe", 64, false},
        // A blank (the launcher quotes the path) and Cyrillic letters, which
        // the 64-bit program reads back through the same ANSI code page.
        {6, "bots\\Мои боты\\bot06.exe", 64, true},
        {9, "bots\\missing64.exe", 0, true},
        {11, "bots\\bot11.exe", 32, true},
        {12, "bots\\bot12.exe", 64, true},
    };
    testing_support::MakeDirectory(dir / "bots");
    testing_support::MakeDirectory(dir / "bots\\Мои боты");
    std::string settings = "[tools]\r\n";
    std::vector<std::string> botNames;
    for (const Slot& slot : slots) {
        if (slot.bits) {
            testing_support::CopyFileOrFail(slot.bits == 64 ? Recorder64Exe() : RecorderExe(), dir / slot.path);
            botNames.push_back(slot.path.substr(slot.path.find_last_of('\\') + 1));
        }
        settings += "Edit" + std::to_string(slot.number) + "=" + dir / slot.path + "\r\n";
        settings += "check" + std::to_string(slot.number) + "=" + (slot.enabled ? "1" : "0") + "\r\n";
    }
    // The slots not listed keep their defaults: enabled, "C:\", a folder.
    session.WriteSettings(settings);

    Launcher& launcher = session.Start();
    const HWND main = session.Main();
    EXPECT_TRUE(IsWow64(launcher.Process())) << "the launcher is not running as a 32-bit program on 64-bit Windows";
    // Its texts are read through its own message loop, which may still be
    // busy with the start-up when the window shows.
    HWND ok = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (ok = FindChild(main, "Button", "OK")) != nullptr; })) << session.Evidence();
    Click(ok);
    ASSERT_TRUE(launcher.WaitForExit()) << session.Evidence();
    EXPECT_EQ(launcher.ExitCode(), 0u);

    ASSERT_TRUE(WaitForProcessesGone(botNames)) << "a started program is still running";
    const std::vector<StartRecord> starts = testing_support::ReadStartRecords(session.LogPath());
    std::vector<const Slot*> expected;
    for (const Slot& slot : slots) {
        if (slot.enabled && slot.bits) expected.push_back(&slot);
    }
    ASSERT_EQ(starts.size(), expected.size()) << testing_support::ReadFileBytes(session.LogPath());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Slot& slot = *expected[i];
        const std::string path = dir / slot.path;
        SCOPED_TRACE("slot " + std::to_string(slot.number) + ": " + path);
        const StartRecord& start = starts[i];
        EXPECT_TRUE(SamePath(start["exe"], path)) << start["exe"];
        EXPECT_EQ(start["bits"], std::to_string(slot.bits));
        EXPECT_EQ(start["wow64"], slot.bits == 32 ? "1" : "0");
        EXPECT_EQ(start["cmd"], path.find(' ') == std::string::npos ? path : "\"" + path + "\"");
        EXPECT_EQ(start.Args(), std::vector<std::string>{path});
        EXPECT_EQ(HexValue(start["flags"]), 0x41u);
        EXPECT_EQ(start["show"], "1");
        EXPECT_EQ(HexValue(start["priority"]), 0x20u);
        EXPECT_TRUE(SamePath(WithoutTrailingSlash(start["cwd"]), WithoutTrailingSlash(work))) << start["cwd"];
    }

    // The settings are written at the exit as on 32-bit Windows, beside the
    // launcher (no redirection of a WOW64 process's files there).
    const std::string saved = session.ReadSettings();
    for (const Slot& slot : slots) {
        EXPECT_NE(saved.find("\r\nEdit" + std::to_string(slot.number) + "=" + dir / slot.path + "\r\n"),
                  std::string::npos)
            << saved;
    }
    EXPECT_NE(saved.find("\r\ncheck3=0\r\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\r\nEdit4=C:\\\r\n"), std::string::npos) << saved;
}

}  // namespace
