// The settings file against real files: what a load makes of a file, what a
// save writes, in which order, and where a refused write stops the save.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "../../src/app/SlotSettings.h"
#include "../../src/base/Error.h"
#include "../../src/profile/IniFile.h"
#include "../common/Files.h"

namespace {

using testing_support::TempDir;

// Runs loads and saves of the slot settings against real files, most of them in a temporary folder
// of the test's own. Load tests write a file byte by byte and compare the states read from it.
// Save tests look at the result from outside: through the raw lines, through the system's own
// profile reader, or through the calls caught by a hook in this program's import table. The hook
// has to be alive before the save starts, and only one may live at a time, since its replacement
// function finds it through a single static pointer.
std::string Profile(const std::string& file, const char* section, const char* key) {
    char value[4096];
    // The default text tells an absent key from one with an empty value, which gives "". The
    // returned length leaves out the terminator.
    const DWORD length = ::GetPrivateProfileStringA(section, key, "<missing>", value, sizeof value, file.c_str());
    return std::string(value, length);
}

// The lines of a profile file, without their line ends and blank lines.
std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : testing_support::ReadFileBytes(file)) {
        // Either character ends a line, so in "a\r\nb" the \r stores "a" and the \n meets an empty
        // line, which is dropped.
        if (c == '\r' || c == '\n') {
            if (!line.empty()) lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    // A last line without a line end is still held here and would be lost otherwise.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Calls of WritePrivateProfileStringA made from this program go through the
// hook while it lives: each call is written down, and the call numbered
// `refuseAt` (from 1) is refused as the system would refuse it.
class ProfileWriteHook {
public:
    struct Call {
        std::string section, key, value;
    };

    // With the default 0 no call is refused, because the count compared with it starts at 1.
    explicit ProfileWriteHook(int refuseAt = 0) {
        // Set before the slot is patched, since a call may reach Replacement from then on and it
        // uses this pointer unchecked.
        active_ = this;
        refuseAt_ = refuseAt;
        // The exported address is the value the loader put into the import table, so it serves
        // both as the search key and as the way to the real function.
        original_ = reinterpret_cast<Function>(reinterpret_cast<void*>(
            ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "WritePrivateProfileStringA")));
        slot_ = FindImportSlot(reinterpret_cast<void*>(original_));
        if (slot_) Patch(reinterpret_cast<void*>(&Replacement));
    }
    // Undoes the constructor in reverse: the import is restored first, so that no call can reach
    // Replacement once active_ is null.
    ~ProfileWriteHook() {
        if (slot_) Patch(reinterpret_cast<void*>(original_));
        active_ = nullptr;
    }
    // A copy would restore the import slot in its own destructor while the first hook still counts
    // on it.
    ProfileWriteHook(const ProfileWriteHook&) = delete;
    ProfileWriteHook& operator=(const ProfileWriteHook&) = delete;

    // Tests must assert this before they trust the record: without a slot nothing is patched, and
    // an empty call list proves nothing.
    bool Installed() const { return slot_ != nullptr; }
    const std::vector<Call>& Calls() const { return calls_; }

private:
    using Function = BOOL(WINAPI*)(LPCSTR, LPCSTR, LPCSTR, LPCSTR);

    static BOOL WINAPI Replacement(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
        ProfileWriteHook& self = *active_;
        // Null arguments are recorded as empty strings, so the record does not tell a null value
        // from an empty one.
        self.calls_.push_back({section ? section : "", key ? key : "", value ? value : ""});
        // The call is already in the list, so the first one counts as 1. With refuseAt 5, four
        // calls pass through and the fifth returns FALSE without reaching the system.
        if (static_cast<int>(self.calls_.size()) == self.refuseAt_) {
            ::SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // Goes to the stored address and not by name, which would lead through the patched slot
        // back into this function.
        return self.original_(section, key, value, file);
    }

    // The entry of this program's import address table that holds `target`.
    static void** FindImportSlot(void* target) {
        // A module handle is the address the module is loaded at, and the offsets in its headers
        // count from there. Only the executable's own table is searched, so calls made from inside
        // DLLs are not caught.
        auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleA(nullptr));
        const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
        const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
        if (imports.VirtualAddress == 0) return nullptr;
        for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
             module->Name != 0; ++module) {
            // After loading, the FirstThunk array holds the resolved function addresses, ended by
            // a null entry.
            for (auto* entry = reinterpret_cast<void**>(base + module->FirstThunk); *entry; ++entry) {
                if (*entry == target) return entry;
            }
        }
        return nullptr;
    }

    void Patch(void* value) {
        // The import table may lie in read-only memory, so the page is made writable for this one
        // store and then gets its old protection back. The second VirtualProtect call also needs
        // somewhere to put the previous value, hence the reuse of the variable.
        DWORD protection = 0;
        ::VirtualProtect(slot_, sizeof *slot_, PAGE_READWRITE, &protection);
        *slot_ = value;
        ::VirtualProtect(slot_, sizeof *slot_, protection, &protection);
    }

    static inline ProfileWriteHook* active_ = nullptr;
    int refuseAt_ = 0;
    Function original_ = nullptr;
    // Null when the import was not found; constructor and destructor then leave the table alone.
    void** slot_ = nullptr;
    std::vector<Call> calls_;
};

// Paths of all slots come first, then all flags. An index i below kSlotCount is therefore a path,
// and i % kSlotCount gives the slot's place: with 12 slots, 3 is the path and 15 the flag of slot
// 4.
std::vector<std::string> SaveOrderKeys() {
    std::vector<std::string> keys;
    for (const Slot& slot : kSlots) keys.push_back(slot.pathKey);
    for (const Slot& slot : kSlots) keys.push_back(slot.flagKey);
    return keys;
}

TEST(SettingsFile, LivesBesideTheRunningProgram) {
    EXPECT_EQ(SettingsFilePath(), testing_support::ProgramFolder() + "Options.ini");
}

TEST(SettingsFile, MissingFileGivesTheDefaultState) {
    TempDir dir;
    const SlotStates states = ReadSlotStates(profile::IniFile(dir / "Options.ini"));
    // Slot numbers start at 1 and the states at 0, hence the - 1 here and in the other tests.
    for (const Slot& slot : kSlots) {
        EXPECT_TRUE(states[slot.number - 1].enabled) << "slot " << slot.number;
        EXPECT_EQ(states[slot.number - 1].path, "C:\\") << "slot " << slot.number;
    }
    EXPECT_FALSE(testing_support::FileExists(dir / "Options.ini")) << "a load creates nothing";
}

TEST(SettingsFile, LoadTakesPathsAsTheyStandAndFlagsAsNumbers) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    testing_support::WriteFileBytes(file,
                                    "[other]\r\nEdit1=D:\\wrong.exe\r\ncheck1=1\r\n"
                                    "[tools]\r\n"
                                    "Edit1=D:\\Bots\\one.exe\r\n"
                                    "Edit2=\r\n"
                                    "Edit3=C:\\Боты\\Мафия.exe\r\n"
                                    "Edit4=C:\\Program Files\\CommFort\\CommFort.exe\r\n"
                                    "Edit5=relative\\bot.exe -x\r\n"
                                    "check1=0\r\n"
                                    "check2=00\r\n"
                                    "check3=0x0\r\n"
                                    "check4=1\r\n"
                                    "check5=08\r\n"
                                    "check6=false\r\n"
                                    "check7=\r\n"
                                    "check8=4294967296\r\n"
                                    "check9=$0\r\n"
                                    "check10=-1\r\n"
                                    "check11=0x100000000\r\n");
    const SlotStates states = ReadSlotStates(profile::IniFile(file));

    const char* const paths[kSlotCount] = {
        "D:\\Bots\\one.exe", "",     "C:\\Боты\\Мафия.exe", "C:\\Program Files\\CommFort\\CommFort.exe",
        "relative\\bot.exe -x", "C:\\", "C:\\", "C:\\", "C:\\", "C:\\", "C:\\", "C:\\"};
    // Only a value that reads as zero turns a slot off: 0, 00, 0x0 and $0. Text that is no number,
    // an empty value, a number beyond 32 bits and the absent check12 all leave it on.
    const bool enabled[kSlotCount] = {false, false, false, true, true, true, true, true, false, true, true, true};
    for (const Slot& slot : kSlots) {
        EXPECT_EQ(states[slot.number - 1].path, paths[slot.number - 1]) << "slot " << slot.number;
        EXPECT_EQ(states[slot.number - 1].enabled, enabled[slot.number - 1]) << "slot " << slot.number;
    }
}

TEST(SettingsFile, LongPathArrivesCutTo2047Characters) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    // Each added character is the last digit of its own index, so a cut at the wrong place or a
    // shifted copy would show in the comparison.
    std::string longPath = "C:\\";
    while (longPath.size() < 3000) longPath += std::to_string(longPath.size() % 10);
    testing_support::WriteFileBytes(file, "[tools]\r\nEdit6=" + longPath + "\r\nEdit7=" + longPath.substr(0, 2047) +
                                              "\r\n");
    const SlotStates states = ReadSlotStates(profile::IniFile(file));
    EXPECT_EQ(states[5].path, longPath.substr(0, 2047));
    EXPECT_EQ(states[6].path, longPath.substr(0, 2047)) << "exactly 2047 characters arrive whole";
}

// A UTF-16 file: the one kind the save leaves to the profile functions to write.
const char kUtf16Tools[] = "\xFF\xFE[\0t\0o\0o\0l\0s\0]\0\r\0\n\0";
// The length is passed because the text is full of zero bytes. The - 1 drops only the literal's
// own terminator; the last written \0 is the high byte of the line feed, which makes 20 bytes in
// all.
std::string Utf16ToolsFile() { return std::string(kUtf16Tools, sizeof kUtf16Tools - 1); }

TEST(SettingsFile, SaveWritesEveryPathThenEveryFlag) {
    SlotStates states;
    states[0] = {false, ""};
    states[3] = {true, "C:\\Program Files\\CommFort\\CommFort.exe"};
    states[8] = {false, "C:\\Боты\\Викторина.exe"};
    for (const bool utf16 : {false, true}) {
        SCOPED_TRACE(utf16 ? "a UTF-16 file, written by the profile functions one value at a time"
                           : "a file of the code page, its lines written by the save itself");
        // A new folder for each round, so the second does not find the file of the first.
        TempDir dir;
        const std::string file = dir / "Options.ini";
        if (utf16) testing_support::WriteFileBytes(file, Utf16ToolsFile());

        ProfileWriteHook hook;
        // Needed above all for the round that expects no calls, which would pass just as well with
        // no hook in place.
        ASSERT_TRUE(hook.Installed()) << "WritePrivateProfileStringA is not among this program's imports";
        WriteSlotStates(profile::IniFile(file), states);

        const std::vector<std::string> keys = SaveOrderKeys();
        if (utf16) {
            // Stops the test on a wrong count, because the loop below indexes the calls by key.
            ASSERT_EQ(hook.Calls().size(), keys.size());
            for (std::size_t i = 0; i < keys.size(); ++i) {
                SCOPED_TRACE("write " + std::to_string(i + 1));
                const int slot = static_cast<int>(i % kSlotCount);
                EXPECT_EQ(hook.Calls()[i].section, "tools");
                EXPECT_EQ(hook.Calls()[i].key, keys[i]);
                EXPECT_EQ(hook.Calls()[i].value, i < kSlotCount ? states[slot].path : states[slot].enabled ? "1" : "0");
            }
        } else {
            EXPECT_EQ(hook.Calls().size(), 0u);
            std::vector<std::string> expected = {"[tools]"};
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const int slot = static_cast<int>(i % kSlotCount);
                expected.push_back(keys[i] + "=" +
                                   (i < kSlotCount ? states[slot].path : states[slot].enabled ? "1" : "0"));
            }
            EXPECT_EQ(Lines(file), expected);
        }

        // And what is written reads back as it was, the empty path included.
        const SlotStates reread = ReadSlotStates(profile::IniFile(file));
        for (const Slot& slot : kSlots) {
            EXPECT_EQ(reread[slot.number - 1].path, states[slot.number - 1].path) << "slot " << slot.number;
            EXPECT_EQ(reread[slot.number - 1].enabled, states[slot.number - 1].enabled) << "slot " << slot.number;
        }
    }
}

TEST(SettingsFile, SaveOfTheDefaultStateCreatesExactlyTheTwentyFourValues) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    WriteSlotStates(profile::IniFile(file), SlotStates{});

    std::vector<std::string> expected = {"[tools]"};
    for (const Slot& slot : kSlots) expected.push_back(std::string(slot.pathKey) + "=C:\\");
    for (const Slot& slot : kSlots) expected.push_back(std::string(slot.flagKey) + "=1");
    // Compares the whole file, so a surplus key, a second section or another order fails too.
    EXPECT_EQ(Lines(file), expected);
}

TEST(SettingsFile, SaveLeavesOtherSectionsAndKeysAlone) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    testing_support::WriteFileBytes(file,
                                    "; the user's own notes\r\n"
                                    "[user]\r\nnote=keep me\r\n"
                                    "[tools]\r\nEdit1=old.exe\r\nextra=stay\r\ncheck1=0\r\n"
                                    "[more]\r\nEdit1=not ours\r\n");
    SlotStates states;
    // The flag of slot 1 keeps its default, on, which is why check1 goes from 0 to 1 below.
    states[0].path = "new.exe";
    WriteSlotStates(profile::IniFile(file), states);

    EXPECT_EQ(Profile(file, "user", "note"), "keep me");
    EXPECT_EQ(Profile(file, "tools", "extra"), "stay");
    EXPECT_EQ(Profile(file, "more", "Edit1"), "not ours");
    EXPECT_EQ(Profile(file, "tools", "Edit1"), "new.exe");
    EXPECT_EQ(Profile(file, "tools", "check1"), "1");
    // Searched in the raw bytes, since the profile functions do not hand out comment lines.
    EXPECT_NE(testing_support::ReadFileBytes(file).find("; the user's own notes"), std::string::npos);
}

// Places where the system refuses to write a profile file.
struct RefusedCase {
    const char* name;
    // A function of the folder, because each test run makes its temporary folder only when the
    // case starts.
    std::string (*fileIn)(const TempDir& dir);
};

const RefusedCase kRefusedCases[] = {
    {"folder does not exist", [](const TempDir& dir) { return dir / "missing\\Options.ini"; }},
    {"path is a folder",
     [](const TempDir& dir) {
         // A folder of that name cannot be opened as a file to write.
         testing_support::MakeDirectory(dir / "Options.ini");
         return dir / "Options.ini";
     }},
};

TEST(SettingsFile, RefusedWriteRaisesTheErrorWithTheFullPathAtTheFirstValue) {
    for (const RefusedCase& c : kRefusedCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = c.fileIn(dir);
        // Refuses nothing itself: it only counts, and the failure comes from the real file system.
        ProfileWriteHook hook;
        ASSERT_TRUE(hook.Installed());
        try {
            WriteSlotStates(profile::IniFile(file), SlotStates{});
            ADD_FAILURE() << "the save did not fail";
        } catch (const base::Error& error) {
            EXPECT_STREQ(error.what(), ("Unable to write to " + file).c_str());
        }
        // Refused before any write, or at the first.
        ASSERT_LE(hook.Calls().size(), 1u) << "the save goes on after a refused write";
        if (!hook.Calls().empty()) {
            EXPECT_EQ(hook.Calls()[0].key, "Edit1");
        }
    }
}

// Where the profile functions write the values (a UTF-16 file), a value
// they refuse stops the save there, with the box, and the file stays as it was.
TEST(SettingsFile, SaveStopsAtTheRefusedValueAndLeavesTheFileAsItWas) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    testing_support::WriteFileBytes(file, Utf16ToolsFile());
    SlotStates states;
    for (const Slot& slot : kSlots) states[slot.number - 1].path = "bot" + std::to_string(slot.number) + ".exe";

    // Paths are written first, so the fifth write is the path of slot 5.
    ProfileWriteHook hook(/*refuseAt=*/5);
    ASSERT_TRUE(hook.Installed());
    EXPECT_THROW(
        {
            try {
                WriteSlotStates(profile::IniFile(file), states);
            } catch (const base::Error& error) {
                // The message has to name the settings file itself, not the copy the values were
                // going into. The rethrow then lets EXPECT_THROW check the type.
                EXPECT_STREQ(error.what(), ("Unable to write to " + file).c_str());
                throw;
            }
        },
        base::Error);

    // The refused call is counted as well; a sixth would mean the save went on after it.
    EXPECT_EQ(hook.Calls().size(), 5u);
    // The values before the refused one went into the copy, which is gone.
    EXPECT_EQ(testing_support::ReadFileBytes(file), Utf16ToolsFile());
    // A copy left behind would appear here as a second entry.
    EXPECT_EQ(testing_support::FolderEntries(dir.Path()), std::vector<std::string>{"Options.ini"});
}

}  // namespace
