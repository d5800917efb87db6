// The settings file's new bytes made from its old ones: the changed values'
// lines and nothing else, a missing key or section where a profile write
// puts it, and nothing at all for a file the profile functions may read
// otherwise. Each case is checked byte for byte, and under the system's
// profile functions: the values read back, every other section and key reads
// as before, and the keys and sections come in the order a profile write of
// the same values gives. The suite runs these at code page 1251 and once
// more at 932 (tests/CMakeLists.txt), each case at the code page it is for.
#include <gtest/gtest.h>

#include <iostream>
#include <windows.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../../src/profile/ProfileText.h"
#include "../../src/profile/SafeProfileSave.h"
#include "../common/Files.h"

namespace {

using namespace std::string_literals;
using profile::ProfileValue;
using testing_support::TempDir;

// CP_ACP: the case's bytes are ASCII and mean the same at every code page.
constexpr UINT kCyrillic = 1251;
constexpr UINT kShiftJis = 932;

struct Case {
    const char* what;
    std::string in;
    std::vector<ProfileValue> values;
    std::optional<std::string> out;  // nothing: left to the profile functions
    UINT codePage = CP_ACP;
};

// "C:\Игры\Боты" in code page 1251. At 932 its bytes pair up as characters
// of their own ("\xFB\\" among them) and its last byte is a lead byte, which
// takes the CR after it: 932 cannot spell it, and a profile write there
// rewrites it.
const std::string kPath1251 = "C:\\\xC8\xE3\xF0\xFB\\\xC1\xEE\xF2\xFB";

const Case kCases[] = {
    // A value that is there: its line, and only its value.
    {"a value replaced and nothing else",
     "; the launcher's settings\r\n[other]\r\nEdit2=other\r\n\r\n"
     "[tools]\r\nEdit1=a\r\nEdit2=b\r\n\r\n[more]\r\nk=v\r\n",
     {{"Edit2", "C:\\b.exe"}},
     "; the launcher's settings\r\n[other]\r\nEdit2=other\r\n\r\n"
     "[tools]\r\nEdit1=a\r\nEdit2=C:\\b.exe\r\n\r\n[more]\r\nk=v\r\n"},
    {"an LF file keeps its line ending, in new lines too",
     "[tools]\nEdit1=a\nEdit2=b\n",
     {{"Edit1", "X"}, {"Edit3", "Y"}},
     "[tools]\nEdit1=X\nEdit2=b\nEdit3=Y\n"},
    {"the blanks around the key and its value stay",
     "[tools]\r\n  Edit1 \t= \t a b  \r\n",
     {{"Edit1", "X"}},
     "[tools]\r\n  Edit1 \t= \t X  \r\n"},
    {"the file's spelling of the section and the key stays",
     "[TOOLS]\r\nEDIT1=a\r\n",
     {{"Edit1", "X"}},
     "[TOOLS]\r\nEDIT1=X\r\n"},
    {"a key twice: its first line",
     "[tools]\r\nEdit1=first\r\nedit1=second\r\n",
     {{"Edit1", "X"}},
     "[tools]\r\nEdit1=X\r\nedit1=second\r\n"},
    {"a comment is no key",
     "[tools]\r\n;Edit1=c\r\nEdit1=b\r\n",
     {{"Edit1", "X"}},
     "[tools]\r\n;Edit1=c\r\nEdit1=X\r\n"},
    {"an empty value, and a value holding '='",
     "[tools]\r\nEdit1=\r\nEdit2=a=b\r\n",
     {{"Edit1", "C:\\x"}, {"Edit2", ""}},
     "[tools]\r\nEdit1=C:\\x\r\nEdit2=\r\n"},
    {"text after the section's ']'",
     "[tools] ; the launcher\r\nEdit1=a\r\n",
     {{"Edit1", "X"}},
     "[tools] ; the launcher\r\nEdit1=X\r\n"},
    {"a key without '=' after the key's line",
     "[tools]\r\nEdit1=a\r\nEdit1\r\n",
     {{"Edit1", "X"}},
     "[tools]\r\nEdit1=X\r\nEdit1\r\n"},
    {"a last line without a line break stays without",
     "[tools]\r\nEdit1=a",
     {{"Edit1", "X"}},
     "[tools]\r\nEdit1=X"},
    {"a value in quotes is written as it is given",
     "[tools]\r\nEdit1=a\r\n",
     {{"Edit1", "\"C:\\a b.exe\""}},
     "[tools]\r\nEdit1=\"C:\\a b.exe\"\r\n"},
    {"a later value of a key goes over an earlier one",
     "[tools]\r\nEdit1=a\r\n",
     {{"Edit1", "X"}, {"EDIT1", "Y"}, {"Edit3", "1"}, {"edit3", "2"}},
     "[tools]\r\nEdit1=Y\r\nEdit3=2\r\n"},

    // A key that is not there: after the section's last line that is not blank.
    {"new keys in their order, before the blank lines and the next section",
     "[tools]\r\nEdit1=a\r\n\r\n\r\n[other]\r\nk=v\r\n",
     {{"Edit2", "X"}, {"check1", "1"}},
     "[tools]\r\nEdit1=a\r\nEdit2=X\r\ncheck1=1\r\n\r\n\r\n[other]\r\nk=v\r\n"},
    {"a new key after a comment that ends the section",
     "[tools]\r\nEdit1=a\r\n; note\r\n\r\n[other]\r\n",
     {{"Edit2", "X"}},
     "[tools]\r\nEdit1=a\r\n; note\r\nEdit2=X\r\n\r\n[other]\r\n"},
    {"a section without keys",
     "[tools]\r\n[other]\r\nk=v\r\n",
     {{"Edit1", "X"}, {"Edit2", "Y"}},
     "[tools]\r\nEdit1=X\r\nEdit2=Y\r\n[other]\r\nk=v\r\n"},
    {"a new key after a last line without a line break",
     "[tools]\r\nEdit1=a",
     {{"Edit2", "X"}},
     "[tools]\r\nEdit1=a\r\nEdit2=X\r\n"},
    {"a section line that ends the file",
     "[other]\r\nk=v\r\n[tools]",
     {{"Edit1", "X"}},
     "[other]\r\nk=v\r\n[tools]\r\nEdit1=X\r\n"},
    {"keys before the first section are in none",
     "Edit1=none\r\n[tools]\r\nEdit2=b\r\n",
     {{"Edit1", "X"}},
     "Edit1=none\r\n[tools]\r\nEdit2=b\r\nEdit1=X\r\n"},
    {"the section twice: the first holds what is written",
     "[tools]\r\nEdit1=a\r\n[other]\r\nk=v\r\n[tools]\r\nEdit1=b\r\n",
     {{"Edit1", "X"}, {"Edit2", "Y"}},
     "[tools]\r\nEdit1=X\r\nEdit2=Y\r\n[other]\r\nk=v\r\n[tools]\r\nEdit1=b\r\n"},
    {"a section whose name only begins like it",
     "[toolsx]\r\nEdit1=a\r\n",
     {{"Edit1", "X"}},
     "[toolsx]\r\nEdit1=a\r\n[tools]\r\nEdit1=X\r\n"},

    // A section that is not there: at the end of the file.
    {"a new section at the end",
     "[other]\r\nk=v\r\n",
     {{"Edit1", "X"}, {"check1", "1"}},
     "[other]\r\nk=v\r\n[tools]\r\nEdit1=X\r\ncheck1=1\r\n"},
    {"a new section after the line break the file lacked",
     "[other]\r\nk=v",
     {{"Edit1", "X"}},
     "[other]\r\nk=v\r\n[tools]\r\nEdit1=X\r\n"},
    {"a new section in an LF file",
     "[other]\nk=v\n",
     {{"Edit1", "X"}},
     "[other]\nk=v\n[tools]\nEdit1=X\n"},
    {"a new section after the blank lines that end the file",
     "[other]\r\nk=v\r\n\r\n",
     {{"Edit1", "X"}},
     "[other]\r\nk=v\r\n\r\n[tools]\r\nEdit1=X\r\n"},
    {"an empty file",
     "",
     {{"Edit1", "X"}, {"check1", "1"}},
     "[tools]\r\nEdit1=X\r\ncheck1=1\r\n"},
    {"nothing to write leaves the file as it is",
     "[other]\r\nk=v",
     {},
     "[other]\r\nk=v"},

    // Files the profile functions may read otherwise.
    {"UTF-16, little-endian", "\xFF\xFE[\0t\0]\0"s, {{"Edit1", "X"}}, std::nullopt},
    {"UTF-16, big-endian", "\xFE\xFF\0[\0t\0]"s, {{"Edit1", "X"}}, std::nullopt},
    {"UTF-8 with its mark: UTF-8 to Wine", "\xEF\xBB\xBF[tools]\r\nEdit1=a\r\n", {{"Edit1", "X"}}, std::nullopt},
    {"a lone CR: a line break to Wine", "[tools]\rEdit1=a\rEdit2=b\r\n", {{"Edit1", "X"}}, std::nullopt},
    {"^Z: a blank to Wine", "[tools]\r\nEdit1=a\r\n\x1A", {{"Edit1", "X"}}, std::nullopt},
    {"a NUL byte", "[tools]\r\nEdit1=a\0b\r\n"s, {{"Edit2", "X"}}, std::nullopt},
    {"blanks inside the brackets", "[ tools ]\r\nEdit1=a\r\n", {{"Edit1", "X"}}, std::nullopt},
    {"blanks before the bracket", "\t[tools]\r\nEdit1=a\r\n", {{"Edit1", "X"}}, std::nullopt},
    {"a second ']': another section to Wine", "[tools]x]\r\nEdit1=a\r\n", {{"Edit1", "X"}}, std::nullopt},
    {"a '[' line without ']'", "[tools]\r\nEdit1=a\r\n[other\r\nEdit2=b\r\n", {{"Edit2", "X"}}, std::nullopt},
    {"a key without '=' first", "[tools]\r\nEdit1\r\nEdit1=b\r\n", {{"Edit1", "X"}}, std::nullopt},
    {"a key only a second section of the name holds",
     "[tools]\r\nEdit1=a\r\n[other]\r\n[tools]\r\nEdit2=b\r\n", {{"Edit2", "X"}}, std::nullopt},
    {"a value with a line break", "[tools]\r\nEdit1=a\r\n", {{"Edit1", "a\r\nEdit2=b"}}, std::nullopt},

    // What the code page decides: which bytes are characters of their own.
    {"1251 text elsewhere stays",
     "[\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8]\r\n\xCF\xF3\xF2\xFC=\xC4\xE0\r\n[tools]\r\nEdit5=C:\\a.exe\r\nEdit9=" +
         kPath1251 + "\r\n",
     {{"Edit5", "C:\\\xC1\xEE\xF2.exe"}},
     "[\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE8]\r\n\xCF\xF3\xF2\xFC=\xC4\xE0\r\n"
     "[tools]\r\nEdit5=C:\\\xC1\xEE\xF2.exe\r\nEdit9=" + kPath1251 + "\r\n",
     kCyrillic},
    {"at 932 a path of 1251 stays when another slot is written",
     "[tools]\r\nEdit5=C:\\a.exe\r\nEdit9=" + kPath1251 + "\r\nEdit10=C:\\\r\n",
     {{"Edit5", "C:\\b.exe"}, {"check1", "0"}},
     "[tools]\r\nEdit5=C:\\b.exe\r\nEdit9=" + kPath1251 + "\r\nEdit10=C:\\\r\ncheck1=0\r\n",
     kShiftJis},
    {"at 1251 a line break after the path's last byte",
     "[tools]\r\nEdit9=" + kPath1251,
     {{"Edit5", "X"}},
     "[tools]\r\nEdit9=" + kPath1251 + "\r\nEdit5=X\r\n",
     kCyrillic},
    {"at 932 that last byte would take the line break",
     "[tools]\r\nEdit9=" + kPath1251, {{"Edit5", "X"}}, std::nullopt, kShiftJis},
    {"at 1251 an LF file with the path",
     "[tools]\nEdit9=" + kPath1251 + "\nEdit5=a\n",
     {{"Edit5", "X"}},
     "[tools]\nEdit9=" + kPath1251 + "\nEdit5=X\n",
     kCyrillic},
    {"at 932 the path's last byte takes the LF: two lines in one to Wine",
     "[tools]\nEdit9=" + kPath1251 + "\nEdit5=a\n", {{"Edit5", "X"}}, std::nullopt, kShiftJis},
    {"at 1251 a ']' after \\x81 ends a section's name",
     "[tools]\r\nEdit1=a\r\n[x\x81]\r\nEdit2=b\r\n",
     {{"Edit2", "X"}},
     "[tools]\r\nEdit1=a\r\nEdit2=X\r\n[x\x81]\r\nEdit2=b\r\n",
     kCyrillic},
    {"at 932 that ']' is a character's second byte: no section to Wine",
     "[tools]\r\nEdit1=a\r\n[x\x81]\r\nEdit2=b\r\n", {{"Edit2", "X"}}, std::nullopt, kShiftJis},
    {"at 932 a second ']' as a character's second byte",
     "[tools]\x81]\r\nEdit1=a\r\n", {{"Edit1", "X"}}, std::nullopt, kShiftJis},
    {"at 1251 a value ending in \\xFB",
     "[tools]\r\nEdit1=a\r\n",
     {{"Edit1", kPath1251}},
     "[tools]\r\nEdit1=" + kPath1251 + "\r\n",
     kCyrillic},
    {"at 932 a value ending in a lead byte", "[tools]\r\nEdit1=a\r\n", {{"Edit1", kPath1251}}, std::nullopt, kShiftJis},
    {"at 932 a lead byte before '=' keeps a line from being the key",
     "[tools]\r\nEdit5\x81=a\r\n",
     {{"Edit5", "X"}},
     "[tools]\r\nEdit5\x81=a\r\nEdit5=X\r\n",
     kShiftJis},
    {"at 932 a section named in Japanese",
     "[\x90\xDD\x92\xE8]\r\nk=\x92l\r\n[tools]\r\nEdit1=a\r\n",
     {{"Edit1", "X"}},
     "[\x90\xDD\x92\xE8]\r\nk=\x92l\r\n[tools]\r\nEdit1=X\r\n",
     kShiftJis},
};

std::string Shown(const std::optional<std::string>& bytes) {
    if (!bytes) return "(left to the profile functions)";
    std::string shown;
    for (const char c : *bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\r') {
            shown += "\\r";
        } else if (c == '\n') {
            shown += "\\n";
        } else if (b < 0x20 || b >= 0x7F) {
            char hex[8];
            wsprintfA(hex, "\\x%02X", b);
            shown += hex;
        } else {
            shown += c;
        }
    }
    return shown;
}

bool IsAscii(const std::string& bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

TEST(ProfileText, GivesTheOldBytesWithTheValuesSet) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        if (c.codePage == CP_ACP && c.out) {
            // Else the edit would mean something else at another code page.
            ASSERT_TRUE(IsAscii(c.in));
            for (const ProfileValue& v : c.values) ASSERT_TRUE(IsAscii(v.value));
        }
        EXPECT_EQ(Shown(profile::WithValuesSet(c.in, "tools", c.values, c.codePage)), Shown(c.out));
    }
}

TEST(ProfileText, LeavesNamesItCannotLookForToTheProfileFunctions) {
    const std::string file = "[tools]\r\nEdit1=a\r\n";
    for (const char* section : {"", "to ols", "[tools]", "tools=", "\xD0\xE0\xE7"}) {
        EXPECT_FALSE(profile::WithValuesSet(file, section, {{"Edit1", "X"}})) << section;
    }
    for (const char* key : {"", "Edit 1", ";Edit1", "Edit1=", "\xD0\xE0\xE7"}) {
        EXPECT_FALSE(profile::WithValuesSet(file, "tools", {{key, "X"}})) << key;
    }
}

// What the profile functions give of a file, with room for any of these.
std::vector<std::string> Strings(const std::string& list) {
    std::vector<std::string> strings;
    for (std::size_t at = 0; at < list.size() && list[at]; at += strings.back().size() + 1)
        strings.push_back(std::string(list.c_str() + at));
    return strings;
}

std::vector<std::string> SectionNames(const std::string& file) {
    std::string list(1 << 16, '\0');
    list.resize(::GetPrivateProfileSectionNamesA(list.data(), static_cast<DWORD>(list.size()), file.c_str()));
    return Strings(list);
}

std::vector<std::string> Entries(const std::string& file, const std::string& section) {
    std::string list(1 << 16, '\0');
    list.resize(
        ::GetPrivateProfileSectionA(section.c_str(), list.data(), static_cast<DWORD>(list.size()), file.c_str()));
    return Strings(list);
}

std::string KeyOf(const std::string& entry) { return entry.substr(0, entry.find('=')); }

std::string Read(const std::string& file, const char* key) {
    char value[4096];
    const DWORD length = ::GetPrivateProfileStringA("tools", key, "\x01", value, sizeof value, file.c_str());
    return std::string(value, length);
}

bool IsWrittenKey(const std::string& section, const std::string& key, const std::vector<ProfileValue>& values) {
    if (::lstrcmpiA(section.c_str(), "tools") != 0) return false;
    for (const ProfileValue& v : values) {
        if (::lstrcmpiA(key.c_str(), v.key) == 0) return true;
    }
    return false;
}

// Each section's entries but the keys written.
std::vector<std::vector<std::string>> Unwritten(const std::string& file, const std::vector<std::string>& sections,
                                                const std::vector<ProfileValue>& values) {
    std::vector<std::vector<std::string>> all;
    for (const std::string& section : sections) {
        all.emplace_back();
        for (const std::string& entry : Entries(file, section)) {
            if (!IsWrittenKey(section, KeyOf(entry), values)) all.back().push_back(entry);
        }
    }
    return all;
}

std::vector<std::string> Keys(const std::vector<std::string>& entries) {
    std::vector<std::string> keys;
    for (const std::string& entry : entries) keys.push_back(KeyOf(entry));
    return keys;
}

// The edited file against the old one and against the old one with the
// profile writes of the same values, as the profile functions read them:
// each value as its profile write gives it back, every other key of every
// section as before, and the sections and the section's keys in the order of
// the profile writes. `name` makes the files the case's own: the profile
// functions keep files they have read.
void ExpectReadsAsTheProfileWrites(const TempDir& dir, const std::string& name, const std::string& old,
                                   const std::vector<ProfileValue>& values, const std::string& bytes) {
    const std::string before = dir / (name + ".before.ini");
    const std::string edited = dir / (name + ".edited.ini");
    const std::string written = dir / (name + ".written.ini");
    testing_support::WriteFileBytes(before, old);
    testing_support::WriteFileBytes(edited, bytes);
    testing_support::WriteFileBytes(written, old);
    for (const ProfileValue& v : values)
        ASSERT_TRUE(::WritePrivateProfileStringA("tools", v.key, v.value.c_str(), written.c_str()));

    for (const ProfileValue& v : values) {
        const ProfileValue* last = &v;
        for (const ProfileValue& later : values) {
            if (::lstrcmpiA(later.key, v.key) == 0) last = &later;
        }
        EXPECT_EQ(Read(edited, v.key), profile::ProfileReadBack(last->value)) << v.key;
        EXPECT_EQ(Read(edited, v.key), Read(written, v.key)) << v.key;
    }
    const std::vector<std::string> sections = SectionNames(before);
    EXPECT_EQ(Unwritten(edited, sections, values), Unwritten(before, sections, values));
    EXPECT_EQ(SectionNames(edited), SectionNames(written));
    EXPECT_EQ(Keys(Entries(edited, "tools")), Keys(Entries(written, "tools")));
}

TEST(ProfileText, ReadsBackAsTheProfileWritesOfTheValues) {
    const UINT acp = ::GetACP();
    TempDir dir;
    int n = 0;
    int checked = 0;
    for (const Case& c : kCases) {
        ++n;
        if (!c.out || (c.codePage != CP_ACP && c.codePage != acp)) continue;
        SCOPED_TRACE(c.what);
        ++checked;
        ExpectReadsAsTheProfileWrites(dir, "case" + std::to_string(n), c.in, c.values,
                                      *profile::WithValuesSet(c.in, "tools", c.values));
    }
    EXPECT_GT(checked, 0);
}

// The text through Unicode and back in the system's code page.
std::string Respelled(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    wide.resize(static_cast<std::size_t>(::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                                               wide.data(), static_cast<int>(wide.size()))));
    std::string back(2 * wide.size() + 1, '\0');
    back.resize(static_cast<std::size_t>(::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                                               back.data(), static_cast<int>(back.size()), nullptr,
                                                               nullptr)));
    return back;
}

// Files put together from the shapes of lines the profile functions read,
// with bytes of 1251 and lead bytes of 932 among them, and values written
// into them: whatever the edit gives reads as the profile writes would.
TEST(ProfileText, ReadsBackAsTheProfileWritesInGeneratedFiles) {
    const char* const kHeaders[] = {"[tools]", "[TOOLS]", "[other]", "[tools] ; slots", "[ tools ]", "\t[tools]",
                                    "[tools]x]", "[tools", "[]", "[x\x81]", "[tools]\x81]", "[\xCD\xE0]"};
    const char* const kNames[] = {"Edit1", "edit1", "EDIT2", "check1", "Edit3", "other", ";Edit1", "Edit1\x81"};
    const char* const kBlanks[] = {"", "", " ", "\t", "  "};
    const std::string kTexts[] = {"", "a", "C:\\x", "\"q\"", "a=b", kPath1251, "\xE0", "\xCF\xF3\xF2\xFC"};
    const char* const kKeys[] = {"Edit1", "Edit2", "EDIT3", "check1"};
    const std::string kValues[] = {"X", "", "C:\\new dir\\b.exe", "\"quoted\"", " padded ", "C:\\\xC1\xEE\xF2"};
    // A value the code page cannot spell reads back otherwise whoever writes it.
    std::vector<std::string> values;
    for (const std::string& value : kValues) {
        if (Respelled(value) == value) values.push_back(value);
    }
    std::mt19937 random(20240601);
    const auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    TempDir dir;
    int edited = 0;
    constexpr int kFiles = 400;
    for (int n = 0; n < kFiles; ++n) {
        const std::string ending = pick(2) ? "\r\n" : "\n";
        std::string old;
        const std::size_t lines = pick(10);
        for (std::size_t i = 0; i < lines; ++i) {
            switch (pick(6)) {
                case 0:
                    old += kHeaders[pick(std::size(kHeaders))];
                    break;
                case 1:
                    old += kBlanks[pick(std::size(kBlanks))];
                    break;
                default:
                    old += std::string(kBlanks[pick(std::size(kBlanks))]) + kNames[pick(std::size(kNames))] +
                           kBlanks[pick(std::size(kBlanks))];
                    if (pick(8)) {
                        old += "=" + std::string(kBlanks[pick(std::size(kBlanks))]) + kTexts[pick(std::size(kTexts))];
                    }
            }
            // Now and then another line ending than the file's, or none at the end.
            if (i + 1 < lines || pick(4)) old += pick(12) ? ending : pick(2) ? "\r" : "\r\n";
        }
        std::vector<ProfileValue> written;
        for (std::size_t i = pick(4) + 1; i > 0; --i)
            written.push_back({kKeys[pick(std::size(kKeys))], values[pick(values.size())]});
        const std::optional<std::string> bytes = profile::WithValuesSet(old, "tools", written);
        if (!bytes) continue;
        ++edited;
        SCOPED_TRACE(Shown(old));
        ExpectReadsAsTheProfileWrites(dir, "file" + std::to_string(n), old, written, *bytes);
        if (::testing::Test::HasFailure()) break;
    }
    // Enough of them edited for the check to mean something (about 250 of
    // 400 at 1251, 170 at 932).
    EXPECT_GT(edited, kFiles / 3);
}

// The fault this edit is for: at 932 a profile write of one slot rewrites
// another slot's path that the code page cannot spell; the edit keeps it.
TEST(ProfileText, KeepsAPathTheCodePageCannotSpell) {
    if (::GetACP() != kShiftJis) GTEST_SKIP() << "runs at code page 932";
    const std::string old = "[tools]\r\nEdit5=C:\\a.exe\r\nEdit9=" + kPath1251 + "\r\nEdit10=C:\\\r\n";
    TempDir dir;
    const std::string saved = dir / "Options.ini";
    const std::string written = dir / "written.ini";
    // The save itself, as the exit makes it: only Edit5's line changes.
    testing_support::WriteFileBytes(saved, old);
    profile::SaveProfileValues(saved, "tools", {{"Edit5", "C:\\b.exe"}});
    EXPECT_EQ(testing_support::ReadFileBytes(saved),
              "[tools]\r\nEdit5=C:\\b.exe\r\nEdit9=" + kPath1251 + "\r\nEdit10=C:\\\r\n");
    EXPECT_EQ(Read(saved, "Edit5"), "C:\\b.exe");

    // What the system's own profile write makes of the same file, for the record.
    testing_support::WriteFileBytes(written, old);
    ASSERT_TRUE(::WritePrivateProfileStringA("tools", "Edit5", "C:\\b.exe", written.c_str()));
    const bool rewritten =
        testing_support::ReadFileBytes(written).find("\r\nEdit9=" + kPath1251 + "\r\n") == std::string::npos;
    std::cout << "[ ProfileText ] the system's profile write " << (rewritten ? "rewrites" : "keeps")
              << " the path the code page cannot spell\n";
}

}  // namespace
