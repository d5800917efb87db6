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
#include <string>
#include <thread>
#include <vector>

#include "../../src/app/SlotSettings.h"
#include "../../src/profile/OpenFileFacts.h"
#include "../../src/profile/Recovery.h"
#include "../../src/profile/SafeProfileSave.h"
#include "../../src/profile/SettingsFileLock.h"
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

ULONGLONG Now() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return (ULONGLONG{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

constexpr LONGLONG kSecond = 10'000'000;

void SetLastWrite(const std::string& path, ULONGLONG ticks) {
    const base::FileHandle file(::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ASSERT_TRUE(file && ::SetFileTime(file.get(), nullptr, nullptr, &time)) << path;
}

// Where a save that could make no copy beside the file keeps its checked
// copy: the temporary folder, under the file's index and name.
std::string CopyInTemporaryFolder(const std::string& file) {
    const base::FileHandle opened(::CreateFileA(file.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                nullptr, OPEN_EXISTING, 0, nullptr));
    const std::optional<ULONGLONG> index = profile::FileIndexOf(opened.get());
    char folder[MAX_PATH];
    const DWORD length = ::GetTempPathA(sizeof folder, folder);
    if (!index || length == 0 || length >= sizeof folder) return {};
    char hex[17];
    ULONGLONG value = *index;
    for (int i = 15; i >= 0; --i, value >>= 4) hex[i] = "0123456789abcdef"[value & 15];
    hex[16] = '\0';
    return std::string(folder, length) + "kst" + hex + ".Options.ini.kstsav";
}

// ---- a copy left from a save ended by force ---------------------------------

enum class Left { Bytes, Folder, LinkToAnotherFile };

struct LeftCopy {
    const char* name;
    Left kind;
    std::string bytes;      // of the copy, for Left::Bytes
    LONGLONG stampSeconds;  // the copy's last write time (its stamp) against the file's
    bool installed;         // the copy takes the file's place
    bool copyStays;         // anything not installed that is not ours stays as it was
};

TEST(SaveRecovery, ALeftCopyTakesTheFilesPlaceOnlyWhenItIsOursAndTheFileIsTheOneItsWriteWasMaking) {
    const LeftCopy kCases[] = {
        {"a write in place ended half-way", Left::Bytes, kCopy, -1, true, false},
        {"a copy older than a hand edit of the file", Left::Bytes, kCopy, -3600, false, false},
        {"a copy from the future", Left::Bytes, kCopy, 3600, false, false},
        {"an empty file", Left::Bytes, "", -1, false, true},
        {"4,096 NUL bytes", Left::Bytes, std::string(4096, '\0'), -1, false, true},
        {"3 KB of binary", Left::Bytes, std::string(3072, '\x9C') + std::string(1, '\0') + "[tools]", -1, false, true},
        {"a profile without the section", Left::Bytes, "[user]\r\nnote=other\r\n", -1, false, true},
        {"a folder", Left::Folder, "", -1, false, true},
        {"a link to another folder's file", Left::LinkToAnotherFile, "", -1, false, true},
    };
    for (const LeftCopy& c : kCases) {
        SCOPED_TRACE(c.name);
        TempDir dir, elsewhere;
        const std::string file = dir / "Options.ini", copy = file + ".kstsav";
        WriteFileBytes(file, kUserFile);
        const ULONGLONG written = Now();
        SetLastWrite(file, written);
        const std::string otherFile = elsewhere / "real.ini";
        switch (c.kind) {
        case Left::Bytes:
            WriteFileBytes(copy, c.bytes);
            SetLastWrite(copy, static_cast<ULONGLONG>(static_cast<LONGLONG>(written) + c.stampSeconds * kSecond));
            break;
        case Left::Folder:
            testing_support::MakeDirectory(copy);
            WriteFileBytes(copy + "\\inside.ini", kCopy);
            break;
        case Left::LinkToAnotherFile:
            WriteFileBytes(otherFile, kCopy);
            SetLastWrite(otherFile, written + kSecond);
            if (UnixPathOf(dir.Path()).empty() || ::GetFileAttributesA("Z:\\bin\\ln") == INVALID_FILE_ATTRIBUTES)
                continue;  // no Unix side to make a symbolic link with
            ASSERT_TRUE(testing_support::StartUnixCommand("/bin/ln -s " + UnixPathOf(otherFile) + " " +
                                                          UnixPathOf(dir.Path()) + "/Options.ini.kstsav"));
            ASSERT_TRUE(WaitFor([&] { return FileExists(copy); }));
            break;
        }

        profile::RecoverInterruptedSave(file, "tools");

        EXPECT_EQ(ReadFileBytes(file), c.installed ? kCopy : kUserFile);
        EXPECT_EQ(::GetFileAttributesA(copy.c_str()) != INVALID_FILE_ATTRIBUTES, c.copyStays);
        switch (c.kind) {
        case Left::Bytes:
            if (c.copyStays) {
                EXPECT_EQ(ReadFileBytes(copy), c.bytes);
            }
            break;
        case Left::Folder:
            EXPECT_EQ(ReadFileBytes(copy + "\\inside.ini"), kCopy);
            ::DeleteFileA((copy + "\\inside.ini").c_str());
            ::RemoveDirectoryA(copy.c_str());
            break;
        case Left::LinkToAnotherFile:
            EXPECT_EQ(ReadFileBytes(otherFile), kCopy) << "the link's target was moved";
            testing_support::StartUnixCommand("/bin/rm -f " + UnixPathOf(dir.Path()) + "/Options.ini.kstsav");
            WaitFor([&] { return !FileExists(copy); });
            break;
        }
    }
}

TEST(SaveRecovery, ACopyInTheTemporaryFolderFinishesAWriteInPlaceThatWasEnded) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    WriteFileBytes(file, "[user]\r\nnote=ke");  // cut by the write that was ended
    const std::string copy = CopyInTemporaryFolder(file);
    ASSERT_FALSE(copy.empty());
    WriteFileBytes(copy, kCopy);
    const ULONGLONG stamp = Now();
    SetLastWrite(copy, stamp);
    SetLastWrite(file, stamp + kSecond / 10);

    profile::RecoverInterruptedSave(file, "tools");

    EXPECT_EQ(ReadFileBytes(file), kCopy);
    EXPECT_FALSE(FileExists(copy));
    ::DeleteFileA(copy.c_str());
}

// ---- what the save finds beside the file -------------------------------------

TEST(SafeSave, RemovesNoFileItDidNotMakeAndOnlyItsOwnHalfMadeCopy) {
    struct Beside {
        const char* name;
        std::string bytes;
        bool ours;  // a copy half-made from this file by a save ended by force
    };
    const Beside kCases[] = {
        {"kst1.tmp", "mine", false},
        {"kstBEEF.tmp", "mine", false},
        {"kstabcd.tmp", "mine", false},
        {"Options.ini.kstnew", "my own notes", false},
        {"Options.ini.kstnew", "[user]\r\nnote=kept\r\n", false},      // a value the file does not have
        {"Options.ini.kstnew", "[user]\r\nnote=keep me\r\n[other]\r\n", false},  // a section it does not have
        {"Options.ini.kstnew", "[user]\r\nnote=keep me\r\n[tools]\r\nEdit1=C:\\x.exe\r\n[mine]\r\nhand=edited\r\nmore=1\r\n",
         false},
        {"Options.ini.kstnew", "", true},
        // Copies cut off by the end of the save: in a line, a section's name, the first one.
        {"Options.ini.kstnew", "[user]\r\nnote=keep m", true},
        {"Options.ini.kstnew", "[user]\r\nnote=keep me\r\n[tools]\r\nEdit1=new.e", true},
        {"Options.ini.kstnew", "[user]\r\nnote=keep me\r\n[tools]\r\nEdit1=new.exe\r\n[mi", true},
        {"Options.ini.kstnew", "[us", true},
        {"Options.ini.kstnew", kUserFile, true},
        {"Options.ini.kstnew", "[user]\r\nnote=keep me\r\n[tools]\r\nEdit1=new.exe\r\ncheck1=0\r\n[mine]\r\nhand=edited\r\n",
         true},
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
        const std::string copy = CopyInTemporaryFolder(file);

        const DWORD started = ::GetTickCount();
        EXPECT_EQ(SaveError(file), "");
        const DWORD took = ::GetTickCount() - started;
        std::cout << sections << " sections: " << took << " ms" << std::endl;

        const std::string after = ReadFileBytes(file);
        EXPECT_NE(after.find("Edit1=new.exe\r\ncheck1=0\r\n"), std::string::npos);
        EXPECT_NE(after.find("[user" + std::to_string(sections - 1) + "]\r\nnote=keep me\r\n"), std::string::npos);
        EXPECT_TRUE(::GetFileAttributesA((file + ".kstnew").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_FALSE(FileExists(copy)) << "the copy stayed in the temporary folder";
        // Linear: about a millisecond for 100 sections here, against a
        // minute and more for 20,000 with a check that reads every section.
        EXPECT_LT(took, 200u + static_cast<DWORD>(sections)) << "the save's time grows faster than the file";
        ::RemoveDirectoryA((file + ".kstnew").c_str());
    }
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
