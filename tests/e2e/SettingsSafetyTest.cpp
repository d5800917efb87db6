// The user's settings survive what a user's machine does to them: the
// session ends with the launcher open, another program holds the file at
// start, copies of the launcher close at the same moment, the disk is full,
// the launcher runs from a folder whose path is longer than the system's
// path buffer. Each case runs the real Kestrum.exe and looks at what the
// user sees and what ends up on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <thread>

#include "Harness.h"

using namespace e2e;
using testing_support::FileExists;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;
using testing_support::Wide;

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct OwnedFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~OwnedFile() { Close(); }
    void Close() {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
        handle = INVALID_HANDLE_VALUE;
    }
};

// Clicks the only button of the launcher's error box and checks its text.
void AcceptErrorBox(const Launcher& launcher, const std::string& settings) {
    const HWND box = launcher.WaitForMessageBox();
    ASSERT_NE(box, nullptr) << SaveEvidence(launcher.ProcessId(), "no-box");
    EXPECT_EQ(MessageBoxText(box), "Unable to write to " + settings + ".");
    const std::vector<HWND> buttons = Children(box, "Button");
    ASSERT_EQ(buttons.size(), 1u);
    Click(buttons.front());
}

// ---- 1. the session ends with the launcher open -----------------------------

const char kUserFile[] = "[user]\r\nkey=value\r\n[tools]\r\nEdit1=C:\\mine.exe\r\ncheck1=0\r\n";

struct SessionCase {
    const char* name;
    bool saveFails;
    bool optionsOpen;  // the user is in the options window, shown modally
};

class SessionEnd : public testing::TestWithParam<SessionCase> {};

// As the system ends a session: WM_QUERYENDSESSION to each top-level window,
// then WM_ENDSESSION (TRUE) to each; once they have returned, the process is
// ended. Here the ending is the sandbox's, when the test is done.
TEST_P(SessionEnd, TheNormalExitRunsBeforeEndSessionReturns) {
    const SessionCase& c = GetParam();
    Session sandbox;
    const std::string settings = sandbox.SettingsPath();
    WriteFileBytes(settings, kUserFile);
    std::unique_ptr<Immutable> immutable;
    if (c.saveFails) {
        immutable = std::make_unique<Immutable>(settings);
        if (!immutable->Engaged()) GTEST_SKIP() << immutable->WhyNot();
    }
    Launcher* launcher = &sandbox.Start();
    const OptionsControls controls = FindOptionsControls(*launcher);
    ASSERT_EQ(controls.edits.size(), std::size_t{facts::kSlotCount}) << sandbox.Evidence(c.name);
    ASSERT_TRUE(SetTextOf(controls.edits[1], "C:\\changed\\bot.exe"));
    if (c.optionsOpen) {
        const HWND settingsButton = FindChild(sandbox.Main(), "Button", "Настройки");
        ASSERT_NE(settingsButton, nullptr);
        ::PostMessageA(settingsButton, BM_CLICK, 0, 0);
        ASSERT_NE(launcher->WaitForWindow(facts::kOptionsCaption), nullptr) << sandbox.Evidence(c.name);
    }

    const std::vector<HWND> windows = launcher->AllWindows();
    for (HWND window : windows) {
        DWORD_PTR answer = 0;
        ASSERT_TRUE(::SendMessageTimeoutA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000,
                                          &answer));
        EXPECT_TRUE(answer) << "the launcher lets the session end";
    }
    bool returned = false;
    std::thread system([&] {
        for (HWND window : windows) {
            DWORD_PTR answer = 0;
            ::SendMessageTimeoutA(window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_NORMAL, 30000, &answer);
        }
        returned = true;
    });
    if (c.saveFails) {
        // The box is up while WM_ENDSESSION has not returned yet.
        AcceptErrorBox(*launcher, settings);
    }
    system.join();
    ASSERT_TRUE(returned);
    // The file is checked before the launcher could finish anything else;
    // had the system not ended it, it would end by itself, with no second save.
    const std::string after = ReadFileBytes(settings);
    EXPECT_TRUE(launcher->WaitForExit()) << sandbox.Evidence(c.name);
    EXPECT_EQ(launcher->ExitCode(), 0u);
    EXPECT_EQ(ReadFileBytes(settings), after);
    if (c.saveFails) {
        EXPECT_EQ(after, kUserFile);
    } else {
        EXPECT_TRUE(Contains(after, "Edit2=C:\\changed\\bot.exe\r\n")) << after;
        EXPECT_TRUE(Contains(after, "Edit1=C:\\mine.exe\r\n")) << after;
        EXPECT_TRUE(Contains(after, "[user]\r\nkey=value\r\n")) << after;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, SessionEnd,
                         testing::Values(SessionCase{"Saved", false, false}, SessionCase{"SavedFromTheOpenOptionsWindow", false, true},
                                         SessionCase{"SaveFailsWithTheBox", true, false}),
                         [](const testing::TestParamInfo<SessionCase>& info) { return std::string(info.param.name); });

// ---- 2. another program holds the file while the launcher starts ------------

struct LockedCase {
    const char* name;
    bool userChangesSlot2;
};

class LockedAtStart : public testing::TestWithParam<LockedCase> {};

TEST_P(LockedAtStart, ValuesTheUserNeverSawDoNotReplaceTheStoredOnes) {
    const LockedCase& c = GetParam();
    Session sandbox;
    const std::string settings = sandbox.SettingsPath();
    WriteFileBytes(settings, kUserFile);
    std::optional<LockedFile> lock(std::in_place, settings);  // another program holds it, sharing nothing
    ASSERT_TRUE(lock->Locked());

    Launcher* launcher = &sandbox.Start();
    const OptionsControls controls = FindOptionsControls(*launcher);
    ASSERT_EQ(controls.edits.size(), std::size_t{facts::kSlotCount}) << sandbox.Evidence(c.name);
    EXPECT_EQ(TextOf(controls.edits[0]), "C:\\") << "the file could not be read: the defaults show";
    lock.reset();  // the other program lets go once the launcher is up
    if (c.userChangesSlot2) {
        ASSERT_TRUE(SetTextOf(controls.edits[1], "C:\\new.exe"));
    }

    ASSERT_TRUE(sandbox.CloseByMessage()) << sandbox.Evidence(c.name);
    EXPECT_EQ(launcher->ExitCode(), 0u);
    const std::string after = ReadFileBytes(settings);
    EXPECT_TRUE(Contains(after, "Edit1=C:\\mine.exe\r\n")) << after;
    EXPECT_TRUE(Contains(after, "check1=0\r\n")) << after;
    EXPECT_TRUE(Contains(after, "[user]\r\nkey=value\r\n")) << after;
    EXPECT_EQ(Contains(after, "Edit2=C:\\new.exe\r\n"), c.userChangesSlot2) << after;
}

INSTANTIATE_TEST_SUITE_P(Settings, LockedAtStart,
                         testing::Values(LockedCase{"NothingChanged", false}, LockedCase{"OnePathChanged", true}),
                         [](const testing::TestParamInfo<LockedCase>& info) { return std::string(info.param.name); });

// ---- 3. copies that close at the same moment ---------------------------------

std::string CopiesFile() {
    std::string text = "[before]\r\n";
    for (int i = 0; i < 20; ++i) text += "line" + std::to_string(i) + "=kept before the slots\r\n";
    text += "[tools]\r\n";
    for (int n = 1; n <= facts::kSlotCount; ++n) text += "Edit" + std::to_string(n) + "=C:\\start\\bot" + std::to_string(n) + ".exe\r\n";
    for (int n = 1; n <= facts::kSlotCount; ++n) text += "check" + std::to_string(n) + "=1\r\n";
    text += "[after]\r\n";
    for (int i = 0; i < 20; ++i) text += "line" + std::to_string(i) + "=kept after the slots\r\n";
    return text;
}

std::string CopyPath(int copy, int slot) {
    return "C:\\copy" + std::to_string(copy) + "\\bot" + std::to_string(slot) + ".exe";
}

// What went wrong with the file, or empty: the other sections whole, and the
// twelve paths all from one copy.
std::string Damage(const std::string& settings, int copies) {
    ForgetProfileCache(settings);
    std::string damage;
    for (const ProfileSection& section : ReadProfile(settings)) {
        if (section.name == "before" || section.name == "after") {
            if (section.entries.size() != 20) damage += "[" + section.name + "] has " + std::to_string(section.entries.size()) + " entries; ";
        }
    }
    const std::string bytes = ReadFileBytes(settings);
    if (!Contains(bytes, "[before]") || !Contains(bytes, "[after]")) damage += "a section is gone; ";
    int winner = 0;
    for (int copy = 1; copy <= copies; ++copy) {
        if (Contains(bytes, "Edit1=" + CopyPath(copy, 1) + "\r\n")) winner = copy;
    }
    if (winner == 0) return damage + "no copy's Edit1; file:\n" + bytes;
    for (int n = 1; n <= facts::kSlotCount; ++n) {
        if (!Contains(bytes, "Edit" + std::to_string(n) + "=" + CopyPath(winner, n) + "\r\n"))
            damage += "Edit" + std::to_string(n) + " not from copy " + std::to_string(winner) + "; ";
        if (!Contains(bytes, "check" + std::to_string(n) + "=1\r\n")) damage += "check" + std::to_string(n) + " lost; ";
    }
    return damage.empty() ? damage : damage + "file:\n" + bytes;
}

TEST(SettingsCopies, CopiesClosedAtOnceKeepTheFileWholeAndTheLastOneWins) {
    const int rounds = static_cast<int>(EnvironmentNumber("KESTRUM_COPIES_ROUNDS", 6));
    const int copies = static_cast<int>(EnvironmentNumber("KESTRUM_COPIES", 4));
    int damaged = 0;
    for (int round = 1; round <= rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Session sandbox;
        const std::string settings = sandbox.SettingsPath();
        WriteFileBytes(settings, CopiesFile());
        std::vector<std::unique_ptr<Launcher>> launchers;
        std::vector<HWND> mains;
        for (int copy = 1; copy <= copies; ++copy) {
            launchers.push_back(std::make_unique<Launcher>(sandbox.Exe()));
            const HWND main = launchers.back()->WaitForWindow(facts::kMainCaption);
            ASSERT_NE(main, nullptr) << DescribeWindows(launchers.back()->ProcessId());
            mains.push_back(main);
            const OptionsControls controls = FindOptionsControls(*launchers.back());
            ASSERT_EQ(controls.edits.size(), std::size_t{facts::kSlotCount});
            for (int n = 1; n <= facts::kSlotCount; ++n) ASSERT_TRUE(SetTextOf(controls.edits[n - 1], CopyPath(copy, n)));
        }
        for (HWND main : mains) ::PostMessageA(main, WM_CLOSE, 0, 0);
        for (const auto& launcher : launchers) {
            ASSERT_TRUE(launcher->WaitForExit()) << DescribeWindows(launcher->ProcessId());
            EXPECT_EQ(launcher->ExitCode(), 0u);
        }
        const std::string damage = Damage(settings, copies);
        if (!damage.empty()) {
            ++damaged;
            ADD_FAILURE() << damage;
        }
    }
    std::cout << "copies " << copies << ", rounds " << rounds << ", damaged files " << damaged << std::endl;
}

// ---- 4. a full disk ------------------------------------------------------------

// A 1 MB tmpfs mounted on a folder while it lives; Mounted() false where
// this user may not mount.
class SmallDisk {
public:
    explicit SmallDisk(const std::string& folder) : folder_(folder), unix_(UnixPathOf(folder)) {
        testing_support::MakeDirectory(folder_);
        WriteFileBytes(folder_ + "\\unmounted", "");
        if (unix_.empty()) return;
        if (!FileExists("Z:\\bin\\mount")) {
            ADD_FAILURE() << "/bin/mount is missing (Debian package mount; scripts/setup.sh installs it)";
            return;
        }
        // What the folder held is hidden while the tmpfs is on it.
        StartUnixCommand("/bin/mount -t tmpfs -o size=1m tmpfs " + unix_);
        mounted_ = WaitUntil([&] { return !FileExists(folder_ + "\\unmounted"); }, 5s);
    }
    ~SmallDisk() {
        if (!mounted_) return;
        // Wine's server lets go of the launcher's executable, which lives on
        // this disk, a moment after the process has ended; a plain unmount
        // then finds the disk busy. A lazy one takes it off the folder at
        // once and frees it when the last file on it is closed.
        StartUnixCommand("/bin/umount -l " + unix_);
        if (!WaitUntil([&] { return FileExists(folder_ + "\\unmounted"); }, 10s))
            ADD_FAILURE() << "could not unmount " << unix_;
    }
    bool Mounted() const { return mounted_; }

    // Writes a filler file until the disk takes no more.
    void Fill() const {
        OwnedFile filler;
        filler.handle = ::CreateFileA((folder_ + "\\filler").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(filler.handle, INVALID_HANDLE_VALUE);
        const std::string chunk(4096, 'f');
        DWORD written = 0;
        for (DWORD size = 4096; size > 0; size /= 2) {
            while (::WriteFile(filler.handle, chunk.data(), size, &written, nullptr) && written == size) {
            }
        }
    }

private:
    std::string folder_, unix_;
    bool mounted_ = false;
};

std::string FileNearlyAPage() {
    std::string text = "[tools]\r\n";
    for (int n = 1; n <= facts::kSlotCount; ++n) text += "Edit" + std::to_string(n) + "=C:\\bot" + std::to_string(n) + ".exe\r\n";
    for (int n = 1; n <= facts::kSlotCount; ++n) text += "check" + std::to_string(n) + "=1\r\n";
    for (int s = 0; text.size() < 3700; ++s) {
        text += "[other" + std::to_string(s) + "]\r\n";
        for (int i = 0; i < 8; ++i) text += "key" + std::to_string(i) + "=a value of the user's own\r\n";
    }
    text += "[last]\r\nend=";
    text += std::string(3999 - text.size() - 2, 'z');
    text += "\r\n";
    return text;
}

struct DiskCase {
    const char* name;
    bool fileThere;
};

class FullDisk : public testing::TestWithParam<DiskCase> {};

TEST_P(FullDisk, TheSaveFailsVisiblyAndLosesNothing) {
    const DiskCase& c = GetParam();
    testing_support::TempDir dir;
    SmallDisk disk(dir / "disk");
    if (!disk.Mounted()) GTEST_SKIP() << "a tmpfs cannot be mounted here (needs root and mount): " << dir.Path();
    const std::string folder = dir / "disk\\";
    testing_support::CopyFileOrFail(KestrumExe(), folder + "Kestrum.exe");
    const std::string settings = folder + "Options.ini";
    const std::string before = FileNearlyAPage();
    ASSERT_EQ(before.size(), 3999u);
    if (c.fileThere) WriteFileBytes(settings, before);
    disk.Fill();
    {
        Launcher launcher(folder + "Kestrum.exe");
        const HWND main = launcher.WaitForWindow(facts::kMainCaption);
        ASSERT_NE(main, nullptr) << DescribeWindows(launcher.ProcessId());
        const OptionsControls controls = FindOptionsControls(launcher);
        ASSERT_EQ(controls.edits.size(), std::size_t{facts::kSlotCount});
        // A path longer than the one stored: the file has to grow.
        ASSERT_TRUE(SetTextOf(controls.edits[0], "C:\\" + std::string(300, 'p') + ".exe"));
        ::PostMessageA(main, WM_CLOSE, 0, 0);
        AcceptErrorBox(launcher, settings);
        ASSERT_TRUE(launcher.WaitForExit()) << DescribeWindows(launcher.ProcessId());
        EXPECT_EQ(launcher.ExitCode(), 0u);
    }
    if (c.fileThere) {
        EXPECT_EQ(ReadFileBytes(settings), before) << "the file as it was, every section and line";
    } else {
        EXPECT_FALSE(FileExists(settings)) << "no empty file left";
    }
    WIN32_FIND_DATAA found;
    const HANDLE find = ::FindFirstFileA((folder + "*.tmp").c_str(), &found);
    EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "a copy was left behind: " << found.cFileName;
    if (find != INVALID_HANDLE_VALUE) ::FindClose(find);
}

INSTANTIATE_TEST_SUITE_P(Settings, FullDisk,
                         testing::Values(DiskCase{"FileGrows", true}, DiskCase{"NoFileBefore", false}),
                         [](const testing::TestParamInfo<DiskCase>& info) { return std::string(info.param.name); });

// ---- 5. a launcher path longer than the system's path buffer --------------------

// A top-level window of the process with this caption (and class, if given).
HWND FindTopLevel(DWORD pid, const std::string& caption, bool visibleOnly, const std::string& className = {}) {
    for (HWND window : TopLevelWindows(pid, visibleOnly)) {
        if (TextOf(window) == caption && (className.empty() || ClassOf(window) == className)) return window;
    }
    return nullptr;
}

TEST(LongLauncherPath, NoOtherFolderSettingsFileIsReadOrWrittenAndTheExitShowsTheBox) {
    testing_support::TempDir dir;
    // Folders of 40 characters, each with a settings file of its own, deeper
    // than MAX_PATH: a cut path would end in one of them.
    const char kParent[] = "[tools]\r\nEdit1=C:\\parent.exe\r\ncheck1=0\r\n";
    std::vector<std::string> parents;
    std::string folder = dir.Path();
    // The A functions that remove the temporary folder stop at MAX_PATH.
    struct DeepRemover {
        std::string top, unixTop;
        ~DeepRemover() {
            if (unixTop.empty()) return;
            StartUnixCommand("/bin/rm -rf " + unixTop);
            WaitUntil([&] { return !FileExists(top); }, 10s);
        }
    } remover{dir / std::string(39, 'd'), {}};
    while (folder.size() < 300) {
        folder += std::string(39, 'd') + "\\";
        ASSERT_TRUE(::CreateDirectoryW(Wide(folder).c_str(), nullptr)) << folder.size();
        if (remover.unixTop.empty()) remover.unixTop = UnixPathOf(remover.top);
        const std::string ini = folder + "Options.ini";
        OwnedFile file;
        file.handle = ::CreateFileW(Wide(ini).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file.handle, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        ::WriteFile(file.handle, kParent, sizeof kParent - 1, &written, nullptr);
        parents.push_back(ini);
    }
    // The launcher's own folder has no settings file yet.
    folder += std::string(30, 'k') + "\\";
    ASSERT_TRUE(::CreateDirectoryW(Wide(folder).c_str(), nullptr));
    const std::string exe = folder + "Kestrum.exe";
    ASSERT_GT(exe.size(), static_cast<std::size_t>(MAX_PATH));
    ASSERT_TRUE(::CopyFileW(Wide(KestrumExe()).c_str(), Wide(exe).c_str(), FALSE));

    // CreateProcess under Wine looks a program up through a MAX_PATH buffer;
    // Wine's loader, started from the Unix side, takes any length.
    const std::string unixExe = UnixPathOf(exe);
    if (unixExe.empty() || !FileExists("Z:\\usr\\bin\\wine")) GTEST_SKIP() << "no Unix side to start Wine's loader from";
    ASSERT_TRUE(StartUnixCommand("/usr/bin/wine " + unixExe));
    DWORD pid = 0;
    HWND main = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        // No other launcher runs beside an end-to-end test.
        if (!(main = ::FindWindowA(facts::kFormClass, facts::kMainCaption)) || !::IsWindowVisible(main)) return false;
        ::GetWindowThreadProcessId(main, &pid);
        return true;
    })) << "the launcher did not come up from " << exe.size() << " characters";
    struct Ender {
        HANDLE process;
        ~Ender() {
            if (!process) return;
            if (::WaitForSingleObject(process, 0) == WAIT_TIMEOUT) ::TerminateProcess(process, 99);
            ::WaitForSingleObject(process, 5000);
            ::CloseHandle(process);
        }
    } ender{::OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION, FALSE, pid)};
    ASSERT_NE(ender.process, nullptr);
    PROCESS_INFORMATION info{};
    info.dwProcessId = pid;
    info.hProcess = ender.process;

    // What the launcher loaded shows in the options window.
    const HWND settingsButton = FindChild(main, "Button", "Настройки");
    ASSERT_NE(settingsButton, nullptr) << DescribeWindows(info.dwProcessId);
    ::PostMessageA(settingsButton, BM_CLICK, 0, 0);
    HWND options = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (options = FindTopLevel(info.dwProcessId, facts::kOptionsCaption, true)) != nullptr; }))
        << SaveEvidence(info.dwProcessId, "no-options");
    std::vector<HWND> edits = Children(options, "Edit");
    std::sort(edits.begin(), edits.end(), [](HWND a, HWND b) { return ::GetDlgCtrlID(a) < ::GetDlgCtrlID(b); });
    ASSERT_EQ(edits.size(), std::size_t{facts::kSlotCount});
    EXPECT_EQ(TextOf(edits[0]), "C:\\") << "a parent folder's settings file was read";
    ::PostMessageA(FindChild(options, "Button", "ОК"), BM_CLICK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return FindTopLevel(info.dwProcessId, facts::kOptionsCaption, true) == nullptr; }));

    ::PostMessageA(main, WM_CLOSE, 0, 0);
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = FindTopLevel(info.dwProcessId, "Kestrum", true, "#32770")) != nullptr; }))
        << DescribeWindows(info.dwProcessId);
    EXPECT_EQ(MessageBoxText(box), "Unable to write to " + folder + "Options.ini.");
    const std::vector<HWND> buttons = Children(box, "Button");
    ASSERT_EQ(buttons.size(), 1u);
    Click(buttons.front());
    ASSERT_EQ(::WaitForSingleObject(info.hProcess, 15000), WAIT_OBJECT_0);

    for (const std::string& parent : parents) EXPECT_EQ(testing_support::ReadFileWide(parent).value_or("<none>"), kParent) << parent;
    EXPECT_EQ(testing_support::ReadFileWide(folder + "Options.ini").value_or("<none>"), "<none>");
}

}  // namespace

namespace {

// ---- a value the load gives cut ---------------------------------------------------

// A path arrives at most 2047 characters long; the file keeps the rest as
// long as the user leaves the field as it was shown, whatever else changes.
TEST(SettingsLongValue, APathThatArrivedCutStaysWholeInTheFileUnlessTheUserChangesIt) {
    struct LongCase {
        std::size_t length;
        bool userChangesIt;
    };
    const LongCase kCases[] = {{2047, false}, {2048, false}, {5000, false}, {5000, true}};
    for (const LongCase& c : kCases) {
        SCOPED_TRACE(std::to_string(c.length) + (c.userChangesIt ? " characters, changed" : " characters"));
        std::string path = "C:\\";
        while (path.size() < c.length) path += static_cast<char>('0' + path.size() % 10);
        Session sandbox;
        const std::string settings = sandbox.SettingsPath();
        WriteFileBytes(settings, "[tools]\r\nEdit1=" + path + "\r\ncheck2=1\r\n");

        Launcher& launcher = sandbox.Start();
        const OptionsControls controls = FindOptionsControls(launcher);
        ASSERT_EQ(controls.edits.size(), std::size_t{facts::kSlotCount}) << sandbox.Evidence("long value");
        EXPECT_EQ(TextOf(controls.edits[0]), path.substr(0, 2047));
        if (c.userChangesIt) {
            ASSERT_TRUE(SetTextOf(controls.edits[0], path.substr(0, 2047) + "x"));
        }
        ASSERT_TRUE(SetTextOf(controls.edits[1], "C:\\other.exe"));  // something else the user changed

        ASSERT_TRUE(sandbox.CloseByMessage()) << sandbox.Evidence("long value");
        const std::string after = ReadFileBytes(settings);
        EXPECT_TRUE(Contains(after, "Edit1=" + (c.userChangesIt ? path.substr(0, 2047) + "x" : path) + "\r\n"))
            << after.size() << " bytes";
        EXPECT_TRUE(Contains(after, "Edit2=C:\\other.exe\r\n"));
    }
}

}  // namespace
