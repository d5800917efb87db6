// Form description of the About window: pixels at 96 dpi. The labels stand
// in the group box; Label5's two lines are parted by a carriage return alone.
#pragma once

#include "../winui/Form.h"

inline constexpr winui::FormSpec kForm3 = {"О Программе", winui::BorderStyle::ToolWindow, 287, 199, 289, 172, winui::SizeOf::ClientArea};

inline constexpr winui::ControlSpec kForm3Controls[] = {
    {winui::ControlKind::GroupBox, "GroupBox1", nullptr, 8, 16, 273, 113, "", 0},
    {winui::ControlKind::Label, "Label1", "GroupBox1", 64, 8, 138, 13, "Версия программы 0.2", -1, true},
    {winui::ControlKind::Label, "Label2", "GroupBox1", 64, 24, 144, 13, "Год выпуска 07.06.2009", -1, true},
    {winui::ControlKind::Label, "Label3", "GroupBox1", 88, 40, 90, 13, "Автор -=Marlo=-", -1, true},
    {winui::ControlKind::Label, "Label4", "GroupBox1", 16, 56, 250, 13, "Офф сайт программы www.example.org", -1,
     true},
    {winui::ControlKind::Label, "Label5", "GroupBox1", 56, 72, 170, 26,
     "Связь со мной icq 123456789\r    email author@example.org", -1, true},
    {winui::ControlKind::Button, "Button1", nullptr, 104, 136, 75, 25, "Закрыть", 1},
};

// The rows of kForm3Controls by name.
struct Form3Row {
    enum : std::size_t { GroupBox1, Label1, Label2, Label3, Label4, Label5, Button1 };
};
static_assert(winui::RowIsNamed(kForm3Controls[Form3Row::GroupBox1], "GroupBox1"));
static_assert(winui::RowIsNamed(kForm3Controls[Form3Row::Label5], "Label5"));
static_assert(winui::RowIsNamed(kForm3Controls[Form3Row::Button1], "Button1"));
