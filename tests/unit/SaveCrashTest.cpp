// The save and the next start's recovery cut off at every step, as a power
// cut would: the file operations are CrashFileOps, which keeps what the
// disk would hold (names only once their folder is synced, bytes only once
// flushed, a write in place torn at any page) and puts exactly that in the
// folders afterwards. Whatever the step, once the recovery has run, the
// file is the old one or the new one, byte for byte, and the next save
// works and leaves nothing of ours behind. The recovery itself is cut at
// every step too, from every state in which a journal survived.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "../../src/profile/OpenFileFacts.h"
#include "../../src/profile/Recovery.h"
#include "../../src/profile/SafeProfileSave.h"
#include "../common/Files.h"
#include "CrashFileOps.h"
#include "SaveTestSupport.h"

namespace {

using save_test::CrashFileOps;
using save_test::PowerCut;
using save_test::StepKind;
using testing_support::FileExists;
using testing_support::FolderEntries;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;

// ---- the folders of one run ----------------------------------------------------

// TMP and TEMP name another folder while it lives; they are put back after.
class TemporaryFolderAs {
public:
    explicit TemporaryFolderAs(const std::string& folder) {
        for (Variable& v : variables_) {
            char value[MAX_PATH + 1];
            const DWORD length = ::GetEnvironmentVariableA(v.name, value, sizeof value);
            if (length > 0 && length < sizeof value) v.old = std::string(value, length);
            ::SetEnvironmentVariableA(v.name, folder.c_str());
        }
    }
    ~TemporaryFolderAs() {
        for (const Variable& v : variables_) ::SetEnvironmentVariableA(v.name, v.old ? v.old->c_str() : nullptr);
    }
    TemporaryFolderAs(const TemporaryFolderAs&) = delete;
    TemporaryFolderAs& operator=(const TemporaryFolderAs&) = delete;

private:
    struct Variable {
        const char* name;
        std::optional<std::string> old;
    };
    Variable variables_[2] = {{"TMP", std::nullopt}, {"TEMP", std::nullopt}};
};

// The launcher's values in the file before the save, and what the save writes.
struct ToolValue {
    const char* key;
    const char* value;
};
const ToolValue kOldTools[] = {
    {"Edit1", "C:\\Tools\\editor.exe"}, {"Edit2", "C:\\Tools\\viewer.exe"}, {"Edit3", "C:\\Tools\\shell.exe"},
    {"Edit6", "C:\\Tools\\notes.exe"},  {"Edit12", "C:\\Tools\\last.exe"},  {"check1", "1"},
    {"check6", "1"},                    {"check12", "1"},
};
const std::vector<profile::ProfileValue> kSaved = {
    {"Edit1", "C:\\Program Files\\Second Editor\\editor.exe"},
    {"check1", "0"},
    {"Edit6", "D:\\Games\\Long Name Of A Game\\run.exe"},
    {"Edit9", "D:\\new.exe"},  // not in the file before
    {"Edit12", "E:\\x.exe"},
    {"check12", "0"},
};
// The value the save after the cut changes.
const std::vector<profile::ProfileValue> kNext = {{"Edit3", "C:\\Next\\next.exe"}};

// About 10 KB, three pages: text of the user's before and after [tools], so
// that the values change in the middle page and move the rest of the file.
std::string OldFile() {
    std::string bytes = "[user]\r\n";
    for (int i = 0; i < 100; ++i) {
        bytes += "note" + std::to_string(i) + "=the user's own words, kept as they are (" + std::to_string(i) + ")\r\n";
    }
    bytes += "[tools]\r\n";
    for (const ToolValue& v : kOldTools) bytes += std::string(v.key) + "=" + v.value + "\r\n";
    bytes += "[history]\r\n";
    for (int i = 0; i < 100; ++i) {
        bytes += "run" + std::to_string(i) + "=started on a day of its own, number " + std::to_string(i) + "\r\n";
    }
    return bytes;
}

// ---- the ways the save goes --------------------------------------------------

enum class Start { PlainFile, ReadOnlyFile, FolderInTheCopysPlace, NoFile };
enum class JournalIn { None, BesideTheFile, TemporaryFolder };

struct Path {
    const char* name;
    Start start;
    bool replaces;  // the copy takes the file's place; else it is written over it
    JournalIn journal;
};

const Path kPaths[] = {
    {"Replace", Start::PlainFile, true, JournalIn::None},
    {"InPlaceBeside", Start::ReadOnlyFile, false, JournalIn::BesideTheFile},
    {"InPlaceThroughTemporaryFolder", Start::FolderInTheCopysPlace, false, JournalIn::TemporaryFolder},
    {"FirstSave", Start::NoFile, true, JournalIn::None},
};

// The file's folder and a temporary folder of its own, set up for a path.
class Scene {
public:
    explicit Scene(const Path& path) : path_(path) {
        if (path.start == Start::NoFile) return;
        WriteFileBytes(File(), OldFile());
        if (path.start == Start::ReadOnlyFile) ::SetFileAttributesA(File().c_str(), FILE_ATTRIBUTE_READONLY);
        if (path.start == Start::FolderInTheCopysPlace) testing_support::MakeDirectory(File() + ".kstnew");
    }

    std::string File() const { return folder_ / "Options.ini"; }
    const std::string& Folder() const { return folder_.Path(); }
    const std::string& Temporary() const { return temp_.Path(); }
    std::vector<std::string> Folders() const { return {folder_.Path(), temp_.Path()}; }
    // What the folder holds besides our working files.
    std::vector<std::string> Kept() const {
        if (path_.start == Start::FolderInTheCopysPlace) return {"Options.ini", "Options.ini.kstnew\\"};
        return {"Options.ini"};
    }
    bool HasJournal() const {
        for (const std::string& folder : Folders()) {
            for (const std::string& name : FolderEntries(folder)) {
                if (name.ends_with(".kstjnl")) return true;
            }
        }
        return false;
    }

private:
    const Path& path_;
    TempDir folder_;
    TempDir temp_;
    TemporaryFolderAs temporary_{temp_.Path()};
};

// ---- what must hold after a cut ------------------------------------------------

constexpr char kMissing[] = "<missing>";

std::string ReadValue(const std::string& file, const char* key) {
    char value[2048];
    const DWORD length = ::GetPrivateProfileStringA("tools", key, kMissing, value, sizeof value, file.c_str());
    return std::string(value, length);
}

// The saved keys as the profile functions read them now.
std::vector<std::string> ValuesIn(const std::string& file) {
    std::vector<std::string> values;
    for (const profile::ProfileValue& v : kSaved) values.push_back(ReadValue(file, v.key));
    return values;
}

std::vector<std::string> OldValues(const Path& path) {
    std::vector<std::string> values;
    for (const profile::ProfileValue& v : kSaved) {
        const auto old = std::find_if(std::begin(kOldTools), std::end(kOldTools),
                                      [&v](const ToolValue& t) { return std::string(t.key) == v.key; });
        values.push_back(path.start == Start::NoFile || old == std::end(kOldTools) ? kMissing : old->value);
    }
    return values;
}

std::vector<std::string> NewValues() {
    std::vector<std::string> values;
    for (const profile::ProfileValue& v : kSaved) values.push_back(profile::ProfileReadBack(v.value));
    return values;
}

// The file as it may be after a cut and the recovery: the old one (before a
// first save: none, or the empty file it begins with) or the new one.
struct Whole {
    std::optional<std::string> oldBytes;  // none: no file
    std::string newBytes;
};

// Checks that the file is the old one or the new one, and reads as such;
// `done` names the case in every failure. The values it holds; nothing
// when it is neither.
std::optional<std::vector<std::string>> ExpectWhole(const Scene& scene, const Path& path, const Whole& whole,
                                                    const std::string& done) {
    const std::string file = scene.File();
    const bool exists = FileExists(file);
    const std::string bytes = exists ? ReadFileBytes(file) : std::string();
    const bool isNew = exists && bytes == whole.newBytes;
    const bool isOld = whole.oldBytes ? exists && bytes == *whole.oldBytes
                                      : !exists || bytes.empty();  // the first save begins with an empty file
    if (!isNew && !isOld) {
        ADD_FAILURE() << done << ": the file is neither the old one nor the new one ("
                      << (exists ? std::to_string(bytes.size()) + " bytes" : "missing") << "):\n"
                      << bytes.substr(0, 600);
        return std::nullopt;
    }
    const std::vector<std::string> expected = isNew ? NewValues() : OldValues(path);
    EXPECT_EQ(ValuesIn(file), expected) << done << ": the values read are not the file's";
    return expected;
}

// ExpectWhole, then a save once more through the system's operations: it
// works, keeps the other values as they were, and leaves nothing of ours.
void ExpectWholeAndSavable(const Scene& scene, const Path& path, const Whole& whole, const std::string& done) {
    const std::string file = scene.File();
    const std::optional<std::vector<std::string>> expected = ExpectWhole(scene, path, whole, done);
    EXPECT_EQ(save_test::SaveErrorOf(file, kNext), "") << done << ": the next save failed";
    EXPECT_EQ(ReadValue(file, kNext[0].key), kNext[0].value) << done << ": the next save's value is not there";
    if (expected) {
        EXPECT_EQ(ValuesIn(file), *expected) << done << ": the next save changed the other values";
    }
    EXPECT_EQ(FolderEntries(scene.Folder()), scene.Kept()) << done << ": left beside the file after the next save";
    EXPECT_EQ(FolderEntries(scene.Temporary()), std::vector<std::string>()) << done
                                                                          << ": left in the temporary folder";
}

// Runs the save through the operations given; true when it was cut.
bool SaveThrough(const Scene& scene, CrashFileOps& ops) {
    try {
        profile::SaveProfileValues(scene.File(), "tools", kSaved, ops);
    } catch (const PowerCut&) {
    } catch (const std::exception& error) {
        // After the cut every call fails: the save may give up on its own.
        if (!ops.WasCut()) ADD_FAILURE() << "the save failed uncut: " << error.what();
    }
    return ops.WasCut();
}

bool RecoverThrough(const Scene& scene, CrashFileOps& ops) {
    try {
        profile::RecoverInterruptedSave(scene.File(), ops);
    } catch (const PowerCut&) {
    } catch (const std::exception& error) {
        if (!ops.WasCut()) ADD_FAILURE() << "the recovery failed uncut: " << error.what();
    }
    return ops.WasCut();
}

void RecoverWithTheSystem(const Scene& scene, const std::string& done) {
    try {
        profile::RecoverInterruptedSave(scene.File());
    } catch (const std::exception& error) {
        ADD_FAILURE() << done << ": the recovery raised " << error.what();
    }
}

// A cut point: the step and the tear variant of a write in place.
struct Cut {
    int step;
    int tear;
};

// The cut points of a run made uncut through `ops`.
std::vector<Cut> CutsOf(const CrashFileOps& ops) {
    std::vector<Cut> cuts;
    for (int step = 1; step <= ops.Steps(); ++step) {
        for (int tear = 0; tear < ops.TearVariants(step); ++tear) cuts.push_back({step, tear});
    }
    return cuts;
}

std::string Describe(const char* what, const CrashFileOps& ops, const Cut& cut) {
    std::string text = std::string(what) + " cut at step " + std::to_string(cut.step) + " (" +
                       save_test::NameOf(ops.KindOf(cut.step)) + " " + ops.PathOf(cut.step) + ")";
    if (ops.TearVariants(cut.step) > 1) text += ", tear " + std::to_string(cut.tear);
    return text;
}

// The state a save cut at `cut` leaves, in the scene's folders.
void CutSaveAndRestore(const Scene& scene, const Cut& cut, std::string* described = nullptr) {
    CrashFileOps ops(scene.Folders(), cut.step, cut.tear);
    const bool wasCut = SaveThrough(scene, ops);
    if (described) *described = Describe("save", ops, cut);
    ASSERT_TRUE(wasCut) << "the save took fewer steps than before: " << ops.Steps();
    ops.Restore();
}

// What the save's run uncut shows of the path it took.
void ExpectThePathTaken(const Path& path, const Scene& scene, const CrashFileOps& ops) {
    bool renamed = false, inPlace = false;
    std::string journalFolder;
    for (int step = 1; step <= ops.Steps(); ++step) {
        renamed |= ops.KindOf(step) == StepKind::Rename;
        inPlace |= ops.KindOf(step) == StepKind::WriteInPlace;
        if (ops.KindOf(step) == StepKind::CreateNew && ops.PathOf(step).ends_with(".kstjnl"))
            journalFolder = save_test::FolderOfKey(save_test::Key(ops.PathOf(step)));
    }
    EXPECT_EQ(renamed, path.replaces);
    EXPECT_EQ(inPlace, !path.replaces);
    const std::string expectedJournal = path.journal == JournalIn::None            ? std::string()
                                        : path.journal == JournalIn::BesideTheFile ? save_test::Key(scene.Folder())
                                                                                   : save_test::Key(scene.Temporary());
    EXPECT_EQ(journalFolder, expectedJournal);
    EXPECT_EQ(ops.Unwatched(), std::vector<std::string>()) << "calls the model did not see";
}

class SaveCrash : public testing::TestWithParam<Path> {};

TEST_P(SaveCrash, EveryCutLeavesTheOldFileOrTheNewOneAndTheNextSaveWorks) {
    const Path& path = GetParam();

    // Uncut: the steps, the tears each has, and the new file.
    Whole whole;
    if (path.start != Start::NoFile) whole.oldBytes = OldFile();
    std::vector<Cut> cuts;
    {
        const Scene scene(path);
        CrashFileOps ops(scene.Folders());
        ASSERT_FALSE(SaveThrough(scene, ops));
        whole.newBytes = ReadFileBytes(scene.File());
        ASSERT_EQ(ValuesIn(scene.File()), NewValues());
        ExpectThePathTaken(path, scene, ops);
        ASSERT_GT(ops.Steps(), 0) << "the save made no call through the file operations";
        cuts = CutsOf(ops);
        // A save that returned is on the disk: the power may go right after.
        ops.Restore();
        EXPECT_EQ(ReadFileBytes(scene.File()), whole.newBytes) << "the save returned, but a power cut then loses it";
        RecoverWithTheSystem(scene, "after the save returned");
        ExpectWholeAndSavable(scene, path, whole, "after the save returned");
        std::cout << "[ SaveCrash ] " << path.name << ": " << whole.oldBytes.value_or(std::string()).size()
                  << " bytes, " << whole.newBytes.size() << " after the save, " << ops.Steps() << " steps:";
        for (int step = 1; step <= ops.Steps(); ++step) std::cout << ' ' << save_test::NameOf(ops.KindOf(step));
        std::cout << "\n";
    }

    std::vector<Cut> journalStates;
    std::size_t tornStates = 0;
    for (const Cut& cut : cuts) {
        const Scene scene(path);
        std::string done;
        CutSaveAndRestore(scene, cut, &done);
        if (HasFatalFailure()) return;
        const bool journal = scene.HasJournal();
        const std::string left = ReadFileBytes(scene.File());
        if (left != whole.newBytes && left != whole.oldBytes.value_or(std::string())) ++tornStates;
        RecoverWithTheSystem(scene, done);
        ExpectWholeAndSavable(scene, path, whole, done);
        if (journal) journalStates.push_back(cut);
    }

    // Else the tears never reached the file, and the recovery was not put to the test.
    if (!path.replaces) {
        EXPECT_GT(tornStates, 0u) << "no cut left the file torn";
    }

    // The recovery cut at every step, from each state that left a journal.
    std::size_t recoveryCuts = 0;
    for (const Cut& state : journalStates) {
        std::vector<Cut> steps;
        std::string stateDone;
        {
            const Scene scene(path);
            CutSaveAndRestore(scene, state, &stateDone);
            if (HasFatalFailure()) return;
            CrashFileOps ops(scene.Folders());
            ASSERT_FALSE(RecoverThrough(scene, ops)) << stateDone;
            steps = CutsOf(ops);
            // What the recovery leaves is read at once: whole on the disk
            // when it returns, before any second start.
            ops.Restore();
            const std::string done = stateDone + ", then the recovery returned and the power went";
            ExpectWhole(scene, path, whole, done);
            RecoverWithTheSystem(scene, done);
            ExpectWholeAndSavable(scene, path, whole, done);
        }
        for (const Cut& cut : steps) {
            const Scene scene(path);
            CutSaveAndRestore(scene, state);
            if (HasFatalFailure()) return;
            CrashFileOps ops(scene.Folders(), cut.step, cut.tear);
            const bool wasCut = RecoverThrough(scene, ops);
            const std::string done = stateDone + ", then the recovery " + Describe("", ops, cut).substr(1);
            ASSERT_TRUE(wasCut) << done << ": the recovery took fewer steps than before";
            ops.Restore();
            RecoverWithTheSystem(scene, done);
            ExpectWholeAndSavable(scene, path, whole, done);
            ++recoveryCuts;
        }
    }
    std::cout << "[ SaveCrash ] " << path.name << ": " << cuts.size() << " cut points of the save, "
              << tornStates << " of them left the file torn, " << journalStates.size() << " left a journal; "
              << recoveryCuts << " cut points of the recovery from those\n";
}

INSTANTIATE_TEST_SUITE_P(SaveCrash, SaveCrash, testing::ValuesIn(kPaths),
                         [](const testing::TestParamInfo<Path>& info) { return std::string(info.param.name); });

// ---- a step that fails, and a power cut after it ---------------------------------

// The faults a step of the kind can have.
std::vector<save_test::Fault> FaultsOf(StepKind kind) {
    switch (kind) {
    case StepKind::WriteInPlace: return {save_test::Fault::FailsUndone, save_test::Fault::FailsTorn};
    case StepKind::Flush:
    case StepKind::FlushFolder:
    case StepKind::CreateNew:
    case StepKind::Rename: return {save_test::Fault::Fails};
    case StepKind::Read:
    case StepKind::Delete: return {};
    }
    return {};
}

const char* NameOf(save_test::Fault fault) {
    switch (fault) {
    case save_test::Fault::None: return "none";
    case save_test::Fault::Fails: return "fails";
    case save_test::Fault::FailsUndone: return "fails part-way, the old bytes put back";
    case save_test::Fault::FailsTorn: return "fails part-way, the old bytes not put back";
    }
    return "?";
}

// Whatever step fails, the save gives the box or saves; the file is then the
// old one or the new one, or torn with its journal kept so that the next
// start makes it the new one; and a power cut at any later step, after the
// failure, leaves no more than a cut without it does.
TEST_P(SaveCrash, AFailedStepThenAnyCutLeavesTheOldFileOrTheNewOneOrAJournalThatFinishesIt) {
    const Path& path = GetParam();
    Whole whole;
    if (path.start != Start::NoFile) whole.oldBytes = OldFile();
    std::vector<StepKind> kinds;
    {
        const Scene scene(path);
        CrashFileOps ops(scene.Folders());
        ASSERT_FALSE(SaveThrough(scene, ops));
        whole.newBytes = ReadFileBytes(scene.File());
        for (int step = 1; step <= ops.Steps(); ++step) kinds.push_back(ops.KindOf(step));
    }
    std::size_t runs = 0, keptJournals = 0;
    for (int step = 1; step <= static_cast<int>(kinds.size()); ++step) {
        for (const save_test::Fault fault : FaultsOf(kinds[step - 1])) {
            const std::string failed = "step " + std::to_string(step) + " (" +
                                       save_test::NameOf(kinds[step - 1]) + ") " + NameOf(fault);
            std::vector<Cut> laterCuts;
            {
                const Scene scene(path);
                CrashFileOps ops(scene.Folders());
                ops.FailStep(step, fault);
                std::string error;
                try {
                    profile::SaveProfileValues(scene.File(), "tools", kSaved, ops);
                } catch (const std::exception& e) {
                    error = e.what();
                }
                const std::string left = FileExists(scene.File()) ? ReadFileBytes(scene.File()) : std::string();
                const bool torn = left != whole.newBytes && left != whole.oldBytes.value_or(std::string());
                if (torn) {
                    EXPECT_NE(error, "") << failed << ": the save said it saved a torn file";
                    EXPECT_TRUE(scene.HasJournal()) << failed << ": the file is torn and no journal was kept";
                    keptJournals += scene.HasJournal();
                }
                if (error.empty()) {
                    EXPECT_EQ(left, whole.newBytes) << failed << ": saved, but not the new file";
                }
                for (const Cut& cut : CutsOf(ops)) {
                    if (cut.step > step) laterCuts.push_back(cut);
                }
                RecoverWithTheSystem(scene, failed);
                ExpectWholeAndSavable(scene, path, whole, failed);
            }
            for (const Cut& cut : laterCuts) {
                const Scene scene(path);
                CrashFileOps ops(scene.Folders(), cut.step, cut.tear);
                ops.FailStep(step, fault);
                try {
                    profile::SaveProfileValues(scene.File(), "tools", kSaved, ops);
                } catch (const PowerCut&) {
                } catch (const std::exception&) {
                }
                const std::string done = failed + ", then the power cut at step " + std::to_string(cut.step) +
                                         " (" + save_test::NameOf(ops.KindOf(cut.step)) + "), tear " +
                                         std::to_string(cut.tear);
                ops.Restore();
                RecoverWithTheSystem(scene, done);
                ExpectWholeAndSavable(scene, path, whole, done);
                ++runs;
            }
        }
    }
    if (!path.replaces) {
        EXPECT_GT(keptJournals, 0u) << "no failure left a journal to finish";
    }
    std::cout << "[ SaveCrash ] " << path.name << ": " << runs << " cuts after a failed step, " << keptJournals
              << " failures kept a journal\n";
}

// ---- the model itself --------------------------------------------------------

// A folder with Options.ini holding "old" in it, and the model over it.
struct ModelScene {
    TempDir folder;
    std::string file = folder / "Options.ini";
    std::string copy = folder / "Options.ini.kstnew";
    ModelScene() { WriteFileBytes(file, "old"); }
};

TEST(SaveCrashModel, NamesAreOnTheDiskOnlyOnceTheirFolderIsSynced) {
    struct Case {
        const char* name;
        bool syncAfterCreate, rename, syncAfterRename;
        std::vector<std::string> entries;
        const char* fileAfter;
    };
    const Case cases[] = {
        {"nothing synced", false, true, false, {"Options.ini"}, "old"},
        {"the copy's name synced, the rename not", true, true, false, {"Options.ini", "Options.ini.kstnew"}, "old"},
        {"the rename synced", false, true, true, {"Options.ini"}, "new"},
        {"the copy's name synced, no rename", true, false, false, {"Options.ini", "Options.ini.kstnew"}, "old"},
    };
    for (const Case& c : cases) {
        ModelScene scene;
        CrashFileOps ops({scene.folder.Path()});
        ASSERT_TRUE(ops.CreateNew(scene.copy, "new")) << c.name;
        if (c.syncAfterCreate) {
            ASSERT_TRUE(ops.FlushFolder(scene.folder.Path())) << c.name;
        }
        if (c.rename) {
            ASSERT_TRUE(ops.Rename(scene.copy, scene.file, profile::Existing::Replace)) << c.name;
        }
        if (c.syncAfterRename) {
            ASSERT_TRUE(ops.FlushFolder(scene.folder.Path())) << c.name;
        }
        ops.Restore();
        EXPECT_EQ(FolderEntries(scene.folder.Path()), c.entries) << c.name;
        EXPECT_EQ(ReadFileBytes(scene.file), c.fileAfter) << c.name;
        if (c.entries.size() == 2) {
            EXPECT_EQ(ReadFileBytes(scene.copy), "new") << c.name;
        }
    }
}

TEST(SaveCrashModel, AnUnsyncedDeleteIsUndone) {
    ModelScene scene;
    CrashFileOps ops({scene.folder.Path()});
    ASSERT_TRUE(ops.Delete(scene.file));
    ASSERT_FALSE(FileExists(scene.file));
    ops.Restore();
    EXPECT_EQ(ReadFileBytes(scene.file), "old");
}

// The profile functions write the copy by themselves: what they wrote is
// on the disk only once the copy is flushed through the operations.
TEST(SaveCrashModel, ProfileWritesCountOnlyOnceFlushed) {
    for (const bool flushed : {false, true}) {
        ModelScene scene;
        CrashFileOps ops({scene.folder.Path()});
        ASSERT_TRUE(ops.CreateNew(scene.copy, ""));
        ASSERT_TRUE(ops.FlushFolder(scene.folder.Path()));
        ASSERT_TRUE(::WritePrivateProfileStringA("tools", "Edit1", "x.exe", scene.copy.c_str()));
        if (flushed) {
            ASSERT_TRUE(ops.Flush(scene.copy));
        }
        ops.Restore();
        EXPECT_EQ(ReadFileBytes(scene.copy), flushed ? "[tools]\r\nEdit1=x.exe\r\n" : "") << flushed;
        // Restore makes the profile functions forget what they had read.
        EXPECT_EQ(ReadValue(scene.copy, "Edit1"), flushed ? "x.exe" : kMissing) << flushed;
    }
}

TEST(SaveCrashModel, TornWritesMixPagesAndSectorsOfTheOldBytesTheNewAndWhatTheDiskGives) {
    const std::string oldBytes(10000, 'o'), newBytes(14000, 'n');
    const std::vector<std::string> tears = save_test::TornWrites(oldBytes, newBytes);
    EXPECT_EQ(tears.front(), oldBytes);
    EXPECT_NE(std::find(tears.begin(), tears.end(), newBytes), tears.end());
    bool zerosPastTheEnd = false, garbagePastTheEnd = false, zeroPage = false, tornSector = false;
    for (const std::string& torn : tears) {
        EXPECT_TRUE(torn.size() == oldBytes.size() || torn.size() == newBytes.size());
        EXPECT_EQ(std::count(tears.begin(), tears.end(), torn), 1);
        for (std::size_t i = 0; i < torn.size(); ++i) {
            const char c = torn[i];
            const bool allowed = c == 'o' || c == 'n' || c == '\0' || (c == save_test::kGarbage && i >= oldBytes.size());
            if (!allowed) {
                ADD_FAILURE() << "byte " << i << " of a tear of " << torn.size();
                break;
            }
        }
        zerosPastTheEnd |= torn.size() == newBytes.size() && torn[oldBytes.size()] == '\0';
        garbagePastTheEnd |= torn.back() == save_test::kGarbage;
        zeroPage |= torn.size() == oldBytes.size() && torn.find(std::string(save_test::kPageSize, '\0')) == 0;
        tornSector |= torn.starts_with(std::string(save_test::kSectorSize, 'n') + 'o');
    }
    EXPECT_TRUE(zerosPastTheEnd && garbagePastTheEnd && zeroPage && tornSector)
        << zerosPastTheEnd << garbagePastTheEnd << zeroPage << tornSector;
    // A shorter write: torn at the old length the old tail stays; at the
    // new length the file may be cut before any new byte is in.
    const std::vector<std::string> shorter = save_test::TornWrites("abcdef", "XY");
    for (const char* expected : {"abcdef", "XYcdef", "ab", "XY"})
        EXPECT_NE(std::find(shorter.begin(), shorter.end(), expected), shorter.end()) << expected;
}

TEST(SaveCrashModel, ACutWriteInPlaceLeavesItsTearOnTheSameFileAndLaterCallsFailQuietly) {
    // New bytes that differ from the old ones on every page.
    const std::string oldBytes = OldFile(), newBytes = "; " + OldFile();
    const std::vector<std::string> tears = save_test::TornWrites(oldBytes, newBytes);
    ASSERT_GT(tears.size(), 2u);
    for (std::size_t tear = 0; tear < tears.size(); ++tear) {
        ModelScene scene;
        WriteFileBytes(scene.file, oldBytes);
        const auto indexOf = [&scene] {
            const base::FileHandle file = profile::OpenForFacts(scene.file);
            return profile::FileIndexOf(file.get());
        };
        const std::optional<ULONGLONG> index = indexOf();
        ASSERT_TRUE(index);
        CrashFileOps ops({scene.folder.Path()}, 2, static_cast<int>(tear));
        ASSERT_EQ(ops.Read(scene.file), oldBytes);
        try {
            ops.WriteInPlace(scene.file, oldBytes, newBytes);
            ADD_FAILURE() << "no cut at step 2";
        } catch (const PowerCut& cut) {
            EXPECT_EQ(cut.step, 2);
        }
        EXPECT_EQ(ReadFileBytes(scene.file), oldBytes) << "the cut call was made";
        EXPECT_FALSE(ops.Delete(scene.file));
        EXPECT_FALSE(ops.CreateNew(scene.copy, "x"));
        EXPECT_TRUE(FileExists(scene.file) && !FileExists(scene.copy)) << "a call after the cut was made";
        EXPECT_EQ(ops.Steps(), 2);
        EXPECT_EQ(ops.KindOf(2), StepKind::WriteInPlace);
        EXPECT_EQ(ops.TearVariants(2), static_cast<int>(tears.size()));
        ops.Restore();
        EXPECT_EQ(ReadFileBytes(scene.file), tears[tear]) << tear;
        EXPECT_EQ(indexOf(), index) << "the file restored is another file";
    }
}

}  // namespace
