// What the launcher does with the names it builds and with what an earlier
// save left behind:
// - a renamed launcher (K.exe) whose own path fits the system's path buffer
//   but whose settings path, or a name the save builds beside it, does not:
//   the defaults show, the exit shows the box, and nothing is written, not
//   beside the file and not in the current folder;
// - a save that was ended while it wrote the file in place: the next start
//   finishes it from its journal before it reads, and its exit removes the
//   leftovers under our names (and only those) beside the file;
// - the same of release 0.3, which left its checked copy (".kstsav") beside
//   the file or in the temporary folder: the next start makes the file whole
//   from it before it reads, and removes it.
#include <gtest/gtest.h>

#include <algorithm>

#include "../../src/base/Handles.h"
#include "../../src/profile/IntegerText.h"
#include "../../src/profile/Journal.h"
#include "../../src/profile/TargetFacts.h"
#include "../../src/profile/WorkingNames.h"
#include "Harness.h"

using namespace e2e;

namespace {

using testing_support::FileExists;
using testing_support::Wide;
using testing_support::ReadFileBytes;
using testing_support::WriteFileBytes;

const char kUserFile[] = "[user]\r\nkey=value\r\n[tools]\r\nEdit1=C:\\kept\\bot.exe\r\ncheck1=0\r\n";

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    const HANDLE find = ::FindFirstFileW((Wide(folder) + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        std::string name(found.cFileName, found.cFileName + ::lstrlenW(found.cFileName));  // ASCII names here
        if (name != "." && name != "..") names.push_back(name);
    } while (::FindNextFileW(find, &found));
    ::FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

// ---- names too long to be used whole -----------------------------------------

struct LongCase {
    std::size_t settingsLength;  // of the path "...\Options.ini"
    bool fileThere;
};

class RenamedLauncherInADeepFolder : public testing::TestWithParam<LongCase> {};

TEST_P(RenamedLauncherInADeepFolder, ShowsTheDefaultsWritesNothingAnywhereAndTheExitShowsTheBox) {
    const LongCase& c = GetParam();
    testing_support::TempDir dir, work;
    // A folder that makes the settings path exactly as long as asked.
    const std::size_t folderLength = c.settingsLength - std::size("Options.ini") + 1;
    std::string folder = dir.Path();
    while (folder.size() < folderLength) {
        // Pieces of 40 until the last, which takes what is left (at least one).
        const std::size_t left = folderLength - folder.size();
        folder += std::string(left > 62 ? 40 : left - 1, 'd') + "\\";
        ASSERT_TRUE(::CreateDirectoryW(Wide(folder).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    }
    ASSERT_EQ(folder.size(), folderLength);
    const std::string exe = folder + "K.exe", settings = folder + "Options.ini";
    ASSERT_LT(exe.size(), static_cast<std::size_t>(MAX_PATH)) << "the launcher's own path fits";
    ASSERT_TRUE(::CopyFileW(Wide(KestrumExe()).c_str(), Wide(exe).c_str(), FALSE));
    if (c.fileThere) {
        ASSERT_TRUE(testing_support::WriteFileWide(settings, kUserFile)) << settings;
    }
    const std::vector<std::string> before = Names(folder);
    struct Cleaner {
        std::string folder;
        ~Cleaner() {
            for (const std::string& name : Names(folder)) ::DeleteFileW(Wide(folder + name).c_str());
            // The A functions that remove the temporary folder stop at MAX_PATH.
            for (std::string f = folder; f.size() > 200;) {
                ::RemoveDirectoryW(Wide(f).c_str());
                f = f.substr(0, f.rfind('\\', f.size() - 2) + 1);
            }
        }
    } cleaner{folder};

    Launcher launcher(exe, work.Path());
    ASSERT_NE(launcher.WaitForWindow("Kestrum"), nullptr) << "the launcher did not come up";
    const OptionsControls controls = FindOptionsControls(launcher);
    ASSERT_EQ(controls.edits.size(), 12u);
    EXPECT_EQ(TextOf(controls.edits[0]), "C:\\") << "the file was read though it cannot be saved";
    EXPECT_TRUE(IsChecked(controls.checkBoxes[0]));

    ASSERT_TRUE(ClickCloseButton(launcher.WaitForWindow("Kestrum")));
    const HWND box = launcher.WaitForMessageBox();
    ASSERT_NE(box, nullptr) << "no box at exit";
    EXPECT_EQ(MessageBoxText(box), "Unable to write to " + settings + ".");
    const std::vector<HWND> buttons = Children(box, "Button");
    ASSERT_EQ(buttons.size(), 1u);
    Click(buttons.front());
    ASSERT_TRUE(launcher.WaitForExit());

    EXPECT_EQ(testing_support::ReadFileWide(settings).value_or("<none>"), c.fileThere ? kUserFile : "<none>");
    EXPECT_EQ(Names(folder), before) << "something was made beside the settings file";
    EXPECT_EQ(Names(work.Path()), std::vector<std::string>{}) << "something was written into the current folder";
}

// From the first length the save's working names do not fit to lengths the
// system's path buffer does not hold.
INSTANTIATE_TEST_SUITE_P(Settings, RenamedLauncherInADeepFolder,
                         testing::Values(LongCase{MAX_PATH - 7, true}, LongCase{MAX_PATH - 1, true},
                                         LongCase{MAX_PATH - 1, false}, LongCase{MAX_PATH, true},
                                         LongCase{MAX_PATH + 5, false}),
                         [](const testing::TestParamInfo<LongCase>& info) {
                             return std::to_string(info.param.settingsLength) +
                                    (info.param.fileThere ? "_FileThere" : "_NoFile");
                         });

// ---- what an earlier save left ----------------------------------------------

TEST(SettingsRecovery, TheNextStartFinishesATornWriteFromItsJournalAndItsExitRemovesItsOwnLeftCopy) {
    // The file torn by a write in place that was ended, its journal whole beside it.
    const std::string old = kUserFile;
    const std::string whole = std::string(kUserFile).replace(std::string(kUserFile).find("C:\\kept"), 7, "C:\\new");
    const std::string torn = whole.substr(0, 40) + old.substr(40);
    Session session;
    const std::string settings = session.SettingsPath();
    WriteFileBytes(settings, torn);
    const std::optional<profile::FileIdentity> identity = profile::IdentityOfFile(settings);
    ASSERT_TRUE(identity);
    WriteFileBytes(settings + ".kstjnl", profile::EncodeJournal(profile::JournalOf(*identity, old, whole)));
    // Ours: a copy left under the copy's name, whatever it holds.
    WriteFileBytes(settings + ".kstnew", "[user]\r\nkey=val");
    // Under 0.3's copy's name, but no copy a save of 0.3 made: removed.
    WriteFileBytes(settings + ".kstsav", "theirs");
    // Not ours, though alike: no version of the launcher made them.
    const char* const kTheirs[] = {"kst1.tmp", "kstA2F.tmp", "kst9C0E.tmp", "kst.tmp", "kstnotes.tmp",
                                   "kst12345.tmp", "other.tmp", "Other.ini.kstnew", "Other.ini.kstsav"};
    for (const char* name : kTheirs) WriteFileBytes(session.Dir() / name, "theirs");

    Launcher& launcher = session.Start();
    const OptionsControls controls = FindOptionsControls(launcher);
    ASSERT_EQ(controls.edits.size(), 12u) << session.Evidence("recovery");
    EXPECT_EQ(TextOf(controls.edits[0]), "C:\\new\\bot.exe") << "the save was not finished before the load";
    EXPECT_FALSE(IsChecked(controls.checkBoxes[0]));
    EXPECT_EQ(ReadFileBytes(settings), whole);
    EXPECT_FALSE(FileExists(settings + ".kstjnl"));
    EXPECT_FALSE(FileExists(settings + ".kstsav"));
    ASSERT_TRUE(session.CloseByMessage()) << session.Evidence("recovery");
    EXPECT_EQ(ReadFileBytes(settings).find("[user]\r\nkey=value\r\n"), 0u);
    EXPECT_FALSE(FileExists(settings + ".kstnew"));
    for (const char* name : kTheirs) EXPECT_EQ(ReadFileBytes(session.Dir() / name), "theirs") << name;
}

// A save of a 37 MB file whose write in place was cut two pages in: the
// journal holds the pages from the first change to the end, more than the
// read of a file allows, and the next start still finishes it. The copies a
// save may leave (beside the file, and in the temporary folder) are gone
// once the window is up, before anything is changed or saved.
TEST(SettingsRecovery, TheNextStartFinishesACutWriteOfA37MegabyteFileAndLeavesNoCopyOfOurs) {
    std::string old = "[tools]\r\nEdit1=C:\\kept\\bot.exe\r\ncheck1=0\r\n";
    const std::string filler = "note=the user's own words, long enough to fill a line\r\n";
    for (std::size_t s = 0; old.size() < 37u * 1024 * 1024; ++s) old += "[user" + std::to_string(s) + "]\r\n" + filler;
    const std::string whole = std::string(old).replace(old.find("C:\\kept"), 7, "C:\\new\\longer");
    const std::string torn = whole.substr(0, 8192) + old.substr(8192);
    Session session;
    const std::string settings = session.SettingsPath();
    WriteFileBytes(settings, torn);
    const profile::Target target = profile::InspectTarget(settings);
    const std::optional<profile::FileIdentity> identity = profile::IdentityOfFile(settings);
    ASSERT_TRUE(identity && target.index);
    const std::string journal = profile::EncodeJournal(profile::JournalOf(*identity, old, whole));
    ASSERT_GT(journal.size(), 32u * 1024 * 1024);
    WriteFileBytes(settings + ".kstjnl", journal);
    const std::optional<profile::WorkingNames> temp = profile::InTemporaryFolder(target.file, target.index);
    ASSERT_TRUE(temp);
    for (const std::string& copy : {settings + ".kstnew", temp->made}) WriteFileBytes(copy, "[tools]\r\n");

    Launcher& launcher = session.Start();
    const OptionsControls controls = FindOptionsControls(launcher);
    ASSERT_EQ(controls.edits.size(), 12u) << session.Evidence("recovery");
    EXPECT_EQ(TextOf(controls.edits[0]), "C:\\new\\longer\\bot.exe") << "the write was not finished before the load";
    EXPECT_TRUE(ReadFileBytes(settings) == whole) << "the file is not the new one";
    for (const std::string& left : {settings + ".kstjnl", settings + ".kstnew", temp->made})
        EXPECT_FALSE(FileExists(left)) << left << " is still there after the start";
    ASSERT_TRUE(session.CloseByMessage()) << session.Evidence("recovery");
    // The exit writes the 22 keys the file lacks into [tools]; every other byte stays.
    const std::string saved = ReadFileBytes(settings);
    EXPECT_TRUE(saved.starts_with("[tools]\r\nEdit1=C:\\new\\longer\\bot.exe\r\ncheck1=0\r\n"));
    EXPECT_TRUE(saved.ends_with(whole.substr(whole.find("[user0]")))) << "the exit changed the user's sections";
    EXPECT_EQ(Names(session.Dir().Path()), (std::vector<std::string>{"Kestrum.exe", "Options.ini"}));
}

// The sections the profile functions read from a file.
std::size_t SectionsIn(const std::string& file) {
    std::string names(1 << 20, '\0');
    const DWORD length = ::GetPrivateProfileSectionNamesA(names.data(), static_cast<DWORD>(names.size()), file.c_str());
    std::size_t count = 0;
    for (DWORD at = 0; at < length; at += ::lstrlenA(names.data() + at) + 1) ++count;
    return count;
}

// Release 0.3 wrote over the file in place from a checked copy, renamed to
// ".kstsav" beside the file or in the temporary folder and stamped with the
// moment the write began; a cut write left the copy and the file cut, its
// last pages zeros. 0.4 read the file up to the zeros and lost the sections
// after them.
TEST(SettingsRecovery, TheNextStartMakesAFileThatReleaseThreeLeftCutWholeFromItsCopy) {
    constexpr std::size_t kSections = 600;
    std::string whole = "[tools]\r\nEdit1=C:\\new\\bot.exe\r\ncheck1=0\r\n";
    for (std::size_t s = 1; s < kSections; ++s)
        whole += "[user" + std::to_string(s) + "]\r\nnote=the user's own words, number " + std::to_string(s) + "\r\n";
    // The cut: the last page the write had not reached yet, zeros.
    constexpr std::size_t kPage = 4096;
    const std::size_t reached = (whole.size() - 1) / kPage * kPage;
    const std::string cut = whole.substr(0, reached) + std::string(whole.size() - reached, '\0');
    for (const bool beside : {true, false}) {
        SCOPED_TRACE(beside ? "beside the file" : "in the temporary folder");
        Session session;
        const std::string settings = session.SettingsPath();
        WriteFileBytes(settings, cut);
        const std::size_t sectionsLeft = SectionsIn(settings);
        ASSERT_LT(sectionsLeft, kSections) << "the cut lost no section";
        // 0.3's names: in the temporary folder "kst", the file's index in
        // sixteen hexadecimal digits, "." and the file's name.
        std::string base = settings;
        if (!beside) {
            const std::optional<ULONGLONG> index = profile::InspectTarget(settings).index;
            ASSERT_TRUE(index);
            char temp[MAX_PATH + 1];
            const DWORD length = ::GetTempPathA(sizeof temp, temp);
            ASSERT_TRUE(length > 0 && length < sizeof temp);
            base = std::string(temp, length) + "kst" + profile::HexDigits(*index) + ".Options.ini";
        }
        const std::string made = base + ".kstnew", copy = base + ".kstsav";
        // As 0.3 left it: the copy flushed with its stamp, then renamed; the
        // file last written by the write that began then.
        WriteFileBytes(made, whole);
        FILETIME began{};
        ::GetSystemTimeAsFileTime(&began);
        {
            const base::FileHandle stamped(
                ::CreateFileA(made.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(stamped && ::SetFileTime(stamped.get(), nullptr, nullptr, &began));
        }
        ASSERT_TRUE(::MoveFileExA(made.c_str(), copy.c_str(), MOVEFILE_WRITE_THROUGH));
        struct Remover {
            std::string path;
            ~Remover() { ::DeleteFileA(path.c_str()); }
        } remover{copy};  // whatever the test finds, nothing stays in the temporary folder

        Launcher& launcher = session.Start();
        const OptionsControls controls = FindOptionsControls(launcher);
        ASSERT_EQ(controls.edits.size(), 12u) << session.Evidence("legacy");
        EXPECT_EQ(TextOf(controls.edits[0]), "C:\\new\\bot.exe");
        EXPECT_FALSE(IsChecked(controls.checkBoxes[0]));
        EXPECT_TRUE(ReadFileBytes(settings) == whole) << "the file was not made whole before the load";
        EXPECT_FALSE(FileExists(copy)) << "the copy was left";
        ASSERT_TRUE(session.CloseByMessage()) << session.Evidence("legacy");
        EXPECT_EQ(SectionsIn(settings), kSections) << "the cut lost " << kSections - sectionsLeft << " sections";
        EXPECT_FALSE(FileExists(copy));
        for (const std::string& name : Names(session.Dir().Path()))
            EXPECT_EQ(name.find(".kst"), std::string::npos) << name << " was left beside the file";
    }
}

}  // namespace
