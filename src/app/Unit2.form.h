// Form description of the options window: pixels at 96 dpi. The captions and
// prompts of the slots come from the slot table.
#pragma once

#include <vector>

#include "../winui/Form.h"
#include "../winui/MainMenu.h"
#include "SlotTable.h"

inline constexpr winui::FormSpec kForm2 = {"Опции", winui::BorderStyle::SizeableToolWindow, 347, 145, 473, 408, winui::SizeOf::Window};

inline constexpr winui::ControlSpec kForm2Frame[] = {
    {winui::ControlKind::Notebook, "TabbedNotebook1", nullptr, 16, 8, 433, 281, nullptr, 0},
    {winui::ControlKind::Button, "Button1", nullptr, 184, 304, 75, 25, "ОК", 1},
};

inline constexpr const char* kForm2PageNames[] = {"Page1", "Page2", "Page3",  "Page4",  "Page5",  "Page6", "Page7",
                                                  "Page8", "Page9", "Page10", "Page11", "Page12", "Page13"};
inline constexpr char kOptionsPageCaption[] = "Опции";

inline constexpr winui::ControlSpec kForm2GroupBox = {
    winui::ControlKind::GroupBox, "GroupBox1", "Page1", 48, 8, 321, 241, "Боты", 0};

inline constexpr int kCheckBoxHeight = 17;
inline constexpr int kPromptHeight = 13;
inline constexpr int kPathFieldHeight = 21;

// Where each slot's controls stand, in slot order. The labels are numbered
// in the order they were placed, not by slot.
struct SlotLayout {
    const char* checkBox;
    int checkLeft, checkTop, checkWidth;
    const char* label;
    int labelLeft, labelTop, labelWidth;
    const char* edit;
    int editLeft, editTop, editWidth;
};

inline constexpr SlotLayout kSlotLayouts[] = {
    {"CheckBox1", 16, 24, 217, "Label1", 88, 32, 236, "Edit1", 8, 104, 409},
    {"CheckBox2", 16, 48, 97, "Label3", 112, 48, 179, "Edit2", 8, 136, 409},
    {"CheckBox3", 16, 72, 129, "Label5", 96, 56, 234, "Edit3", 8, 96, 409},
    {"CheckBox4", 160, 96, 97, "Label2", 104, 56, 194, "Edit4", 8, 120, 409},
    {"CheckBox5", 16, 96, 97, "Label4", 104, 40, 215, "Edit5", 16, 136, 385},
    {"CheckBox6", 16, 120, 97, "Label6", 120, 64, 176, "Edit6", 8, 136, 409},
    {"CheckBox7", 16, 144, 113, "Label7", 96, 56, 222, "Edit7", 8, 136, 409},
    {"CheckBox8", 16, 168, 97, "Label8", 104, 48, 199, "Edit8", 16, 144, 401},
    {"CheckBox9", 16, 192, 105, "Label9", 104, 56, 204, "Edit9", 8, 136, 401},
    {"CheckBox10", 160, 24, 97, "Label10", 104, 48, 226, "Edit10", 8, 144, 409},
    {"CheckBox11", 160, 48, 97, "Label11", 112, 64, 187, "Edit11", 8, 152, 409},
    {"CheckBox12", 160, 72, 97, "Label12", 128, 40, 160, "Edit12", 8, 128, 409},
};

inline constexpr winui::MenuItemSpec kForm2Menu[] = {
    {"N1", nullptr, "&Меню", winui::kCtrl | 'A'},
    {"N30", "N1", "-"},
    {"N4", "N1", "Выход"},
    {"Help1", nullptr, "&Help"},
    {"N9", "Help1", "&О программе", VK_F1},
};

// The rows of the whole window: frame, pages in page order, the check boxes,
// then each slot page's prompt and path field.
std::vector<winui::ControlSpec> Form2Controls();

// The rows of Form2Controls() by name: the frame, the pages, the group box,
// the check boxes in slot order, then each slot's prompt and path field.
struct Form2Row {
    enum : std::size_t { TabbedNotebook1, Button1, Page1, GroupBox1 = Page1 + kSlotCount + 1, FirstCheckBox };
    static constexpr std::size_t CheckBox(int slot) { return FirstCheckBox + static_cast<std::size_t>(slot - 1); }
    static constexpr std::size_t Label(int slot) { return CheckBox(kSlotCount) + 1 + 2 * static_cast<std::size_t>(slot - 1); }
    static constexpr std::size_t Edit(int slot) { return Label(slot) + 1; }
};
inline constexpr std::size_t kForm2RowCount = Form2Row::Edit(kSlotCount) + 1;
static_assert(winui::RowIsNamed(kForm2Frame[Form2Row::TabbedNotebook1], "TabbedNotebook1"));
static_assert(winui::RowIsNamed(kForm2Frame[Form2Row::Button1], "Button1"));

// The rows of kForm2Menu by name.
struct Form2MenuRow {
    enum : std::size_t { N1, N30, N4, Help1, N9 };
};
static_assert(winui::RowIsNamed(kForm2Menu[Form2MenuRow::N1], "N1"));
static_assert(winui::RowIsNamed(kForm2Menu[Form2MenuRow::N30], "N30"));
static_assert(winui::RowIsNamed(kForm2Menu[Form2MenuRow::N4], "N4"));
static_assert(winui::RowIsNamed(kForm2Menu[Form2MenuRow::Help1], "Help1"));
static_assert(winui::RowIsNamed(kForm2Menu[Form2MenuRow::N9], "N9"));
