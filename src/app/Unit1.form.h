// Form description of the main window: pixels at 96 dpi.
#pragma once

#include "../winui/Form.h"

inline constexpr winui::FormSpec kForm1 = {"Kestrum", winui::BorderStyle::ToolWindow, 418, 224, 237, 96, winui::SizeOf::ClientArea};

// TForm1 finds a control by its position here, so a row added or moved needs the same change in
// Form1Row.
inline constexpr winui::ControlSpec kForm1Controls[] = {
    {winui::ControlKind::Label, "Label1", nullptr, 40, 16, 150, 13, "Запустить ботов,жми ОК", -1, true},
    {winui::ControlKind::Button, "Button1", nullptr, 32, 56, 75, 25, "OK", 0},
    {winui::ControlKind::Button, "Button2", nullptr, 120, 56, 75, 25, "Настройки", 1},
};

// The rows of kForm1Controls by name.
struct Form1Row {
    enum : std::size_t { Label1, Button1, Button2 };
};
// Stops the build when a row and its enumerator drift apart; a click handler could otherwise land
// on the wrong control.
static_assert(winui::RowIsNamed(kForm1Controls[Form1Row::Label1], "Label1"));
static_assert(winui::RowIsNamed(kForm1Controls[Form1Row::Button1], "Button1"));
static_assert(winui::RowIsNamed(kForm1Controls[Form1Row::Button2], "Button2"));
