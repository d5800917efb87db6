#include "SlotTable.h"

// Mind the spellings: the check box and page captions differ for slots 3, 7,
// 9, 11 and 12, slot 9's page caption has a Latin "k", slot 4's prompt ends
// in a blank and slot 9's has two blanks after "до".
const std::array<Slot, kSlotCount> kSlots = {{
    {1, "Victorina от Lumbo", "Victorina от Lumbo", 2, "Укажите путь до бота Victorina от Lumbo", "Edit1", "check1"},
    {2, "AntiMat", "AntiMat", 3, "Укажите путь до бота AntiMat", "Edit2", "check2"},
    {3, "CF4SevToolsBot", "CF4ServToolsBot", 4, "Укажите путь до бота CF4ServToolsBot", "Edit3", "check3"},
    {4, "CommFort", "CommFort", 13, "Укажите путь до CommFort чата ", "Edit4", "check4"},
    {5, "CF4GamesBot", "CF4GamesBot", 5, "Укажите путь до бота CF4GamesBot", "Edit5", "check5"},
    {6, "Мафия", "Мафия", 6, "Укажите путь до бота Мафия", "Edit6", "check6"},
    {7, "Угодай фильм", "Угадай фильм", 7, "Укажите путь до бота Угадай фильм", "Edit7", "check7"},
    {8, "PictPubBot", "PictPubBot", 8, "Укажите путь до бота PictPubBot", "Edit8", "check8"},
    {9, "Викторина (бот)", "Викторинkа [бот]", 9, "Укажите путь до  Викторина (бот)", "Edit9", "check9"},
    {10, "Игра «Сборка»", "Игра «Сборка»", 10, "Укажите путь до бота Игра «Сборка»", "Edit10", "check10"},
    {11, "Банилка (бот)", "Банилка [бот]", 11, "Укажите путь до Банилка (бот)", "Edit11", "check11"},
    {12, "cron (bot)", "cron [bot]", 12, "Укажите путь до cron (bot)", "Edit12", "check12"},
}};
