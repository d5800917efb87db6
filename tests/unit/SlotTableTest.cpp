// The slot table against the program's texts as they must stand, written
// here in UTF-8 and converted to Windows-1251 by the system, so that a
// smoothed-away spelling in the table fails.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "../../src/app/SlotTable.h"

namespace {

// Goes from UTF-8 to UTF-16 to Windows-1251, calling each conversion twice: first for the size,
// then to fill a buffer of that size. Malformed UTF-8 makes the first call return 0, and the
// result is then an empty string, which fails against a caption that has text. Expected texts must
// keep to characters that 1251 has, since the second conversion is not told to reject others.
std::string Cp1251(const char8_t* utf8) {
    const char* text = reinterpret_cast<const char*>(utf8);
    const int wide = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    std::wstring buffer(wide, L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, buffer.data(), wide);
    const int narrow = ::WideCharToMultiByte(1251, 0, buffer.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string result(narrow, '\0');
    ::WideCharToMultiByte(1251, 0, buffer.c_str(), -1, result.data(), narrow, nullptr, nullptr);
    // The length -1 makes both conversions count the terminating zero. Left in, it would be part
    // of the std::string: "AntiMat" would have 8 bytes and never equal the table's 7.
    result.pop_back();
    return result;
}

// The char8_t texts go through Cp1251 before they are compared; the two keys are plain ASCII and
// are compared as they stand.
struct ExpectedSlot {
    const char8_t* checkBox;
    const char8_t* page;
    int pagePosition;
    const char8_t* prompt;
    const char* pathKey;
    const char* flagKey;
};

// Rows stand in slot order, not page order: slots 1 to 3 have pages 2 to 4, slot 4 has page 13,
// and slots 5 to 12 have the page of their own number. A check box and its page may be spelled
// differently, as in slots 3 and 7, so neither may be copied from the other.
const ExpectedSlot kExpected[] = {
    {u8"Victorina от Lumbo", u8"Victorina от Lumbo", 2, u8"Укажите путь до бота Victorina от Lumbo", "Edit1", "check1"},
    {u8"AntiMat", u8"AntiMat", 3, u8"Укажите путь до бота AntiMat", "Edit2", "check2"},
    {u8"CF4SevToolsBot", u8"CF4ServToolsBot", 4, u8"Укажите путь до бота CF4ServToolsBot", "Edit3", "check3"},
    {u8"CommFort", u8"CommFort", 13, u8"Укажите путь до CommFort чата ", "Edit4", "check4"},
    {u8"CF4GamesBot", u8"CF4GamesBot", 5, u8"Укажите путь до бота CF4GamesBot", "Edit5", "check5"},
    {u8"Мафия", u8"Мафия", 6, u8"Укажите путь до бота Мафия", "Edit6", "check6"},
    {u8"Угодай фильм", u8"Угадай фильм", 7, u8"Укажите путь до бота Угадай фильм", "Edit7", "check7"},
    {u8"PictPubBot", u8"PictPubBot", 8, u8"Укажите путь до бота PictPubBot", "Edit8", "check8"},
    {u8"Викторина (бот)", u8"Викторинkа [бот]", 9, u8"Укажите путь до  Викторина (бот)", "Edit9", "check9"},
    {u8"Игра «Сборка»", u8"Игра «Сборка»", 10, u8"Укажите путь до бота Игра «Сборка»", "Edit10", "check10"},
    {u8"Банилка (бот)", u8"Банилка [бот]", 11, u8"Укажите путь до Банилка (бот)", "Edit11", "check11"},
    {u8"cron (bot)", u8"cron [bot]", 12, u8"Укажите путь до cron (bot)", "Edit12", "check12"},
};

TEST(SlotTable, EveryTextKeyAndPageIsExactlyAsTheProgramShowsIt) {
    // Must stop the test here, because the loop indexes kExpected by the size of kSlots.
    ASSERT_EQ(kSlots.size(), std::size(kExpected));
    for (std::size_t i = 0; i < kSlots.size(); ++i) {
        SCOPED_TRACE("slot " + std::to_string(i + 1));
        const Slot& slot = kSlots[i];
        const ExpectedSlot& expected = kExpected[i];
        EXPECT_EQ(slot.number, static_cast<int>(i + 1));
        EXPECT_EQ(std::string(slot.checkBoxCaption), Cp1251(expected.checkBox));
        EXPECT_EQ(std::string(slot.pageCaption), Cp1251(expected.page));
        EXPECT_EQ(slot.page, expected.pagePosition);
        EXPECT_EQ(std::string(slot.prompt), Cp1251(expected.prompt));
        EXPECT_STREQ(slot.pathKey, expected.pathKey);
        EXPECT_STREQ(slot.flagKey, expected.flagKey);
    }
}

// The bytes are written by hand, without Cp1251, so a spelling changed alike in the table and in
// kExpected still fails here.
TEST(SlotTable, TheEasilySmoothedPointsHoldByteForByte) {
    // Slot 9's page caption: Cyrillic "н", then a Latin k (0x6B), then "а".
    EXPECT_EQ(std::string(kSlots[8].pageCaption).substr(0, 10), "\xC2\xE8\xEA\xF2\xEE\xF0\xE8\xED\x6B\xE0");
    // Slot 10's quotation marks are the code page's angle quotes.
    EXPECT_NE(std::string(kSlots[9].checkBoxCaption).find("\xAB\xD1"), std::string::npos);
    EXPECT_EQ(std::string(kSlots[9].checkBoxCaption).back(), '\xBB');
    // Slot 4's prompt ends in one blank; slot 9's has two after "до".
    const std::string prompt4 = kSlots[3].prompt;
    EXPECT_EQ(prompt4.back(), ' ');
    EXPECT_NE(prompt4[prompt4.size() - 2], ' ');
    EXPECT_NE(std::string(kSlots[8].prompt).find("\xE4\xEE  \xC2"), std::string::npos);
}

TEST(SlotTable, PagesTwoToThirteenBelongToOneSlotEach) {
    // Indexed by page number, so 13 needs 14 elements; 0 and 1 stay unused.
    bool seen[14] = {};
    for (const Slot& slot : kSlots) {
        ASSERT_GE(slot.page, 2);
        // Both range checks are ASSERTs because the page is used as an index into seen right
        // after.
        ASSERT_LE(slot.page, 13);
        EXPECT_FALSE(seen[slot.page]) << "page " << slot.page << " twice";
        seen[slot.page] = true;
    }
    EXPECT_EQ(kSlots[3].page, 13) << "the chat program's page is the last one";
}

TEST(SlotTable, AFreshSlotStateIsEnabledWithTheDriveRoot) {
    // Empty braces leave each state with its type's own defaults.
    const SlotStates fresh{};
    for (const SlotState& state : fresh) {
        EXPECT_TRUE(state.enabled);
        EXPECT_EQ(state.path, "C:\\");
        EXPECT_EQ(state.path.size(), 3u);
    }
}

}  // namespace
