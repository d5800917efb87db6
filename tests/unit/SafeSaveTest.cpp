// The safe save against what a hostile machine does to it: names too long
// for the path buffer, a file another program holds open, spellings that
// reach one file through another folder, symbolic links, the file's
// attributes, and values that the system's code page cannot spell.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "../../src/app/SlotSettings.h"
#include "../../src/base/Error.h"
#include "../../src/base/Handles.h"
#include "../../src/profile/OpenFileFacts.h"
#include "../../src/profile/SafeProfileSave.h"
#include "../../src/profile/SettingsFileLock.h"
#include "../common/Files.h"
#include "../common/UnixSide.h"
#include "SaveTestSupport.h"

namespace {

using testing_support::FileExists;
using testing_support::ReadFileBytes;
using testing_support::StartUnixCommand;
using testing_support::TempDir;
using testing_support::UnixPathOf;
using testing_support::WriteFileBytes;

const char kUserFile[] = "[user]\r\nnote=keep me\r\n[tools]\r\nEdit1=old.exe\r\n";
const std::vector<profile::ProfileValue> kValues = {{"Edit1", "new.exe"}, {"check1", "0"}};

std::string Profile(const std::string& file, const char* key) {
    char value[512];
    const DWORD length = ::GetPrivateProfileStringA("tools", key, "<missing>", value, sizeof value, file.c_str());
    return std::string(value, length);
}

using save_test::UnixLink;
using save_test::WaitFor;

std::string SaveError(const std::string& path, const std::vector<profile::ProfileValue>& values = kValues) {
    return save_test::SaveErrorOf(path, values);
}

// ---- 1. every name the save builds fits whole, or nothing is written --------

// A folder of `folderLength` characters (A functions make folders of up to 247).
std::string DeepFolder(const TempDir& dir, std::size_t folderLength) {
    std::string folder = dir.Path();
    while (folder.size() < folderLength) {
        const std::size_t part = std::min<std::size_t>(60, folderLength - folder.size() - 1);
        folder += std::string(std::max<std::size_t>(part, 1), 'd') + "\\";
        ::CreateDirectoryA(folder.c_str(), nullptr);
    }
    return folder;
}

TEST(SafeSave, APathTooLongForItsWorkingNamesIsRefusedWholeAndNothingIsWrittenAnywhere) {
    // Settings paths from the longest that is saved to lengths the system's
    // buffer cannot hold; the file is there (as far as the A functions
    // reach) with the user's values, or is not.
    struct LongCase {
        std::size_t length;
        bool saved;
    };
    const LongCase kCases[] = {{MAX_PATH - 8, true}, {MAX_PATH - 7, false}, {MAX_PATH - 4, false},
                               {MAX_PATH - 1, false}, {MAX_PATH, false}, {MAX_PATH + 5, false}};
    TempDir dir, work;
    const std::string folder = DeepFolder(dir, 200);
    char previous[MAX_PATH];
    ASSERT_GT(::GetCurrentDirectoryA(sizeof previous, previous), 0u);
    ASSERT_TRUE(::SetCurrentDirectoryA(work.Path().c_str()));
    for (const LongCase& c : kCases) {
        for (const bool fileThere : {true, false}) {
            const std::string path = folder + std::string(c.length - folder.size() - 4, 'k') + ".ini";
            SCOPED_TRACE(std::to_string(path.size()) + " characters, " + (fileThere ? "file there" : "no file"));
            if (fileThere && path.size() < MAX_PATH) WriteFileBytes(path, kUserFile);
            const std::vector<std::string> before = testing_support::FolderEntries(folder);

            const std::string error = SaveError(path);

            EXPECT_EQ(profile::PathFitsWhole(path), c.saved);
            if (c.saved) {
                EXPECT_EQ(error, "");
                EXPECT_EQ(Profile(path, "Edit1"), "new.exe");
            } else {
                EXPECT_EQ(error, "Unable to write to " + path);
                EXPECT_EQ(testing_support::FolderEntries(folder), before) << "a file was made or removed beside it";
                if (fileThere && path.size() < MAX_PATH) {
                    EXPECT_EQ(ReadFileBytes(path), kUserFile);
                }
            }
            EXPECT_EQ(testing_support::FolderEntries(work.Path()), std::vector<std::string>{}) << "written into the current folder";
            if (path.size() < MAX_PATH) ::DeleteFileA(path.c_str());
        }
    }
    ::SetCurrentDirectoryA(previous);
}

// ---- 2. a file that may not be replaced but may be written -------------------

TEST(SafeSave, AFileHeldOpenByAnotherProgramIsWrittenInPlace) {
    // The sharing of indexers, sync clients and virus scanners: every one
    // that lets others write.
    const DWORD kSharings[] = {FILE_SHARE_READ | FILE_SHARE_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
    const DWORD kAccesses[] = {0, GENERIC_READ, GENERIC_READ | GENERIC_WRITE};
    for (const DWORD sharing : kSharings) {
        for (const DWORD access : kAccesses) {
            SCOPED_TRACE("access " + std::to_string(access) + ", sharing " + std::to_string(sharing));
            TempDir dir;
            const std::string file = dir / "Options.ini";
            WriteFileBytes(file, kUserFile);
            const HANDLE holder = ::CreateFileA(file.c_str(), access, sharing, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);

            EXPECT_EQ(SaveError(file), "");

            ::CloseHandle(holder);
            EXPECT_EQ(Profile(file, "Edit1"), "new.exe");
            EXPECT_EQ(Profile(file, "check1"), "0");
            EXPECT_NE(ReadFileBytes(file).find("[user]\r\nnote=keep me\r\n"), std::string::npos);
            EXPECT_EQ(testing_support::FolderEntries(dir.Path()), std::vector<std::string>{"Options.ini"});
        }
    }
}

// ---- 4. one lock for one file, however it is spelled ---------------------------

// The name the system gives a folder now, as it would give it a file there.
std::string SystemNameOf(const std::string& folder) {
    const base::FileHandle opened(::CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return opened ? profile::FinalPathOf(opened.get()) : std::string();
}

// Whether the system's name for the folder begins with the drive's root.
bool NamedThrough(const std::string& folder, const std::string& root) {
    const std::string name = SystemNameOf(folder);
    const int head = static_cast<int>(std::min(name.size(), root.size()));
    return ::CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, name.c_str(), head, root.c_str(),
                            static_cast<int>(root.size())) == CSTR_EQUAL;
}

TEST(SettingsFileLock, EverySpellingOfOneFileTakesTheOneLock) {
    TempDir dir;
    testing_support::MakeDirectory(dir / "data");
    const std::string file = dir / "data\\Options.ini";
    const std::string unixLink = UnixPathOf(dir / "via-link");
    std::optional<UnixLink> folderLink, driveLink;
    if (!unixLink.empty() && ::GetFileAttributesA("Z:\\bin\\ln") != INVALID_FILE_ATTRIBUTES &&
        StartUnixCommand("/bin/ln -s data " + unixLink))
        folderLink.emplace(unixLink, [&] { return !FileExists(dir / "via-link"); });
    const bool linked = folderLink && WaitFor([&] { return FileExists(dir / "via-link"); });
    struct Spelling {
        const char* name;
        std::string path;
    };
    std::vector<Spelling> spellings = {{"case", dir / "DATA\\options.INI"},
                                       {"dots", dir / "data\\.\\..\\data\\Options.ini"}};
    if (linked) spellings.push_back({"a link to the folder", dir / "via-link\\Options.ini"});
    // A drive letter of its own for the folder: a link in the prefix's
    // dosdevices, as winecfg makes one.
    std::string drive;
    char prefix[MAX_PATH];
    const DWORD prefixLength = ::GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof prefix);
    if (linked && prefixLength > 0 && prefixLength < sizeof prefix) {
        char letter = 'q';
        while (letter < 'y' && ::GetDriveTypeA((std::string(1, letter) + ":\\").c_str()) != DRIVE_NO_ROOT_DIR) ++letter;
        const std::string root = std::string(1, letter) + ":\\";
        const std::string unixDrive = std::string(prefix, prefixLength) + "/dosdevices/" + letter + ":";
        if (StartUnixCommand("/bin/ln -s " + UnixPathOf(dir.Path()) + " " + unixDrive)) {
            // Wine names a file by the deepest drive it lies under, from a
            // table of the drives it reads again at most once a second: the
            // letter is gone only once the folder's name no longer begins
            // with it. Before that, a folder the next test makes on this
            // folder's inode would have its files named through a letter
            // that leads nowhere.
            driveLink.emplace(unixDrive, [&, root] { return !NamedThrough(dir.Path(), root); });
            if (WaitFor([&] { return ::GetFileAttributesA((root + "data").c_str()) != INVALID_FILE_ATTRIBUTES; }))
                drive = root;
        }
        if (!drive.empty()) spellings.push_back({"a drive letter", drive + "data\\Options.ini"});
    }
    std::cout << "spellings:";
    for (const Spelling& s : spellings) std::cout << " " << s.name << " (" << s.path << ")";
    std::cout << std::endl;
    for (const bool fileThere : {false, true}) {
        if (fileThere) WriteFileBytes(file, kUserFile);
        for (const Spelling& s : spellings) {
            SCOPED_TRACE(std::string(s.name) + (fileThere ? ", file there" : ", no file yet"));
            const profile::SettingsFileLock first(kSettingsLockPrefix, file);
            ASSERT_TRUE(first.Held());
            bool otherHeld = true;
            std::thread other([&] { otherHeld = profile::SettingsFileLock(kSettingsLockPrefix, s.path, 200).Held(); });
            other.join();
            EXPECT_FALSE(otherHeld) << "two copies would save at once";
        }
    }
    // A file made while one copy holds the lock keeps the lock's name for the next.
    ::DeleteFileA(file.c_str());
    {
        const profile::SettingsFileLock first(kSettingsLockPrefix, file);
        WriteFileBytes(file, kUserFile);
        bool otherHeld = true;
        std::thread other([&] { otherHeld = profile::SettingsFileLock(kSettingsLockPrefix, file, 200).Held(); });
        other.join();
        EXPECT_FALSE(otherHeld) << "the file made under the lock changed its name";
    }
    if (!linked) GTEST_SKIP() << "no Unix side to make a symbolic link with; the other spellings held";
}

// ---- 5. symbolic links: the target is written, or the box ----------------------

TEST(SafeSave, ALinkWhoseTargetIsGoneOrTooLongIsRefusedAndStaysALink) {
    TempDir dir;
    if (UnixPathOf(dir.Path()).empty() || ::GetFileAttributesA("Z:\\bin\\ln") == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no Unix side to make a symbolic link with";
    // A target in a deep folder whose own path fits MAX_PATH, but not with
    // the working names beside it.
    const std::string deep = DeepFolder(dir, 200);
    const std::string longTarget = deep + std::string(MAX_PATH - 3 - deep.size() - 4, 't') + ".ini";
    ASSERT_LT(longTarget.size(), static_cast<std::size_t>(MAX_PATH));
    WriteFileBytes(longTarget, kUserFile);
    struct LinkCase {
        const char* name;
        std::string target;  // Windows path of the target
        bool targetThere;
    };
    const LinkCase kCases[] = {
        {"dangling", dir / "gone\\real.ini", false},
        {"target too long", longTarget, true},
    };
    // The Unix name of a path that may not be there: its folder's, and its name.
    const auto unixName = [](const std::string& path) {
        const std::size_t slash = path.rfind('\\');
        std::string folder = UnixPathOf(path.substr(0, slash + 1));
        if (!folder.empty() && folder.back() != '/') folder += '/';
        return folder.empty() ? folder : folder + path.substr(slash + 1);
    };
    std::vector<std::string> links;
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        const LinkCase& c = kCases[i];
        SCOPED_TRACE(c.name);
        const std::string link = dir / ("link" + std::to_string(i) + ".ini"), unixLink = unixName(link);
        const std::string unixTarget = c.targetThere ? UnixPathOf(c.target) : UnixPathOf(dir.Path()) + "/gone/real.ini";
        ASSERT_FALSE(unixLink.empty());
        ASSERT_TRUE(StartUnixCommand("/bin/ln -s " + unixTarget + " " + unixLink));
        links.push_back(unixLink);
        const std::string readlink = dir / ("readlink" + std::to_string(i) + ".txt");
        const auto linkText = [&] {
            ::DeleteFileA(readlink.c_str());
            StartUnixCommand("/bin/sh -c \"readlink " + unixLink + " > " + UnixPathOf(dir.Path()) + "/readlink" +
                             std::to_string(i) + ".txt\"");
            WaitFor([&] { return ReadFileBytes(readlink).find('\n') != std::string::npos; });
            return ReadFileBytes(readlink);
        };
        ASSERT_EQ(linkText(), unixTarget + "\n");
        const std::vector<std::string> before = testing_support::FolderEntries(dir.Path());

        EXPECT_EQ(SaveError(link), "Unable to write to " + link);

        if (c.targetThere) {
            EXPECT_FALSE(profile::PathFitsWhole(link)) << "the load would read a file it cannot save";
        }
        EXPECT_EQ(linkText(), unixTarget + "\n") << "the link was replaced";
        EXPECT_EQ(testing_support::FolderEntries(dir.Path()), before);
        if (c.targetThere) {
            EXPECT_EQ(ReadFileBytes(c.target), kUserFile);
        } else {
            EXPECT_FALSE(FileExists(c.target)) << "the link's target was made";
        }
    }
    // The links go first, from the Unix side: the folder's removal cannot
    // see a link whose target is gone.
    for (const std::string& unixLink : links) StartUnixCommand("/bin/rm -f " + unixLink);
    for (std::size_t i = 0; i < links.size(); ++i) {
        const std::string link = dir / ("link" + std::to_string(i) + ".ini");
        WaitFor([&] {
            const std::vector<std::string> names = testing_support::FolderEntries(dir.Path());
            return std::find(names.begin(), names.end(), "link" + std::to_string(i) + ".ini") == names.end();
        });
    }
}

// ---- 6. what a save keeps of the file: attributes, values it did not change ----

TEST(SafeSave, HiddenAndSystemAttributesSurviveTheSave) {
    const DWORD kAttributes[] = {FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM,
                                 FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM};
    for (const DWORD attributes : kAttributes) {
        SCOPED_TRACE("attributes " + std::to_string(attributes));
        TempDir dir;
        const std::string file = dir / "Options.ini";
        WriteFileBytes(file, kUserFile);
        ASSERT_TRUE(::SetFileAttributesA(file.c_str(), attributes));
        if ((::GetFileAttributesA(file.c_str()) & attributes) != attributes)
            GTEST_SKIP() << "this file system keeps no such attribute";
        EXPECT_EQ(SaveError(file), "");
        EXPECT_EQ(Profile(file, "Edit1"), "new.exe");
        EXPECT_EQ(::GetFileAttributesA(file.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), attributes);
    }
}

std::string Utf8(const std::wstring& text) {
    std::string bytes(text.size() * 4, '\0');
    bytes.resize(::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                                       static_cast<int>(bytes.size()), nullptr, nullptr));
    return bytes;
}

std::string Utf16(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

std::wstring WideProfile(const std::string& file, const wchar_t* key) {
    std::wstring wide(file.begin(), file.end());  // an ASCII temporary path
    wchar_t value[512];
    const DWORD length = ::GetPrivateProfileStringW(L"tools", key, L"<missing>", value, 512, wide.c_str());
    return std::wstring(value, length);
}

TEST(SafeSave, AValueTheCodePageCannotSpellSurvivesWhenTheUserDidNotChangeIt) {
    const std::wstring kPath = L"C:\\日本\\bot.exe";
    const std::wstring kText = L"[tools]\r\nEdit1=" + kPath + L"\r\nEdit2=C:\\two.exe\r\ncheck2=1\r\n";
    struct Encoding {
        const char* name;
        std::string bytes;
    };
    const Encoding kEncodings[] = {
        {"UTF-16", "\xFF\xFE" + Utf16(kText)},
        {"UTF-8", "\xEF\xBB\xBF" + Utf8(kText)},
    };
    for (const Encoding& e : kEncodings) {
        SCOPED_TRACE(e.name);
        TempDir dir;
        const std::string file = dir / "Options.ini";
        WriteFileBytes(file, e.bytes);
        SlotStates states = ReadSlotStates(profile::IniFile(file));
        ASSERT_EQ(WideProfile(file, L"Edit1"), kPath);
        states[1].enabled = false;  // what the user changed

        WriteSlotStates(profile::IniFile(file), states);

        EXPECT_EQ(WideProfile(file, L"Edit1"), kPath);
        EXPECT_EQ(WideProfile(file, L"check2"), L"0");
        EXPECT_EQ(WideProfile(file, L"Edit12"), L"C:\\");
    }
}

}  // namespace
