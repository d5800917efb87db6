// The text rules of the window layer, as tables: how a settings value reads
// as a number, where a path's folder ends, the application title and the
// full stop of the error box.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../../src/base/ApplicationTitle.h"
#include "../../src/base/ErrorText.h"
#include "../../src/profile/IntegerText.h"
#include "../../src/base/Paths.h"

namespace {

constexpr UINT kCyrillic = 1251;
constexpr UINT kShiftJis = 932;

std::string Shown(const std::optional<std::int32_t>& value) {
    return value ? std::to_string(*value) : "not a number";
}

struct IntegerCase {
    const char* text;
    std::optional<std::int32_t> expected;
};

const IntegerCase kIntegerCases[] = {
    // Zero, however it is written.
    {"0", 0},
    {"00", 0},
    {"-0", 0},
    {"$0", 0},
    {"x0", 0},
    {"0x0", 0},
    {"0X0", 0},
    // Not zero: a leading zero does not make a number octal.
    {"1", 1},
    {"-1", -1},
    {"08", 8},
    {"+5", 5},
    {"0000000000002147483647", 2147483647},
    // No number at all.
    {"", std::nullopt},
    {" ", std::nullopt},
    {"false", std::nullopt},
    {"0x", std::nullopt},
    {"0X", std::nullopt},
    {"$", std::nullopt},
    {"x", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"-$", std::nullopt},
    {"1a", std::nullopt},
    {"0.0", std::nullopt},
    {"1e3", std::nullopt},
    {"--1", std::nullopt},
    {"+-1", std::nullopt},
    {"0x-5", std::nullopt},
    {"$$5", std::nullopt},
    {"0xg", std::nullopt},
    // Blanks go only before the sign; nothing goes after the last digit.
    {" 7", 7},
    {"   -7", -7},
    {"  +7", 7},
    {"- 7", std::nullopt},
    {"$ 7", std::nullopt},
    {"0x 7", std::nullopt},
    {"7 ", std::nullopt},
    {"7\t", std::nullopt},
    {"\t7", std::nullopt},
    {" \t7", std::nullopt},
    // Every hexadecimal prefix, digits in either case, after blanks and a sign.
    {"$ff", 255},
    {"$Ff", 255},
    {"xFF", 255},
    {"XfF", 255},
    {"0x1F", 31},
    {"0X1f", 31},
    {" 0x10", 16},
    {" -0x10", -16},
    {"-x10", -16},
    {"+$10", 16},
    {"-$FFFFFFFF", 1},
    // Hexadecimal: 32-bit two's complement, leading zeros free, at most eight digits.
    {"$FFFFFFFF", -1},
    {"$7FFFFFFF", 2147483647},
    {"$80000000", INT32_MIN},
    {"-$80000000", INT32_MIN},
    {"0x00000000000000FF", 255},
    {"$0000000012345678", 0x12345678},
    {"$123456789", std::nullopt},
    {"0x100000000", std::nullopt},
    {"$000100000000", std::nullopt},
    // Decimal: the 32-bit range after the sign, never cut down.
    {"2147483647", 2147483647},
    {"2147483648", std::nullopt},
    {"-2147483648", INT32_MIN},
    {"-2147483649", std::nullopt},
    {"4294967296", std::nullopt},
    {"4294967297", std::nullopt},
    {"99999999999999999999", std::nullopt},
};

TEST(ParseInteger, ReadsExactlyTheSettingsFileNumberSyntax) {
    for (const IntegerCase& c : kIntegerCases) {
        EXPECT_EQ(Shown(profile::ParseInteger(c.text)), Shown(c.expected)) << "text \"" << c.text << "\"";
    }
}

struct PathCase {
    const char* path;
    UINT codePage;
    const char* directory;
    const char* fileName;
};

const PathCase kPathCases[] = {
    {"C:\\x\\Kestrum.exe", kCyrillic, "C:\\x\\", "Kestrum.exe"},
    {"C:\\Kestrum.exe", kCyrillic, "C:\\", "Kestrum.exe"},
    {"C:Kestrum.exe", kCyrillic, "C:", "Kestrum.exe"},
    {"C:\\a:b.exe", kCyrillic, "C:\\a:", "b.exe"},
    {"\\\\server\\share\\a.exe", kCyrillic, "\\\\server\\share\\", "a.exe"},
    {"C:\\x\\", kCyrillic, "C:\\x\\", ""},
    {"Kestrum.exe", kCyrillic, "", "Kestrum.exe"},
    {"", kCyrillic, "", ""},
    {"C:\\Боты\\Запуск.exe", kCyrillic, "C:\\Боты\\", "Запуск.exe"},
    // 0x95 0x5C is one Shift-JIS character whose second byte is the code of '\'.
    {"C:\\a\x95\x5C", kShiftJis, "C:\\", "a\x95\x5C"},
    {"C:\\\x95\x5C\\k.exe", kShiftJis, "C:\\\x95\x5C\\", "k.exe"},
    {"C:\\\x95\x5C\x95\x5Ck.exe", kShiftJis, "C:\\", "\x95\x5C\x95\x5Ck.exe"},
    {"\x95\x5C:k.exe", kShiftJis, "\x95\x5C:", "k.exe"},
    // In a single-byte code page the same bytes are two characters.
    {"C:\\a\x95\x5C", kCyrillic, "C:\\a\x95\x5C", ""},
    {"C:\\\x95\x5C\x95\x5Ck.exe", kCyrillic, "C:\\\x95\x5C\x95\x5C", "k.exe"},
    // A lead byte with nothing after it is a byte of its own.
    {"C:\\a\x95", kShiftJis, "C:\\", "a\x95"},
};

TEST(PathParts, FolderEndsAfterTheLastSeparatorThatIsACharacterOfItsOwn) {
    for (const PathCase& c : kPathCases) {
        SCOPED_TRACE(std::string("path \"") + c.path + "\" in code page " + std::to_string(c.codePage));
        EXPECT_EQ(base::DirectoryOf(c.path, c.codePage), c.directory);
        EXPECT_EQ(base::FileNameOf(c.path, c.codePage), c.fileName);
    }
}

struct TitleCase {
    const wchar_t* exePath;
    const wchar_t* title;
};

// The path as GetModuleFileNameW gives it: the rule holds for a name of any
// letters, whatever the system's code page can spell.
const TitleCase kTitleCases[] = {
    {L"C:\\x\\Kestrum.exe", L"Kestrum"},
    {L"C:\\x\\ABC.DEF.EXE", L"Abc"},
    {L"ABC.DEF.EXE", L"Abc"},
    {L"C:\\x\\kESTRUM.EXE", L"kestrum"},  // the first character is kept as it is
    {L"C:\\x\\A.exe", L"A"},
    {L"C:\\x\\.exe", L""},
    {L"C:\\x.y\\LAUNCHER", L"Launcher"},  // a dot in the folder does not count
    {L"C:LAUNCHER.EXE", L"Launcher"},      // nor does the drive
    {L"C:\\x\\ЗАПУСК.EXE", L"Запуск"},
    {L"C:\\x\\ПЁС.exe", L"Пёс"},
    {L"C:\\Боты\\ёЖ.exe", L"ёж"},
    {L"C:\\Программы\\МОЙ ЗАПУСК.exe", L"Мой запуск"},  // at 1252 no ANSI function can spell it
    {L"C:\\x\\ÖL.exe", L"Öl"},
};

TEST(ApplicationTitle, IsTheFileNameBeforeItsFirstDotWithTheRestInLowerCase) {
    for (const TitleCase& c : kTitleCases) {
        const std::vector<wchar_t> title = base::ApplicationTitleFrom(c.exePath);
        EXPECT_EQ(std::wstring(title.begin(), title.end()), c.title) << "case " << (&c - kTitleCases);
    }
}

struct FullStopCase {
    const char* message;
    const char* shown;
};

const FullStopCase kFullStopCases[] = {
    {"", ""},
    {"Unable to write to C:\\x\\Options.ini", "Unable to write to C:\\x\\Options.ini."},
    {"Done.", "Done."},
    {"Stop!", "Stop!"},
    {"(see above)", "(see above)"},
    {"trailing blank ", "trailing blank "},
    {"a, b,", "a, b,"},
    {"minus -", "minus -"},
    {"slash /", "slash /."},  // '/' comes right after '.'
    {"code 5", "code 5."},
    {"Ошибка", "Ошибка."},  // a byte above 0x7F is above '.', whatever the sign of char
    {"Ошибка записи ё", "Ошибка записи ё."},
};

TEST(ErrorMessage, GetsAFullStopOnlyWhenItsLastCharacterComesAfterTheDot) {
    for (const FullStopCase& c : kFullStopCases) {
        EXPECT_EQ(base::WithFullStop(c.message), c.shown) << "message \"" << c.message << "\"";
    }
}

}  // namespace
