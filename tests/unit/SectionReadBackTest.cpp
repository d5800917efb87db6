// The answers a save takes from one read of the section against the answers
// of one profile read per key: the same for every file, however its lines are
// written.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "../../src/profile/ProfileCheck.h"
#include "../../src/profile/SafeProfileSave.h"
#include "../common/Files.h"

namespace {

using testing_support::TempDir;

struct TrickySection {
    const char* what;
    const char* file;
};

const TrickySection kSections[] = {
    {"plain", "[tools]\r\nEdit1=C:\\a.exe\r\ncheck1=1\r\n"},
    {"blanks around keys and values", "[tools]\r\n  Edit1 \t=\t C:\\a b.exe  \r\n check1 = 0 \r\n"},
    {"quotes", "[tools]\r\nEdit1=\"C:\\a.exe\"\r\ncheck1='1'\r\nEdit2=\"\r\nEdit3=\"\"\r\nEdit4=\"x'\r\n"},
    {"quotes inside blanks", "[tools]\r\nEdit1=  \" C:\\a.exe \"  \r\nEdit2=\"\"x\"\"\r\n"},
    {"a key twice", "[tools]\r\nEdit1=first\r\nEdit1=second\r\ncheck1=1\r\n"},
    {"a key twice in another case", "[tools]\r\nedit1=first\r\nEDIT1=second\r\n"},
    {"a key with no '='", "[tools]\r\nEdit1\r\ncheck1=1\r\n"},
    {"a key with no '=' and one with", "[tools]\r\nEdit1\r\nEdit1=C:\\a.exe\r\n"},
    {"an empty value", "[tools]\r\nEdit1=\r\ncheck1=\r\n"},
    {"a value with '='", "[tools]\r\nEdit1=a=b\r\nEdit2==\r\n"},
    {"keys missing", "[tools]\r\ncheck1=1\r\n"},
    {"no such section", "[other]\r\nEdit1=C:\\a.exe\r\n"},
    {"an empty file", ""},
    {"the section twice", "[tools]\r\nEdit1=first\r\n[other]\r\nx=1\r\n[tools]\r\nEdit2=second\r\nEdit1=third\r\n"},
    {"the section's name in another case, with blanks", "[ TOOLS ]\r\nEdit1=C:\\a.exe\r\n"},
    {"comments and empty lines", "[tools]\r\n;Edit1=no\r\n\r\nEdit1=yes\r\n# x\r\n"},
    {"keys before any section", "Edit1=none\r\n[tools]\r\nEdit2=C:\\b.exe\r\n"},
    {"a long value", "[tools]\r\nEdit1=C:\\Program Files\\Bots\\a very long folder name that goes on and on\\bot.exe\r\n"},
    {"LF line ends only", "[tools]\nEdit1=C:\\a.exe\ncheck1=1\n"},
    {"a line with blanks only and a key of blanks", "[tools]\r\n   \r\n = value\r\nEdit1=x\r\n"},
};

const char* const kKeys[] = {"Edit1", "edit1", "Edit2", "Edit3", "Edit4", "check1", "Missing"};

// What a per-key read gives back, and values near it.
std::vector<std::string> CandidateValues(const std::string& file, const char* key) {
    char read[512] = {};
    ::GetPrivateProfileStringA("tools", key, "\x01", read, sizeof read, file.c_str());
    const std::string given = read;
    return {given,          given + "x",        given.empty() ? "x" : given.substr(1),
            "\"" + given + "\"", " " + given,   "",
            "\x01",         "first",            "second",
            "C:\\a.exe",    "\"C:\\a.exe\"",    " C:\\a.exe ",
            "1",            "0",                "'1'",
            "\"",           "x'",               "\"x\""};
}

TEST(SectionReadBack, GivesTheAnswersOfOneReadPerKey) {
    TempDir dir;
    int n = 0;
    for (const TrickySection& s : kSections) {
        // A file of its own for each: the profile functions keep files they have read.
        const std::string file = dir / ("case" + std::to_string(++n) + ".ini");
        testing_support::WriteFileBytes(file, s.file);
        const profile::SectionReadBack section(file, "tools");
        for (const char* key : kKeys) {
            for (const std::string& value : CandidateValues(file, key)) {
                const profile::ProfileValue v{key, value};
                EXPECT_EQ(section.AlreadyHolds(v), profile::AlreadyHolds(file, "tools", v))
                    << s.what << ": " << key << " = [" << value << "]";
            }
        }
    }
}

TEST(SectionReadBack, HoldsWhatTheFileGivesAndNothingElse) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    testing_support::WriteFileBytes(file, "[tools]\r\nEdit1 = \"C:\\a b.exe\" \r\ncheck1=0\r\n");
    const profile::SectionReadBack section(file, "tools");
    EXPECT_TRUE(section.AlreadyHolds({"Edit1", "C:\\a b.exe"}));
    EXPECT_TRUE(section.AlreadyHolds({"check1", "0"}));
    EXPECT_FALSE(section.AlreadyHolds({"Edit1", "\"C:\\a b.exe\""}));
    EXPECT_FALSE(section.AlreadyHolds({"check1", "1"}));
    EXPECT_FALSE(section.AlreadyHolds({"Edit2", ""}));
}

// A section longer than the first read's room is read again with more.
TEST(SectionReadBack, ReadsALongSectionWhole) {
    TempDir dir;
    const std::string file = dir / "Options.ini";
    std::string text = "[tools]\r\n";
    for (int i = 0; i < 3000; ++i) text += "filler" + std::to_string(i) + "=some value to fill the section\r\n";
    text += "Edit1=C:\\last.exe\r\n";
    testing_support::WriteFileBytes(file, text);
    const profile::SectionReadBack section(file, "tools");
    EXPECT_TRUE(section.AlreadyHolds({"Edit1", "C:\\last.exe"}));
    EXPECT_FALSE(section.AlreadyHolds({"Edit1", "C:\\other.exe"}));
    EXPECT_TRUE(section.AlreadyHolds({"filler0", "some value to fill the section"}));
}

// A quoted value is held only as the whole value between its quotes: a read
// cut to the room of a shorter value must not take it for that value, or the
// user's change to it would never be written.
TEST(ProfileCheck, AQuotedValueIsHeldOnlyAsItsWholeValue) {
    struct Case {
        const char* file;
        const char* value;
        bool held;
    };
    const Case kCases[] = {
        {"[tools]\r\nEdit1=\"ab\"\r\n", "ab", true},     {"[tools]\r\nEdit1=\"ab\"\r\n", "a", false},
        {"[tools]\r\nEdit1=\"ab\"\r\n", "", false},      {"[tools]\r\nEdit1='1'\r\n", "1", true},
        {"[tools]\r\nEdit1='1'\r\n", "", false},           {"[tools]\r\nEdit1=\"C:\\a b.exe\"\r\n", "C:\\a b", false},
    };
    TempDir dir;
    int n = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.file) + " against [" + c.value + "]");
        const std::string file = dir / ("quoted" + std::to_string(++n) + ".ini");
        testing_support::WriteFileBytes(file, c.file);
        const profile::ProfileValue v{"Edit1", c.value};
        EXPECT_EQ(profile::AlreadyHolds(file, "tools", v), c.held);
        EXPECT_EQ(profile::SectionReadBack(file, "tools").AlreadyHolds(v), c.held);
        if (c.held) continue;
        // And the save writes it.
        profile::SaveProfileValues(file, "tools", {v});
        char read[64];
        ::GetPrivateProfileStringA("tools", "Edit1", "-", read, sizeof read, file.c_str());
        EXPECT_STREQ(read, c.value);
    }
}

}  // namespace
