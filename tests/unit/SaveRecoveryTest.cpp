// What the save and the next start do with what is already there: a copy
// left under the working names (beside the file or in the temporary
// folder), files of the user's with names like ours, a second name of the
// file in another folder, a file too large to read whole, and a file whose
// copy cannot be made beside it.
#include <gtest/gtest.h>
#include <windows.h>

#include <exception>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../../src/app/SlotSettings.h"
#include "../../src/profile/Journal.h"
#include "../../src/profile/OpenFileFacts.h"
#include "../../src/profile/Recovery.h"
#include "../../src/profile/SafeProfileSave.h"
#include "../../src/profile/SettingsFileLock.h"
#include "../../src/profile/TargetFacts.h"
#include "../../src/profile/WorkingNames.h"
#include "../common/Files.h"
#include "../common/UnixSide.h"
#include "SaveTestSupport.h"

namespace {

using testing_support::FileExists;
using testing_support::ReadFileBytes;
using testing_support::TempDir;
using testing_support::UnixPathOf;
using testing_support::WriteFileBytes;

const char kUserFile[] = "[user]\r\nnote=keep me\r\n[tools]\r\nEdit1=old.exe\r\n[mine]\r\nhand=edited\r\n";
const char kCopy[] = "[user]\r\nnote=keep me\r\n[tools]\r\nEdit1=new.exe\r\n";
const std::vector<profile::ProfileValue> kValues = {{"Edit1", "new.exe"}, {"check1", "0"}};

using save_test::WaitFor;

std::string SaveError(const std::string& path, const std::vector<profile::ProfileValue>& values = kValues) {
    return save_test::SaveErrorOf(path, values);
}

// Where a save that could make no copy beside the file keeps its journal:
// the temporary folder, under the file's index and name.
std::string JournalInTemporaryFolder(const std::string& file) {
    const profile::Target target = profile::InspectTarget(file);
    const std::optional<profile::WorkingNames> temp = profile::InTemporaryFolder(target.file, target.index);
    return temp ? temp->journal : std::string();
}

// The journal of a write in place of `newBytes` over the file's `oldBytes`,
// naming the file as it is now (or another volume's file of the same index).
std::string JournalFor(const std::string& file, const std::string& oldBytes, const std::string& newBytes,
                       DWORD otherSerial = 0, ULONGLONG otherIndex = 0) {
    std::optional<profile::FileIdentity> identity = profile::IdentityOfFile(file);
    if (!identity) return {};
    identity->volumeSerial ^= otherSerial;
    identity->index ^= otherIndex;
    return profile::EncodeJournal(profile::JournalOf(*identity, oldBytes, newBytes));
}

// ---- a journal left from a write in place ended by force ----------------------

// The file's old bytes and the new ones the save was writing over them, each
// a few pages long, so that a torn write can leave them mixed.
std::string OldBytes() {
    std::string bytes = kUserFile;
    for (int s = 0; s < 300; ++s) bytes += "[old" + std::to_string(s) + "]\r\nnote=long enough to span pages\r\n";
    return bytes;
}
std::string NewBytes() {
    std::string bytes = kCopy;
    for (int s = 0; s < 320; ++s) bytes += "[new" + std::to_string(s) + "]\r\nnote=other lines\r\n";
    return bytes;
}

enum class Left { Journal, CutJournal, FlippedJournal, OtherFilesJournal, OtherIndexJournal, Folder, Link };

struct LeftJournal {
    const char* name;
    Left kind;
    std::string file;   // what the file holds at the next start
    std::string after;  // what it holds once the recovery ran
    bool stays;         // the thing under the journal's name stays as it was
    // The write the journal is of: OldBytes() over NewBytes() unless given.
    std::string journalOld = OldBytes(), journalNew = NewBytes();
};

// The old bytes with a run of them put to `fill`.
std::string Filled(std::string bytes, std::size_t at, std::size_t count, char fill) {
    for (std::size_t i = at; i < std::min(bytes.size(), at + count); ++i) bytes[i] = fill;
    return bytes;
}

TEST(SaveRecovery, AJournalOfThisFileFinishesEveryCutWriteOfItsAndKeepsOnlySomeoneElsesLaterText) {
    using namespace std::string_literals;
    const std::string before = OldBytes(), after = NewBytes();
    const std::string torn = after.substr(0, 4096) + before.substr(4096, after.size() - 4096);
    const std::string tornLong = after.substr(0, 8192) + before.substr(8192);
    ASSERT_GT(after.size(), 8192u);
    ASSERT_LT(after.size(), before.size());
    // A write that grows the file: what a power cut leaves past the old end.
    const std::string shorter = kUserFile, longer = NewBytes();
    const std::string grownZeros = shorter + std::string(longer.size() - shorter.size(), '\0');
    const std::string grownGarbage = shorter + std::string(longer.size() - shorter.size(), '\xA5');
    const std::string withNul = "[tools]\r\nEdit1=new\0.exe\r\n"s + NewBytes().substr(30);
    // A write at one length: only the middle of the second page changes.
    const std::string sameLength = std::string(before).replace(5000, 6, "XXXXXX");
    ASSERT_EQ(sameLength.size(), before.size());
    const LeftJournal kCases[] = {
        {"ended before the write began (or restored by hand to exactly the old bytes)", Left::Journal, before, after, false},
        {"ended with the first page written", Left::Journal, torn, after, false},
        {"ended with two pages written, at the old length", Left::Journal, tornLong, after, false},
        {"ended after the write, before the journal went", Left::Journal, after, after, false},
        {"a page of zeros where the write's page never reached the disk", Left::Journal, Filled(before, 4096, 4096, '\0'), after, false},
        {"a torn sector in a page", Left::Journal, torn.substr(0, 4096) + after.substr(4096, 512) + torn.substr(4608), after, false},
        {"the old bytes, then zeros to the new length", Left::Journal, grownZeros, longer, false, shorter, longer},
        {"the old bytes, then old data of the disk's to the new length", Left::Journal, grownGarbage, longer, false, shorter, longer},
        {"a NUL in the write's first page before its first change: a page of ours", Left::Journal, Filled(torn, 0, 1, '\0'), after, false},
        {"the user edited the file since", Left::Journal, kUserFile, kUserFile, false},
        {"a text with a byte that is neither old nor new nor zero", Left::Journal, "X" + before.substr(1), "X" + before.substr(1), false},
        {"a text of another's at the old length", Left::Journal, Filled(before, 5000, 10, 'x'), Filled(before, 5000, 10, 'x'), false},
        {"new bytes the save refuses are never installed: the old ones go back", Left::Journal, withNul.substr(0, 20) + before.substr(20), before, false, before, withNul},
        {"a journal cut off while it was written", Left::CutJournal, before, before, false},
        {"a journal with one byte of its checksum changed", Left::FlippedJournal, before, before, false},
        {"the new bytes, then a text of someone's added past both lengths", Left::Journal, longer + "[mine]\r\nhand=x\r\n", longer + "[mine]\r\nhand=x\r\n", false, shorter, longer},
        {"a text that is no cut write and that the save refuses", Left::Journal, Filled(Filled(before, 5000, 1, 'x'), 6000, 1, '\0'), after, false},
        {"refused new bytes, and zeros where the write began", Left::Journal, Filled(before, 30, 5, '\0'), before, false, before, withNul},
        {"at one length, zeros in the written page past the last change", Left::Journal, Filled(sameLength, 5006, 200, '\0'), sameLength, false, before, sameLength},
        {"at one length, the new bytes and zeros past them", Left::Journal, sameLength + std::string(4, '\0'), sameLength, false, before, sameLength},
        {"a byte changed in a page the write never touched", Left::Journal, Filled(before, 100, 1, 'x'), Filled(before, 100, 1, 'x'), false, before, sameLength},
        {"another file's journal on the same volume", Left::OtherIndexJournal, before, before, false},
        {"another file's journal (the file was replaced since)", Left::OtherFilesJournal, before, before, false},
        {"a folder", Left::Folder, before, before, true},
        {"a link to another folder's file", Left::Link, before, before, true},
    };
    for (const LeftJournal& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir, elsewhere;
        const std::string file = dir / "Options.ini", journal = file + ".kstjnl";
        WriteFileBytes(file, c.file);
        const std::string otherFile = elsewhere / "real.ini";
        const std::string whole = JournalFor(file, c.journalOld, c.journalNew);
        switch (c.kind) {
        case Left::Journal:
            WriteFileBytes(journal, whole);
            break;
        case Left::CutJournal:
            WriteFileBytes(journal, whole.substr(0, whole.size() - 1));
            break;
        case Left::FlippedJournal: {
            std::string flipped = whole;
            flipped.back() ^= 0x20;
            WriteFileBytes(journal, flipped);
            break;
        }
        case Left::OtherFilesJournal:
            WriteFileBytes(journal, JournalFor(file, c.journalOld, c.journalNew, 1));
            break;
        case Left::OtherIndexJournal:
            WriteFileBytes(journal, JournalFor(file, c.journalOld, c.journalNew, 0, 1));
            break;
        case Left::Folder:
            testing_support::MakeDirectory(journal);
            WriteFileBytes(journal + "\\inside.ini", kCopy);
            break;
        case Left::Link:
            WriteFileBytes(otherFile, JournalFor(file, before, after));
            if (UnixPathOf(dir.Path()).empty() || ::GetFileAttributesA("Z:\\bin\\ln") == INVALID_FILE_ATTRIBUTES)
                continue;  // no Unix side to make a symbolic link with
            ASSERT_TRUE(testing_support::StartUnixCommand("/bin/ln -s " + UnixPathOf(otherFile) + " " +
                                                          UnixPathOf(dir.Path()) + "/Options.ini.kstjnl"));
            ASSERT_TRUE(WaitFor([&] { return FileExists(journal); }));
            break;
        }
        const std::string left = ReadFileBytes(journal);

        profile::RecoverInterruptedSave(file);

        EXPECT_TRUE(ReadFileBytes(file) == c.after) << "the file holds something else";
        EXPECT_EQ(FileExists(journal), c.stays);
        switch (c.kind) {
        case Left::Folder:
            EXPECT_EQ(ReadFileBytes(journal + "\\inside.ini"), kCopy);
            ::DeleteFileA((journal + "\\inside.ini").c_str());
            ::RemoveDirectoryA(journal.c_str());
            break;
        case Left::Link:
            EXPECT_EQ(ReadFileBytes(otherFile), left) << "the link's target was changed";
            testing_support::StartUnixCommand("/bin/rm -f " + UnixPathOf(dir.Path()) + "/Options.ini.kstjnl");
            WaitFor([&] { return !FileExists(journal); });
            break;
        default:
            break;
        }
    }
}

// In the temporary folder a journal is named by the file's index alone:
// two volumes can hold files of one index, so what it is about is read from
// it, and one that names another volume's file is neither acted on nor removed.
TEST(SaveRecovery, AJournalInTheTemporaryFolderIsActedOnOnlyForTheFileItNames) {
    const std::string before = OldBytes(), after = NewBytes();
    for (const bool ours : {true, false}) {
        SCOPED_TRACE(ours ? "this file's" : "another volume's file of the same index");
        TempDir dir;
        const std::string file = dir / "Options.ini";
        const std::string torn = after.substr(0, 4096) + before.substr(4096, after.size() - 4096);
        WriteFileBytes(file, torn);  // by the write that was ended
        const std::string journal = JournalInTemporaryFolder(file);
        ASSERT_FALSE(journal.empty());
        const std::string bytes = JournalFor(file, before, after, ours ? 0 : 0x10000);
        WriteFileBytes(journal, bytes);

        profile::RecoverInterruptedSave(file);

        if (ours) {
            EXPECT_TRUE(ReadFileBytes(file) == after);
            EXPECT_FALSE(FileExists(journal));
        } else {
            EXPECT_TRUE(ReadFileBytes(file) == torn);
            EXPECT_TRUE(ReadFileBytes(journal) == bytes) << "another file's journal was changed";
        }
        ::DeleteFileA(journal.c_str());
    }
}

// The journal names its file by volume serial and index, which stay when
// the folder is renamed or the drive comes back under another letter: the
// next start through the new path finishes the write all the same.
TEST(SaveRecovery, AJournalFindsItsFileThroughARenamedFolder) {
    const std::string before = OldBytes(), after = NewBytes();
    const std::string torn = after.substr(0, 4096) + before.substr(4096, after.size() - 4096);
    for (const bool beside : {true, false}) {
        SCOPED_TRACE(beside ? "the journal beside the file" : "the journal in the temporary folder");
        TempDir dir;
        const std::string first = dir / "launcher", file = first + "\\Options.ini";
        testing_support::MakeDirectory(first);
        WriteFileBytes(file, torn);
        const std::string journal = beside ? file + ".kstjnl" : JournalInTemporaryFolder(file);
        ASSERT_FALSE(journal.empty());
        WriteFileBytes(journal, JournalFor(file, before, after));
        ASSERT_TRUE(::MoveFileA(first.c_str(), (dir / "moved").c_str()));
        const std::string now = dir / "moved\\Options.ini";

        EXPECT_EQ(profile::RecoverInterruptedSave(now), profile::Recovered::Whole);

        EXPECT_TRUE(ReadFileBytes(now) == after) << "the write was not finished through " << now;
        EXPECT_FALSE(FileExists(beside ? now + ".kstjnl" : journal));
        ::DeleteFileA(journal.c_str());
    }
}

// Every copy a save of ours left goes at the next start, beside the file and
// in the temporary folder, whatever it holds.
TEST(SaveRecovery, EveryCopyOfOursGoesAtTheStart) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    WriteFileBytes(file, kUserFile);
    const std::optional<profile::WorkingNames> temp = save_test::TemporaryNamesOf(file);
    ASSERT_TRUE(temp);
    for (const std::string& copy : {file + ".kstnew", temp->made}) WriteFileBytes(copy, kCopy);
    EXPECT_EQ(profile::RecoverInterruptedSave(file), profile::Recovered::Whole);
    EXPECT_FALSE(FileExists(file + ".kstnew"));
    EXPECT_FALSE(FileExists(temp->made));
    EXPECT_EQ(ReadFileBytes(file), kUserFile);
}

// A journal the start cannot finish (the file held by a program that lets
// no one write it) stays, and is said to: the exit then gives the box
// rather than save over a torn file. Once the file can be written, the next
// try finishes it.
TEST(SaveRecovery, AJournalThatCannotBeFinishedNowIsKeptAndSaidToBe) {
    const std::string before = OldBytes(), after = NewBytes();
    const std::string torn = after.substr(0, 4096) + before.substr(4096, after.size() - 4096);
    TempDir dir;
    const std::string file = dir / "Options.ini", journal = file + ".kstjnl";
    WriteFileBytes(file, torn);
    WriteFileBytes(journal, JournalFor(file, before, after));
    {
        const base::FileHandle held(::CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        EXPECT_EQ(profile::RecoverInterruptedSave(file), profile::Recovered::Unfinished);
        EXPECT_TRUE(ReadFileBytes(file) == torn);
        EXPECT_TRUE(FileExists(journal));
    }
    EXPECT_EQ(profile::RecoverInterruptedSave(file), profile::Recovered::Whole);
    EXPECT_TRUE(ReadFileBytes(file) == after);
    EXPECT_FALSE(FileExists(journal));

    // A folder in the file's place cannot be asked what it is: the journal stays.
    {
        TempDir other;
        const std::string folder = other / "Options.ini";
        testing_support::MakeDirectory(folder);
        WriteFileBytes(folder + ".kstjnl", JournalFor(file, before, after));
        EXPECT_EQ(profile::RecoverInterruptedSave(folder), profile::Recovered::Unfinished);
        EXPECT_TRUE(FileExists(folder + ".kstjnl"));
        ::DeleteFileA((folder + ".kstjnl").c_str());
        ::RemoveDirectoryA(folder.c_str());
    }
    // Release 0.3's copy that cannot be put over a cut file now: said too.
    {
        TempDir other;
        const std::string cut = other / "Options.ini";
        WriteFileBytes(cut, std::string(kCopy).substr(0, 20) + std::string(8, '\0'));
        WriteFileBytes(cut + ".kstsav", kCopy);
        const base::FileHandle holding(::CreateFileA(cut.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                                     FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holding);
        EXPECT_EQ(profile::RecoverInterruptedSave(cut), profile::Recovered::Unfinished);
        EXPECT_TRUE(FileExists(cut + ".kstsav"));
    }

    // A file that holds the new bytes already needs no write: held or not,
    // its journal goes.
    WriteFileBytes(journal, JournalFor(file, before, after));
    const base::FileHandle held(::CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(held);
    EXPECT_EQ(profile::RecoverInterruptedSave(file), profile::Recovered::Whole);
    EXPECT_FALSE(FileExists(journal));
}

// ---- what the save finds beside the file -------------------------------------

TEST(SafeSave, RemovesNoFileItDidNotMakeAndAnyFileUnderItsCopysName) {
    struct Beside {
        const char* name;
        std::string bytes;
        bool ours;  // under a working name: removed without being read
    };
    const Beside kCases[] = {
        {"kst1.tmp", "mine", false},
        {"kstBEEF.tmp", "mine", false},
        {"Options.ini.bak", "[user]\r\nnote=keep me\r\n", false},
        {"Options.ini.kstsav", kUserFile, false},  // 0.3's copy: the start's recovery acts on it, not the save
        {"Options.ini.kstnew", "", true},
        {"Options.ini.kstnew", "my own notes", true},
        {"Options.ini.kstnew", "[user]\r\nnote=keep m", true},
        {"Options.ini.kstnew", "[user]\r\nnote=keep me\r\n[other]\r\n", true},
        {"Options.ini.kstnew", kUserFile, true},
    };
    for (const Beside& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " holding \"" + c.bytes + "\"");
        TempDir dir;
        const std::string file = dir / "Options.ini", other = dir / c.name;
        WriteFileBytes(file, kUserFile);
        WriteFileBytes(other, c.bytes);

        EXPECT_EQ(SaveError(file), "");

        char value[64];
        ::GetPrivateProfileStringA("tools", "Edit1", "", value, sizeof value, file.c_str());
        EXPECT_STREQ(value, "new.exe");
        EXPECT_NE(ReadFileBytes(file).find("hand=edited"), std::string::npos);
        if (c.ours) {
            EXPECT_FALSE(FileExists(other));
        } else {
            EXPECT_EQ(ReadFileBytes(other), c.bytes);
        }
    }
}

// The file operations that record what is asked of them, and do it.
class RecordingOps final : public save_test::ForwardingOps {
public:
    std::vector<std::string> calls;
    std::optional<std::string> ReadUpTo(const std::string& path, unsigned long long largest) override {
        calls.push_back("read " + path);
        return ForwardingOps::ReadUpTo(path, largest);
    }
    bool CreateNew(const std::string& path, const std::string& bytes) override {
        calls.push_back("create " + path);
        return ForwardingOps::CreateNew(path, bytes);
    }
    profile::InPlace WriteInPlace(const std::string& path, const std::string& expected,
                                  const std::string& wanted) override {
        calls.push_back("write " + path);
        return ForwardingOps::WriteInPlace(path, expected, wanted);
    }
    bool Rename(const std::string& from, const std::string& to, profile::Existing existing) override {
        calls.push_back("rename " + from);
        return ForwardingOps::Rename(from, to, existing);
    }
};

// What cannot be saved whole is refused before anything is made or read:
// a path too long for the working names, a folder in the file's place, a
// file too large to read whole.
TEST(SafeSave, WhatCannotBeSavedWholeIsRefusedBeforeAnythingIsMadeOrRead) {
    TempDir dir;
    const std::string tooLong = dir.Path() + "\\" + std::string(MAX_PATH - dir.Path().size() - 6, 'x') + ".ini";
    const std::string folder = dir / "Options.ini";
    testing_support::MakeDirectory(folder);
    const std::string large = dir / "large.ini";
    WriteFileBytes(large, kUserFile);
    {
        const base::FileHandle grown(::CreateFileA(large.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(grown);
        LARGE_INTEGER end{};
        end.QuadPart = 65ll * 1024 * 1024;
        ASSERT_TRUE(::SetFilePointerEx(grown.get(), end, nullptr, FILE_BEGIN) && ::SetEndOfFile(grown.get()));
    }
    for (const std::string& path : {tooLong, folder, large}) {
        SCOPED_TRACE(path.substr(dir.Path().size()));
        RecordingOps ops;
        std::string error;
        try {
            profile::SaveProfileValues(path, "tools", kValues, ops);
        } catch (const std::exception& e) {
            error = e.what();
        }
        EXPECT_EQ(error, "Unable to write to " + path);
        EXPECT_EQ(ops.calls, std::vector<std::string>()) << "made or read something first";
    }
}

// No copy beside the file (a folder has the copy's name) and no temporary
// folder to make one in: the box, and the file as it was.
TEST(SafeSave, NoPlaceForACopyGivesTheBox) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    WriteFileBytes(file, kUserFile);
    testing_support::MakeDirectory(file + ".kstnew");
    const std::string missing = dir / "no such folder";
    char tmp[MAX_PATH + 1], temp[MAX_PATH + 1];
    const DWORD tmpLength = ::GetEnvironmentVariableA("TMP", tmp, sizeof tmp);
    const DWORD tempLength = ::GetEnvironmentVariableA("TEMP", temp, sizeof temp);
    ::SetEnvironmentVariableA("TMP", missing.c_str());
    ::SetEnvironmentVariableA("TEMP", missing.c_str());
    const std::string error = SaveError(file);
    ::SetEnvironmentVariableA("TMP", tmpLength ? tmp : nullptr);
    ::SetEnvironmentVariableA("TEMP", tempLength ? temp : nullptr);
    EXPECT_EQ(error, "Unable to write to " + file);
    EXPECT_EQ(ReadFileBytes(file), kUserFile);
    ::RemoveDirectoryA((file + ".kstnew").c_str());
}

// A program that holds a lock on the file: the write in place does not go
// over it, and nothing of ours is left.
TEST(SafeSave, AFileAnotherProgramHoldsLockedIsNotWrittenOver) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    WriteFileBytes(file, kUserFile);
    ::SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);  // written in place, never replaced
    {
        const base::FileHandle other(::CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                   nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(other);
        OVERLAPPED whole{};
        ASSERT_TRUE(::LockFileEx(other.get(), 0, 0, MAXDWORD, MAXDWORD, &whole));
        EXPECT_EQ(SaveError(file), "Unable to write to " + file);
        ::UnlockFileEx(other.get(), 0, MAXDWORD, MAXDWORD, &whole);
    }
    ::SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadFileBytes(file), kUserFile);
    EXPECT_EQ(testing_support::FolderEntries(dir.Path()), std::vector<std::string>{"Options.ini"});
    EXPECT_EQ(JournalInTemporaryFolder(file).empty() || !FileExists(JournalInTemporaryFolder(file)), true);
}

// A second name of a file of the user's under one of our names is not ours:
// neither the save nor the next start removes or reads it, and the user's
// file keeps its bytes.
TEST(SafeSave, AUsersFileWithASecondNameUnderOneOfOursIsLeftAlone) {
    for (const char* suffix : {".kstnew", ".kstjnl"}) {
        SCOPED_TRACE(suffix);
        TempDir dir, elsewhere;
        const std::string file = dir / "Options.ini", mine = elsewhere / "mine.ini";
        WriteFileBytes(file, kUserFile);
        WriteFileBytes(mine, kCopy);
        ASSERT_TRUE(::CreateHardLinkA((file + suffix).c_str(), mine.c_str(), nullptr));
        EXPECT_EQ(profile::RecoverInterruptedSave(file), profile::Recovered::Whole);
        EXPECT_EQ(SaveError(file), "");
        EXPECT_EQ(ReadFileBytes(mine), kCopy);
        EXPECT_EQ(ReadFileBytes(file + suffix), kCopy);
        ::DeleteFileA((file + suffix).c_str());
        ::DeleteFileA(JournalInTemporaryFolder(file).c_str());
    }
}

TEST(SafeSave, AFileTooLargeToReadWholeIsRefusedBeforeItIsRead) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    WriteFileBytes(file, kUserFile);
    constexpr LONGLONG kSize = 900ll * 1024 * 1024;
    {
        const base::FileHandle grown(::CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(grown);
        LARGE_INTEGER end{};
        end.QuadPart = kSize;
        ASSERT_TRUE(::SetFilePointerEx(grown.get(), end, nullptr, FILE_BEGIN) && ::SetEndOfFile(grown.get()));
    }

    EXPECT_EQ(SaveError(file), "Unable to write to " + file);

    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(::GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data));
    EXPECT_EQ((LONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow, kSize);
    EXPECT_EQ(testing_support::FolderEntries(dir.Path()), std::vector<std::string>{"Options.ini"});
}

// The profile functions read a line up to a NUL byte: rewritten, such a file
// would lose the rest of the line, and a section after it would join the one
// before. It is left as it is, with the box; a UTF-16 file, full of NUL
// bytes, is saved.
TEST(SafeSave, AFileThatHoldsANulByteIsLeftAsItIsWithTheBox) {
    struct NulCase {
        const char* name;
        std::string bytes;
        bool saved;
    };
    using namespace std::string_literals;  // the NUL bytes in the texts count
    const std::string kUtf16 = "\xFF\xFE[\0t\0o\0o\0l\0s\0]\0\r\0\n\0"s;
    const NulCase kCases[] = {
        {"in a value", "[user]\r\nnote=keep\0 the rest\r\n[tools]\r\nEdit1=old.exe\r\n"s, false},
        {"before a section", "[user]\r\nnote=keep\r\n\0\0\0\0[mine]\r\nhand=edited\r\n"s, false},
        {"UTF-16", kUtf16, true},
    };
    for (const NulCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir / "Options.ini";
        WriteFileBytes(file, c.bytes);

        const std::string error = SaveError(file);

        if (c.saved) {
            EXPECT_EQ(error, "");
        } else {
            EXPECT_EQ(error, "Unable to write to " + file);
            EXPECT_EQ(ReadFileBytes(file), c.bytes);
        }
        EXPECT_EQ(testing_support::FolderEntries(dir.Path()), std::vector<std::string>{"Options.ini"});
    }
}

// A copy that cannot be made beside the file (here: the name is a folder of
// the user's) is made in the temporary folder; the save's time grows with
// the file, not with its square.
TEST(SafeSave, AFileThatCannotHaveACopyBesideItIsSavedWholeInTimeThatGrowsWithIt) {
    const int kSections[] = {1000, 5000, 20000};
    for (const int sections : kSections) {
        SCOPED_TRACE(std::to_string(sections) + " sections");
        TempDir dir;
        const std::string file = dir / "Options.ini";
        std::string bytes = "[tools]\r\nEdit1=old.exe\r\n";
        for (int s = 0; s < sections; ++s) bytes += "[user" + std::to_string(s) + "]\r\nnote=keep me\r\n";
        WriteFileBytes(file, bytes);
        testing_support::MakeDirectory(file + ".kstnew");
        const std::string journal = JournalInTemporaryFolder(file);

        const DWORD started = ::GetTickCount();
        EXPECT_EQ(SaveError(file), "");
        const DWORD took = ::GetTickCount() - started;
        std::cout << sections << " sections: " << took << " ms" << std::endl;

        const std::string after = ReadFileBytes(file);
        EXPECT_NE(after.find("Edit1=new.exe\r\ncheck1=0\r\n"), std::string::npos);
        EXPECT_NE(after.find("[user" + std::to_string(sections - 1) + "]\r\nnote=keep me\r\n"), std::string::npos);
        EXPECT_TRUE(::GetFileAttributesA((file + ".kstnew").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_FALSE(FileExists(journal)) << "the journal stayed in the temporary folder";
        // Linear: about a millisecond for 100 sections here, against a
        // minute and more for 20,000 with a check that reads every section.
        EXPECT_LT(took, 200u + static_cast<DWORD>(sections)) << "the save's time grows faster than the file";
        ::RemoveDirectoryA((file + ".kstnew").c_str());
    }
}

// A copy an earlier save left cut off beside the file is removed unread:
// the save takes the time it takes without it.
TEST(SafeSave, ACopyLeftBesideTheFileCostsTheSaveNoTime) {
    const int sections = 20000;
    std::string bytes = "[tools]\r\nEdit1=old.exe\r\n";
    for (int s = 0; s < sections; ++s) bytes += "[user" + std::to_string(s) + "]\r\nnote=keep me\r\n";
    DWORD took[2] = {};
    for (const bool left : {false, true}) {
        SCOPED_TRACE(left ? "a cut copy left beside it" : "nothing left");
        TempDir dir;
        const std::string file = dir / "Options.ini";
        WriteFileBytes(file, bytes);
        if (left) WriteFileBytes(file + ".kstnew", bytes.substr(0, bytes.size() / 2));
        const DWORD started = ::GetTickCount();
        EXPECT_EQ(SaveError(file), "");
        took[left] = ::GetTickCount() - started;
        EXPECT_FALSE(FileExists(file + ".kstnew"));
        EXPECT_NE(ReadFileBytes(file).find("Edit1=new.exe\r\ncheck1=0\r\n"), std::string::npos);
    }
    std::cout << sections << " sections: " << took[0] << " ms, with a left copy " << took[1] << " ms" << std::endl;
    // Generous against a loaded machine; a check that reads the left copy
    // section by section took a quarter of a minute here.
    EXPECT_LT(took[1], 2 * took[0] + 200) << "the left copy made the save slower";
}

// The file as another program leaves it between the moment the copy is
// read and the write in place: at the journal's flush, the last step before
// the file is compared.
class WritesTheFileAtTheJournal final : public save_test::ForwardingOps {
public:
    // At the journal's folder flush, or, for the replace path, at the
    // copy's flush before the rename.
    enum class At { JournalsFolder, CopysFlush };
    explicit WritesTheFileAtTheJournal(std::string file, At at = At::JournalsFolder)
        : file_(std::move(file)), at_(at) {}
    bool Flush(const std::string& path) override {
        if (at_ == At::CopysFlush) WriteFileBytes(file_, kTheirs);
        return ForwardingOps::Flush(path);
    }
    bool FlushFolder(const std::string& folder) override {
        if (at_ == At::JournalsFolder) WriteFileBytes(file_, kTheirs);
        return ForwardingOps::FlushFolder(folder);
    }
    static constexpr const char* kTheirs = "[tools]\r\nEdit1=theirs.exe\r\n[their]\r\nown=section\r\n";

private:
    std::string file_;
    At at_;
};

TEST(SafeSave, ARenameOverAFileWrittenSinceItsCopyWasMadeIsRefusedAndKeepsTheirBytes) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    WriteFileBytes(file, kUserFile);
    WritesTheFileAtTheJournal ops(file, WritesTheFileAtTheJournal::At::CopysFlush);
    std::string error;
    try {
        profile::SaveProfileValues(file, "tools", kValues, ops);
    } catch (const std::exception& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "Unable to write to " + file);
    EXPECT_EQ(ReadFileBytes(file), WritesTheFileAtTheJournal::kTheirs);
    EXPECT_EQ(testing_support::FolderEntries(dir.Path()), std::vector<std::string>{"Options.ini"});
}

TEST(SafeSave, AWriteInPlaceOverAFileWrittenSinceItsCopyWasMadeIsRefusedAndKeepsTheirBytes) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    WriteFileBytes(file, kUserFile);
    ::SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY);  // written in place, never replaced
    WritesTheFileAtTheJournal ops(file);
    std::string error;
    try {
        profile::SaveProfileValues(file, "tools", kValues, ops);
    } catch (const std::exception& e) {
        error = e.what();
    }
    ::SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(error, "Unable to write to " + file);
    EXPECT_EQ(ReadFileBytes(file), WritesTheFileAtTheJournal::kTheirs);
    EXPECT_EQ(testing_support::FolderEntries(dir.Path()), std::vector<std::string>{"Options.ini"});
}

// ---- one lock for one file ------------------------------------------------------

TEST(SettingsFileLock, TwoNamesOfOneFileInTwoFoldersTakeTheOneLock) {
    TempDir first, second;
    const std::string file = first / "Options.ini", link = second / "Options.ini";
    WriteFileBytes(file, kUserFile);
    ASSERT_TRUE(::CreateHardLinkA(link.c_str(), file.c_str(), nullptr));
    for (const auto& [held, other] : {std::pair{file, link}, std::pair{link, file}}) {
        SCOPED_TRACE("held through " + held);
        const profile::SettingsFileLock lock(kSettingsLockPrefix, held);
        ASSERT_TRUE(lock.Held());
        bool otherHeld = true;
        std::thread copy([&] { otherHeld = profile::SettingsFileLock(kSettingsLockPrefix, other, 200).Held(); });
        copy.join();
        EXPECT_FALSE(otherHeld) << "two copies would save one file at once";
    }
}

}  // namespace
