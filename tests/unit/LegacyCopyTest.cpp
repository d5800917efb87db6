// What the next start does with the copy release 0.3's write in place left
// when it was cut (src/profile/LegacyCopy.h): the state is built the way
// 0.3 left it, beside the file and in the temporary folder, the copy
// renamed to its name with the stamp 0.3 gave it and the file as the cut
// write left it.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "../../src/base/Handles.h"
#include "../../src/profile/IntegerText.h"
#include "../../src/profile/LegacyCopy.h"
#include "../../src/profile/Recovery.h"
#include "../../src/profile/TargetFacts.h"
#include "../common/Files.h"
#include "../common/UnixSide.h"
#include "CrashFileOps.h"
#include "SaveTestSupport.h"

namespace {

using profile::LegacyRepair;
using testing_support::FileExists;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::WriteFileBytes;
using namespace std::string_literals;  // the NUL bytes in the texts count

const char* NameOf(LegacyRepair outcome) {
    switch (outcome) {
    case LegacyRepair::Nothing: return "Nothing";
    case LegacyRepair::Removed: return "Removed";
    case LegacyRepair::Repaired: return "Repaired";
    case LegacyRepair::Unfinished: return "Unfinished";
    }
    return "?";
}

// ---- the state 0.3 left ----------------------------------------------------------

// The file 0.3's save began from and the checked copy it wrote over it: a
// few pages each, so that a cut can leave them mixed page by page.
std::string OldFile() {
    std::string bytes = "[tools]\r\nEdit1=C:\\old\\bot.exe\r\ncheck1=1\r\n";
    for (int s = 0; s < 400; ++s) bytes += "[user" + std::to_string(s) + "]\r\nnote=the user's own words\r\n";
    return bytes;
}
std::string Copy() {
    std::string bytes = "[tools]\r\nEdit1=C:\\Program Files\\New Bot\\bot.exe\r\ncheck1=0\r\n";
    for (int s = 0; s < 400; ++s) bytes += "[user" + std::to_string(s) + "]\r\nnote=the user's own words\r\n";
    return bytes;
}
constexpr std::size_t kPage = 4096;

enum class Place { BesideTheFile, TemporaryFolder };

// The names 0.3 used for a file in a place, spelled as 0.3 spelled them:
// the copy it wrote the values into, and the name that copy had once its
// write in place began. In the temporary folder, "kst", the file's index
// in sixteen lowercase hexadecimal digits, ".", the file's name.
struct LegacyNames {
    std::string made;
    std::string checked;
};

LegacyNames NamesOf(const std::string& file, Place place) {
    std::string base = file;
    if (place == Place::TemporaryFolder) {
        const std::optional<ULONGLONG> index = profile::InspectTarget(file).index;
        char folder[MAX_PATH + 1];
        const DWORD length = ::GetTempPathA(sizeof folder, folder);
        if (!index || length == 0 || length >= sizeof folder) return {};
        base = std::string(folder, length) + "kst" + profile::HexDigits(*index) + "." +
               file.substr(file.rfind('\\') + 1);
    }
    return {base + ".kstnew", base + ".kstsav"};
}

// A moment of 0.3's time (its release day), as a file time.
FILETIME Moment(LONGLONG secondsLater = 0) {
    SYSTEMTIME released{};
    released.wYear = 2026;
    released.wMonth = 12;
    released.wDay = 19;
    released.wHour = 9;
    FILETIME time{};
    ::SystemTimeToFileTime(&released, &time);
    const ULONGLONG ticks = ((ULONGLONG{time.dwHighDateTime} << 32) | time.dwLowDateTime) +
                            static_cast<ULONGLONG>(secondsLater * 10'000'000);
    return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

void SetLastWrite(const std::string& path, const FILETIME& time) {
    const base::FileHandle file(::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file) << path;
    ASSERT_TRUE(::SetFileTime(file.get(), nullptr, nullptr, &time)) << path;
}

// What 0.3's write in place left when it was cut: the checked copy made
// under its first name, flushed with its last-write time set to the moment
// the write began, renamed; the file as the cut write left it, last
// written `writtenAfter` seconds after that moment.
void LeaveAsRelease03Did(const std::string& file, const LegacyNames& names, const std::string& copy,
                         const std::string& left, LONGLONG writtenAfter) {
    WriteFileBytes(names.made, copy);
    SetLastWrite(names.made, Moment());
    ASSERT_TRUE(::MoveFileExA(names.made.c_str(), names.checked.c_str(), MOVEFILE_WRITE_THROUGH));
    WriteFileBytes(file, left);
    SetLastWrite(file, Moment(writtenAfter));
}

// ---- the rule --------------------------------------------------------------------

constexpr LONGLONG kDay = 24 * 60 * 60;

struct RuleCase {
    const char* name;
    std::string copy;        // under the copy's name
    std::string file;        // the file at the next start
    LONGLONG writtenAfter;   // the file's last write, in seconds after the copy's stamp
    LegacyRepair expected;   // Repaired: the copy's bytes are the file's; else the file kept
};

std::vector<RuleCase> RuleCases() {
    const std::string copy = Copy(), old = OldFile();
    const std::string zeros = copy.substr(0, kPage) + std::string(copy.size() - kPage, '\0');
    const std::string grown = old + std::string(copy.size() - old.size(), '\0');
    const std::string prefix = copy.substr(0, 2 * kPage + 100);
    // The first page written, the rest still the old bytes: no NUL, no
    // prefix; only the time can tell this from a file written since.
    const std::string mixed = copy.substr(0, kPage) + old.substr(kPage);
    const std::string edited = copy + "[mine]\r\nadded=by hand\r\n";
    const std::string utf16 = "\xFF\xFE[\0t\0o\0o\0l\0s\0]\0\r\0\n\0E\0d\0i\0t\0\x31\0=\0n\0e\0w\0\r\0\n\0"s;
    std::string utf16Mixed = utf16;
    utf16Mixed.replace(utf16.size() - 10, 6, "o\0l\0d\0"s);  // "old" where the copy has "new"
    return {
        {"the write finished", copy, copy, 1, LegacyRepair::Removed},
        {"the write finished, the file's time moved since", copy, copy, kDay, LegacyRepair::Removed},
        {"cut: the first page arrived, zeros after it", copy, zeros, 1, LegacyRepair::Repaired},
        {"cut: zeros, whatever the file's time says", copy, zeros, kDay, LegacyRepair::Repaired},
        {"cut: the file grown by zeros, the old bytes before them", copy, grown, -kDay, LegacyRepair::Repaired},
        {"cut after the file grew: a proper prefix of the copy", copy, prefix, kDay, LegacyRepair::Repaired},
        {"cut to nothing", copy, "", kDay, LegacyRepair::Repaired},
        {"cut: pages mixed, written as the write began", copy, mixed, 0, LegacyRepair::Repaired},
        {"cut: pages mixed, written 2 s before the stamp", copy, mixed, -2, LegacyRepair::Repaired},
        {"cut: pages mixed, written 30 s after the stamp", copy, mixed, 30, LegacyRepair::Repaired},
        {"pages mixed, written 3 s before the stamp", copy, mixed, -3, LegacyRepair::Removed},
        {"pages mixed, written 31 s after the stamp", copy, mixed, 31, LegacyRepair::Removed},
        {"the user edited the file a day after", copy, edited, kDay, LegacyRepair::Removed},
        {"the old file, never touched since the day before", copy, old, -kDay, LegacyRepair::Removed},
        {"a UTF-16 copy, the file cut after it grew", utf16, utf16.substr(0, 20), kDay, LegacyRepair::Repaired},
        {"a UTF-16 copy, the file mixed, written in its time", utf16, utf16Mixed, 5, LegacyRepair::Repaired},
        {"a UTF-16 copy, the file mixed, written a day after", utf16, utf16Mixed, kDay, LegacyRepair::Removed},
        // No copy 0.3 could have relied on: removed, the file left as it is.
        {"a copy without [tools]", "[user]\r\nnote=mine\r\n", zeros, 1, LegacyRepair::Removed},
        {"a copy with a NUL byte", copy.substr(0, 100) + "\0"s + copy.substr(101), zeros, 1, LegacyRepair::Removed},
        {"an empty copy", "", "", 1, LegacyRepair::Removed},
        {"a copy cut in its [tools] line", "[to", "", 1, LegacyRepair::Removed},
    };
}

TEST(LegacyCopy, TheFileIsMadeWholeFromContentFirstAndFromTheStampAsReleaseThreeDid) {
    for (const Place place : {Place::BesideTheFile, Place::TemporaryFolder}) {
        for (const RuleCase& c : RuleCases()) {
            SCOPED_TRACE(std::string(place == Place::BesideTheFile ? "beside the file: " : "in the temporary folder: ") +
                         c.name);
            TempDir dir;
            const std::string file = dir / "Options.ini";
            WriteFileBytes(file, OldFile());  // the file 0.3's save found
            const LegacyNames names = NamesOf(file, place);
            ASSERT_FALSE(names.checked.empty());
            LeaveAsRelease03Did(file, names, c.copy, c.file, c.writtenAfter);
            if (HasFatalFailure()) return;

            const LegacyRepair outcome = profile::RepairFromLegacyCopy(profile::SystemFileOps(), profile::InspectTarget(file));

            EXPECT_STREQ(NameOf(outcome), NameOf(c.expected));
            EXPECT_TRUE(ReadFileBytes(file) == (c.expected == LegacyRepair::Repaired ? c.copy : c.file))
                << "the file holds something else";
            EXPECT_FALSE(FileExists(names.checked)) << "the copy was left";
            EXPECT_FALSE(FileExists(names.made));
            EXPECT_EQ(testing_support::FolderEntries(dir.Path()), std::vector<std::string>{"Options.ini"});
            ::DeleteFileA(names.checked.c_str());
        }
    }
}

// The start's recovery repairs from either place before anything reads the
// file; a copy in the temporary folder under another file's index is that
// file's, and is not touched.
TEST(LegacyCopy, TheNextStartRepairsFromEitherPlaceBeforeTheFileIsRead) {
    const std::string copy = Copy();
    const std::string zeros = copy.substr(0, kPage) + std::string(copy.size() - kPage, '\0');
    for (const Place place : {Place::BesideTheFile, Place::TemporaryFolder}) {
        SCOPED_TRACE(place == Place::BesideTheFile ? "beside the file" : "in the temporary folder");
        TempDir dir;
        const std::string file = dir / "Options.ini", other = dir / "Other.ini";
        WriteFileBytes(file, OldFile());
        WriteFileBytes(other, OldFile());
        const LegacyNames names = NamesOf(file, place), otherNames = NamesOf(other, Place::TemporaryFolder);
        LeaveAsRelease03Did(file, names, copy, zeros, 1);
        LeaveAsRelease03Did(other, otherNames, copy, zeros, 1);
        if (HasFatalFailure()) return;

        profile::RecoverInterruptedSave(file);

        EXPECT_TRUE(ReadFileBytes(file) == copy);
        EXPECT_FALSE(FileExists(names.checked));
        EXPECT_TRUE(ReadFileBytes(other) == zeros) << "another file was written";
        EXPECT_TRUE(FileExists(otherNames.checked)) << "another file's copy was removed";
        ::DeleteFileA(otherNames.checked.c_str());
    }
}

// ---- what 0.3 did not make ---------------------------------------------------

enum class Under { Folder, SymbolicLink, SecondName, TooLargeToRead };

TEST(LegacyCopy, AFolderALinkOrASecondNameIsLeftAloneAndAFileTooLargeForReleaseThreeIsRemoved) {
    const std::string copy = Copy();
    const std::string zeros = copy.substr(0, kPage) + std::string(copy.size() - kPage, '\0');
    const struct {
        const char* name;
        Under under;
    } kCases[] = {
        {"a folder", Under::Folder},
        {"a symbolic link to a copy elsewhere", Under::SymbolicLink},
        {"a second name of a copy elsewhere", Under::SecondName},
        {"a file larger than 64 MB", Under::TooLargeToRead},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir, elsewhere;
        const std::string file = dir / "Options.ini", name = file + ".kstsav", target = elsewhere / "copy.ini";
        WriteFileBytes(file, zeros);
        WriteFileBytes(target, copy);
        switch (c.under) {
        case Under::Folder:
            testing_support::MakeDirectory(name);
            WriteFileBytes(name + "\\inside.ini", copy);
            break;
        case Under::SymbolicLink:
            if (testing_support::UnixPathOf(dir.Path()).empty() ||
                ::GetFileAttributesA("Z:\\bin\\ln") == INVALID_FILE_ATTRIBUTES)
                continue;  // no Unix side to make a symbolic link with
            ASSERT_TRUE(testing_support::StartUnixCommand("/bin/ln -s " + testing_support::UnixPathOf(target) + " " +
                                                          testing_support::UnixPathOf(dir.Path()) +
                                                          "/Options.ini.kstsav"));
            ASSERT_TRUE(save_test::WaitFor([&] { return FileExists(name); }));
            break;
        case Under::SecondName:
            ASSERT_TRUE(::CreateHardLinkA(name.c_str(), target.c_str(), nullptr));
            break;
        case Under::TooLargeToRead: {
            WriteFileBytes(name, copy);
            const base::FileHandle grown(::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(grown);
            LARGE_INTEGER end{};
            end.QuadPart = 65ll * 1024 * 1024;
            ASSERT_TRUE(::SetFilePointerEx(grown.get(), end, nullptr, FILE_BEGIN) && ::SetEndOfFile(grown.get()));
            break;
        }
        }

        const LegacyRepair outcome = profile::RepairFromLegacyCopy(profile::SystemFileOps(), profile::InspectTarget(file));

        EXPECT_TRUE(ReadFileBytes(file) == zeros) << "the file was written from what 0.3 did not make";
        EXPECT_TRUE(ReadFileBytes(target) == copy) << "the file elsewhere was changed";
        switch (c.under) {
        case Under::TooLargeToRead:
            EXPECT_STREQ(NameOf(outcome), "Removed");
            EXPECT_FALSE(FileExists(name));
            break;
        case Under::Folder:
            EXPECT_STREQ(NameOf(outcome), "Nothing");
            EXPECT_TRUE(ReadFileBytes(name + "\\inside.ini") == copy);
            ::DeleteFileA((name + "\\inside.ini").c_str());
            ::RemoveDirectoryA(name.c_str());
            break;
        case Under::SymbolicLink:
            EXPECT_STREQ(NameOf(outcome), "Nothing");
            EXPECT_TRUE(FileExists(name));
            testing_support::StartUnixCommand("/bin/rm -f " + testing_support::UnixPathOf(dir.Path()) +
                                              "/Options.ini.kstsav");
            save_test::WaitFor([&] { return !FileExists(name); });
            break;
        case Under::SecondName:
            EXPECT_STREQ(NameOf(outcome), "Nothing");
            EXPECT_TRUE(FileExists(name));
            ::DeleteFileA(name.c_str());
            break;
        }
    }
}

// ---- a repair that cannot be made now ------------------------------------------

// The system's operations, but for a write in place over `file` that
// fails once (a disk error half-way).
class FailsOneWrite final : public save_test::ForwardingOps {
public:
    explicit FailsOneWrite(std::string file) : file_(std::move(file)) {}
    // The write fails half-way and the old bytes are put back.
    profile::InPlace WriteInPlace(const std::string& path, const std::string& expected,
                                  const std::string& wanted) override {
        if (failed_ || save_test::Key(path) != save_test::Key(file_))
            return ForwardingOps::WriteInPlace(path, expected, wanted);
        failed_ = true;
        return profile::InPlace::Undone;
    }

private:
    std::string file_;
    bool failed_ = false;
};

enum class Obstacle { CopyHeld, FileHeld, FileHeldAgainstWriters, WriteFails };

TEST(LegacyCopy, ACopyThatCannotBeUsedNowIsKeptAndTheRepairIsReportedUnfinished) {
    const std::string copy = Copy();
    const std::string zeros = copy.substr(0, kPage) + std::string(copy.size() - kPage, '\0');
    const struct {
        const char* name;
        Obstacle obstacle;
    } kCases[] = {
        {"another program holds the copy, sharing nothing", Obstacle::CopyHeld},
        {"another program holds the file, sharing nothing", Obstacle::FileHeld},
        {"another program reads the file and lets no one write it", Obstacle::FileHeldAgainstWriters},
        {"the write fails half-way (its old bytes are put back)", Obstacle::WriteFails},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir / "Options.ini";
        WriteFileBytes(file, OldFile());
        const LegacyNames names = NamesOf(file, Place::BesideTheFile);
        LeaveAsRelease03Did(file, names, copy, zeros, 1);
        if (HasFatalFailure()) return;
        FailsOneWrite failing(file);
        {
            base::FileHandle held;
            if (c.obstacle == Obstacle::CopyHeld || c.obstacle == Obstacle::FileHeld) {
                const std::string path = c.obstacle == Obstacle::CopyHeld ? names.checked : file;
                held = base::FileHandle(::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
            }
            if (c.obstacle == Obstacle::FileHeldAgainstWriters)
                held = base::FileHandle(
                    ::CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held || c.obstacle == Obstacle::WriteFails);
            profile::FileOps& ops = c.obstacle == Obstacle::WriteFails ? failing : profile::SystemFileOps();

            EXPECT_STREQ(NameOf(profile::RepairFromLegacyCopy(ops, profile::InspectTarget(file))), "Unfinished");
        }
        EXPECT_TRUE(ReadFileBytes(file) == zeros) << "the file is not as the cut left it";
        EXPECT_TRUE(ReadFileBytes(names.checked) == copy) << "the copy was not kept";
        // The next start, with the other program gone: the copy kept is used.
        EXPECT_STREQ(NameOf(profile::RepairFromLegacyCopy(profile::SystemFileOps(), profile::InspectTarget(file))),
                     "Repaired");
        EXPECT_TRUE(ReadFileBytes(file) == copy);
        EXPECT_FALSE(FileExists(names.checked));
    }
}

// A repair whose write fails half-way and cannot put the old bytes back
// keeps the journal it made: the next start finishes the repair from it
// (journals come first) and then finds the file equal to the copy.
class TearsOneWrite final : public save_test::ForwardingOps {
public:
    explicit TearsOneWrite(std::string file) : file_(std::move(file)) {}
    profile::InPlace WriteInPlace(const std::string& path, const std::string& expected,
                                  const std::string& wanted) override {
        if (torn_ || save_test::Key(path) != save_test::Key(file_))
            return ForwardingOps::WriteInPlace(path, expected, wanted);
        torn_ = true;
        WriteFileBytes(path, wanted.substr(0, kPage) + expected.substr(std::min(expected.size(), kPage)));
        return profile::InPlace::Torn;
    }

private:
    std::string file_;
    bool torn_ = false;
};

TEST(LegacyCopy, ARepairWhoseWriteIsTornKeepsItsJournalForTheNextStart) {
    const std::string copy = Copy();
    const std::string zeros = copy.substr(0, kPage) + std::string(copy.size() - kPage, '\0');
    TempDir dir;
    const std::string file = dir / "Options.ini";
    WriteFileBytes(file, OldFile());
    const LegacyNames names = NamesOf(file, Place::BesideTheFile);
    LeaveAsRelease03Did(file, names, copy, zeros, 1);
    if (HasFatalFailure()) return;
    TearsOneWrite tearing(file);
    EXPECT_STREQ(NameOf(profile::RepairFromLegacyCopy(tearing, profile::InspectTarget(file))), "Unfinished");
    EXPECT_TRUE(FileExists(file + ".kstjnl")) << "the torn repair kept no journal";
    EXPECT_TRUE(FileExists(names.checked));

    EXPECT_EQ(profile::RecoverInterruptedSave(file), profile::Recovered::Whole);
    EXPECT_TRUE(ReadFileBytes(file) == copy);
    EXPECT_FALSE(FileExists(file + ".kstjnl"));
    EXPECT_FALSE(FileExists(names.checked));
}

// ---- the repair itself cut ----------------------------------------------------

// The repair cut at every step, a write torn at every page, as a power cut
// would leave it (CrashFileOps.h): the copy stays until the file is whole,
// so the start after makes it whole. The cases decided by content only:
// the model writes every file anew when it puts the disk back, which gives
// the file and the copy one new time, so it cannot show a cut of a repair
// that the stamp decided.
TEST(LegacyCopy, ARepairCutAtAnyStepIsFinishedByTheNextStart) {
    const std::string copy = Copy();
    const struct {
        const char* name;
        std::string file;
    } kCases[] = {
        {"zeros after the first page", copy.substr(0, kPage) + std::string(copy.size() - kPage, '\0')},
        {"a proper prefix", copy.substr(0, kPage + 10)},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        int steps = 0;
        {
            TempDir dir;
            const std::string file = dir / "Options.ini";
            WriteFileBytes(file, OldFile());
            LeaveAsRelease03Did(file, NamesOf(file, Place::BesideTheFile), copy, c.file, 1);
            save_test::CrashFileOps ops({dir.Path()});
            ASSERT_STREQ(NameOf(profile::RepairFromLegacyCopy(ops, profile::InspectTarget(file))), "Repaired");
            steps = ops.Steps();
        }
        int cuts = 0;
        for (int step = 1; step <= steps; ++step) {
            for (int tear = 0;; ++tear) {
                TempDir dir;
                const std::string file = dir / "Options.ini";
                WriteFileBytes(file, OldFile());
                const LegacyNames names = NamesOf(file, Place::BesideTheFile);
                LeaveAsRelease03Did(file, names, copy, c.file, 1);
                save_test::CrashFileOps ops({dir.Path()}, step, tear);
                try {
                    profile::RepairFromLegacyCopy(ops, profile::InspectTarget(file));
                } catch (const save_test::PowerCut&) {
                }
                const std::string done = "cut at step " + std::to_string(step) + " (" +
                                         save_test::NameOf(ops.KindOf(step)) + "), tear " + std::to_string(tear);
                ops.Restore();
                profile::RecoverInterruptedSave(file);
                EXPECT_TRUE(ReadFileBytes(file) == copy) << done << ": the file is not whole";
                EXPECT_FALSE(FileExists(names.checked)) << done << ": the copy was left";
                ++cuts;
                if (tear + 1 >= ops.TearVariants(step)) break;
            }
        }
        EXPECT_GT(cuts, steps) << "no write was torn";
    }
}

}  // namespace
