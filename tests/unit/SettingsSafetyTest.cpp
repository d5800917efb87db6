// The pieces that keep a user's settings: the title rule in a double-byte
// code page, the lock that copies of the program share for one settings
// file, the values kept when the file could not be read at start, and a save
// that keeps links as they are.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs.
#include <sddl.h>

#include <string>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "../../src/app/SlotSettings.h"
#include "../../src/profile/OpenFileFacts.h"
#include "../../src/profile/SafeProfileSave.h"
#include "../../src/profile/TargetFacts.h"
#include "../../src/profile/SettingsFileLock.h"
#include "../../src/base/ApplicationTitle.h"
#include "../../src/base/Handles.h"
#include "../common/Files.h"
#include "../common/UnixSide.h"
#include "SaveTestSupport.h"

namespace {

using testing_support::StartUnixCommand;
using testing_support::TempDir;
using testing_support::UnixPathOf;

// ---- the title of a name spelled in a code page ----------------------------

struct LowerCase {
    UINT codePage;
    const char* exePath;
    const char* title;
};

// A name the system spells in a code page, as GetModuleFileNameW gives it.
std::wstring Decoded(const char* bytes, UINT codePage) {
    wchar_t wide[MAX_PATH] = {};
    const int length = ::MultiByteToWideChar(codePage, 0, bytes, -1, wide, MAX_PATH);
    return std::wstring(wide, length > 0 ? static_cast<std::size_t>(length - 1) : 0);
}

// Shift-JIS bytes: ア 83 41, プ 83 76, リ 83 8A, Ａ 82 60, Ｂ 82 61, ｂ 82 82.
const LowerCase kTitles[] = {
    {932, "C:\\x\\\x83\x41\x83\x76\x83\x8A.exe", "\x83\x41\x83\x76\x83\x8A"},  // no trail byte lower-cased
    {932, "C:\\x\\\x83\x41" "BC.exe", "\x83\x41" "bc"},
    {932, "C:\\x\\\x82\x60\x82\x61.exe", "\x82\x60\x82\x82"},  // full-width letters have a case too
    {932, "C:\\x\\ABC.EXE", "Abc"},
    {932, "C:\\\x83\x5C\\ABC.EXE", "Abc"},  // 5C is a trail byte here, not a separator
    {1251, "C:\\x\\ЗАПУСК.EXE", "Запуск"},
    {1251, "C:\\x\\ЁЛКА.EXE", "Ёлка"},
    {1251, "C:\\x\\A\xA8.EXE", "A\xB8"},  // 0xA8 is Ё in Windows-1251, its small letter 0xB8
    {1252, "C:\\x\\A\xA8.EXE", "A\xA8"},  // and a diaeresis without case in Windows-1252
};

TEST(ApplicationTitle, LowerCasesFromTheSecondCharacterOfANameSpelledInAnyCodePage) {
    for (const LowerCase& c : kTitles) {
        SCOPED_TRACE("code page " + std::to_string(c.codePage) + ", path \"" + c.exePath + "\"");
        const std::vector<wchar_t> title = base::ApplicationTitleFrom(Decoded(c.exePath, c.codePage));
        EXPECT_EQ(std::wstring(title.begin(), title.end()), Decoded(c.title, c.codePage));
    }
}

// ---- the lock ---------------------------------------------------------------

TEST(SettingsMutexName, OneNameForEverySpellingOfThePathAndNoSeparatorInIt) {
    const std::string name = profile::SettingsMutexName(kSettingsLockPrefix, "C:\\Боты\\Options.ini");
    EXPECT_EQ(profile::SettingsMutexName(kSettingsLockPrefix, "c:\\БОТЫ\\options.INI"), name);
    EXPECT_EQ(profile::SettingsMutexName(kSettingsLockPrefix, "C:/Боты/Options.ini"), name);
    EXPECT_NE(profile::SettingsMutexName(kSettingsLockPrefix, "C:\\Боты2\\Options.ini"), name);
    EXPECT_EQ(name.rfind("Local\\", 0), 0u);
    EXPECT_EQ(name.find('\\', 6), std::string::npos) << "a backslash would name another name space";

    // Paths longer than an object name may be: still one name each, and short enough.
    const std::string deep = "C:\\" + std::string(400, 'a') + "\\Options.ini";
    const std::string deeper = "C:\\" + std::string(401, 'a') + "\\Options.ini";
    EXPECT_LT(profile::SettingsMutexName(kSettingsLockPrefix, deep).size(), static_cast<std::size_t>(MAX_PATH));
    EXPECT_NE(profile::SettingsMutexName(kSettingsLockPrefix, deep), profile::SettingsMutexName(kSettingsLockPrefix, deeper));
}

TEST(SettingsFileLock, ASecondHolderWaitsAndALockLeftBehindCountsAsTaken) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    {
        const profile::SettingsFileLock first(kSettingsLockPrefix, file);
        ASSERT_TRUE(first.Held());
        bool otherHeld = true;
        // The same file spelled otherwise, from another thread (a mutex is
        // re-entrant on its own thread).
        std::thread other([&] { otherHeld = profile::SettingsFileLock(kSettingsLockPrefix, dir / "OPTIONS.INI", 200).Held(); });
        other.join();
        EXPECT_FALSE(otherHeld) << "the wait is bounded and ends without the lock";
    }
    // A holder whose thread ends without releasing (as a copy that crashed).
    std::unique_ptr<profile::SettingsFileLock> left;
    std::thread crashed([&] {
        left = std::make_unique<profile::SettingsFileLock>(kSettingsLockPrefix, file);
        EXPECT_TRUE(left->Held());
        // never released: the thread ends holding it
    });
    crashed.join();
    EXPECT_TRUE(profile::SettingsFileLock(kSettingsLockPrefix, file, 2000).Held());
    // Its handles go with the test, so its name does not outlive it in this process.
    left.reset();
}

TEST(SettingsFileLock, ANameItCannotMakeOrOpenIsNeverTakenForTheLock) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    testing_support::WriteFileBytes(file, "[tools]\r\nEdit1=C:\\mine.exe\r\n");
    // Every named object the lock makes, as the system lists them, is
    // replaced in turn by an event: the lock must then say it is not had.
    for (const std::string& name : profile::SettingsLockNames(kSettingsLockPrefix, file)) {
        SCOPED_TRACE(name);
        const base::KernelHandle squatter(::CreateEventA(nullptr, TRUE, FALSE, name.c_str()));
        ASSERT_TRUE(squatter) << ::GetLastError();
        EXPECT_FALSE(profile::SettingsFileLock(kSettingsLockPrefix, file, 200).Held())
            << "a name held by an event switched the lock off";
    }
    // A mutex this copy may wait for and release but not make again (as one
    // an elevated copy made): opened, and it still keeps two holders apart.
    for (const std::string& name : profile::SettingsLockNames(kSettingsLockPrefix, file)) {
        SCOPED_TRACE(name);
        SECURITY_ATTRIBUTES restricted{sizeof restricted, nullptr, FALSE};
        // Everyone may wait for it and release it, and do nothing else.
        ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;;0x00100001;;;WD)", SDDL_REVISION_1,
                                                                          &restricted.lpSecurityDescriptor, nullptr));
        const base::KernelHandle made(::CreateMutexA(&restricted, FALSE, name.c_str()));
        ::LocalFree(restricted.lpSecurityDescriptor);
        ASSERT_TRUE(made) << ::GetLastError();
        const profile::SettingsFileLock first(kSettingsLockPrefix, file);
        EXPECT_TRUE(first.Held());
        bool otherHeld = true;
        std::thread other([&] { otherHeld = profile::SettingsFileLock(kSettingsLockPrefix, file, 200).Held(); });
        other.join();
        EXPECT_FALSE(otherHeld) << "two copies would save at once";
    }
}

// ---- values the user never saw ---------------------------------------------

// The lock is named from the folder's index: the one earlier versions read
// through GetFileInformationByHandle, so that copies of both take one lock.
TEST(OpenFileFacts, TheIndexAndTheNamesAreTheOnesTheFullFileInformationGives) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    testing_support::WriteFileBytes(file, "[tools]\r\n");
    const auto open = [](const std::string& path) {
        return base::FileHandle(::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    };
    const auto full = [](HANDLE object) {
        BY_HANDLE_FILE_INFORMATION info{};
        EXPECT_TRUE(::GetFileInformationByHandle(object, &info));
        return info;
    };
    for (const std::string& path : {file, dir.Path()}) {
        const base::FileHandle object = open(path);
        ASSERT_TRUE(object) << path;
        const BY_HANDLE_FILE_INFORMATION info = full(object.get());
        EXPECT_EQ(profile::FileIndexOf(object.get()), (ULONGLONG{info.nFileIndexHigh} << 32) | info.nFileIndexLow) << path;
    }
    EXPECT_EQ(profile::InspectTarget(file).links, 1u);
    ASSERT_TRUE(::CreateHardLinkA((dir / "other-name.ini").c_str(), file.c_str(), nullptr));
    const base::FileHandle linked = open(file);
    EXPECT_EQ(profile::InspectTarget(file).links, 2u);
    EXPECT_EQ(profile::InspectTarget(file).links, full(linked.get()).nNumberOfLinks);
    const std::optional<profile::FileIdentity> identity = profile::IdentityOf(linked.get());
    ASSERT_TRUE(identity);
    EXPECT_EQ(identity->volumeSerial, full(linked.get()).dwVolumeSerialNumber);
    EXPECT_EQ(profile::FileIndexOf(INVALID_HANDLE_VALUE), std::nullopt);
    EXPECT_EQ(profile::IdentityOf(INVALID_HANDLE_VALUE), std::nullopt);
}

TEST(KeepUnseenValues, OnlyWhatTheUserChangedGoesOverTheFile) {
    SlotStates stored;  // what the file holds at exit
    stored[0] = {false, "C:\\mine.exe"};
    stored[1] = {true, "C:\\theirs.exe"};
    const SlotStates shown;  // the defaults the controls were given
    SlotStates current = shown;
    current[1].path = "C:\\typed.exe";  // changed by the user
    current[2].enabled = false;         // changed by the user
    current[3].path = "C:\\";           // typed back to what it was shown as: no change

    const SlotStates saved = KeepUnseenValues(stored, shown, current);
    EXPECT_EQ(saved[0].path, "C:\\mine.exe");
    EXPECT_FALSE(saved[0].enabled);
    EXPECT_EQ(saved[1].path, "C:\\typed.exe");
    EXPECT_TRUE(saved[1].enabled);
    EXPECT_EQ(saved[2].path, "C:\\");
    EXPECT_FALSE(saved[2].enabled);
    EXPECT_EQ(saved[3].path, "C:\\");
}

TEST(SettingsFileReadable, FalseOnlyForAFileThatIsThereAndCannotBeOpened) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    EXPECT_TRUE(SettingsFileReadable(file)) << "no file";
    testing_support::WriteFileBytes(file, "[tools]\r\nEdit1=C:\\mine.exe\r\n");
    EXPECT_TRUE(SettingsFileReadable(file));
    const HANDLE lock = ::CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(SettingsFileReadable(file)) << "held without sharing";
    ::CloseHandle(lock);
    EXPECT_TRUE(SettingsFileReadable(file));
    testing_support::MakeDirectory(dir / "folder.ini");
    EXPECT_TRUE(SettingsFileReadable(dir / "folder.ini")) << "a folder reads as no file";
}

// ---- links --------------------------------------------------------------

using save_test::WaitFor;

std::string Profile(const std::string& file, const char* key) {
    char value[512];
    const DWORD length = ::GetPrivateProfileStringA("tools", key, "<missing>", value, sizeof value, file.c_str());
    return std::string(value, length);
}

const char kUserFile[] = "[user]\r\nnote=keep me\r\n[tools]\r\nEdit1=old.exe\r\n";

TEST(SafeSave, ASymbolicLinkKeepsPointingAtItsTargetAndTheTargetGetsTheValues) {
    TempDir dir;
    testing_support::MakeDirectory(dir / "data");
    const std::string target = dir / "data\\real.ini", link = dir / "Options.ini";
    testing_support::WriteFileBytes(target, kUserFile);
    const std::string unixLink = UnixPathOf(link);
    if (unixLink.empty() || ::GetFileAttributesA("Z:\\bin\\ln") == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no Unix side to make a symbolic link with";
    // The link goes first, from the Unix side: DeleteFile follows it to the
    // target, and the folder's removal cannot see a link whose target is gone.
    const save_test::UnixLink remover(unixLink, [&] { return !testing_support::FileExists(link); });
    ASSERT_TRUE(StartUnixCommand("/bin/ln -s data/real.ini " + unixLink));
    ASSERT_TRUE(WaitFor([&] { return testing_support::FileExists(link); }));

    profile::SaveProfileValues(link, "tools", {{"Edit1", "new.exe"}, {"check1", "0"}});

    EXPECT_TRUE(StartUnixCommand("/bin/sh -c \"readlink " + unixLink + " > " + UnixPathOf(dir / "readlink.txt") + "\""));
    ASSERT_TRUE(WaitFor([&] { return testing_support::ReadFileBytes(dir / "readlink.txt").find('\n') != std::string::npos; }));
    EXPECT_EQ(testing_support::ReadFileBytes(dir / "readlink.txt"), "data/real.ini\n");
    const std::string written = testing_support::ReadFileBytes(target);
    EXPECT_NE(written.find("Edit1=new.exe"), std::string::npos) << written;
    EXPECT_NE(written.find("note=keep me"), std::string::npos) << written;
}

TEST(SafeSave, AHardLinkStaysOneFile) {
    TempDir dir;
    const std::string file = dir / "Options.ini", other = dir / "other-name.ini";
    testing_support::WriteFileBytes(file, kUserFile);
    ASSERT_TRUE(::CreateHardLinkA(other.c_str(), file.c_str(), nullptr));

    profile::SaveProfileValues(file, "tools", {{"Edit1", "new.exe"}, {"check1", "0"}});

    EXPECT_EQ(Profile(other, "Edit1"), "new.exe");
    EXPECT_EQ(testing_support::ReadFileBytes(other), testing_support::ReadFileBytes(file));
}

TEST(SafeSave, LeavesNoCopyBehindAndKeepsEverythingElse) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    testing_support::WriteFileBytes(file, std::string(kUserFile) + "[more]\r\nEdit1=not ours\r\n");
    profile::SaveProfileValues(file, "tools", {{"Edit1", " \"quoted path.exe\" "}, {"check1", "1"}});
    EXPECT_EQ(Profile(file, "Edit1"), "quoted path.exe");
    EXPECT_EQ(Profile(file, "check1"), "1");

    WIN32_FIND_DATAA found;
    const HANDLE find = ::FindFirstFileA((dir / "*").c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::vector<std::string> names;
    do {
        if (found.cFileName[0] != '.') names.push_back(found.cFileName);
    } while (::FindNextFileA(find, &found));
    ::FindClose(find);
    EXPECT_EQ(names, std::vector<std::string>{"Options.ini"});
    const std::string bytes = testing_support::ReadFileBytes(file);
    EXPECT_NE(bytes.find("[user]\r\nnote=keep me\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("[more]\r\nEdit1=not ours\r\n"), std::string::npos) << bytes;
}

}  // namespace
