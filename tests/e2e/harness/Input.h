// Real input, as a user gives it: the foreground window, mouse clicks and
// keys through SendInput, and the caption's close button found by asking the
// window where it is. Xvfb's keyboard is Latin: a Cyrillic letter cannot be
// typed (post WM_SYSCHAR with the code page's character instead).
#pragma once

#include <windows.h>

#include <string>

#include "Process.h"

namespace e2e {

// Makes the window the foreground window and waits until it is (3 s).
bool BringToFront(HWND topLevel);
void ClickAt(POINT screenPoint);
void Click(HWND window);  // in the middle of the window, its top-level window brought to the front
void PressKey(WORD key, bool ctrl = false, bool shift = false, bool alt = false);
void TypeText(const std::string& text);  // plain ASCII letters, digits and punctuation
// Leaves a menu with Escape, as a user does: one for each open drop-down,
// each once the one before has closed, then one for the highlighted item of
// the bar; true once the window's thread has left the menu's loop.
bool EscapeFromMenu(HWND topLevel, Duration deadline = kDeadline);
// A point of a top-level window's caption close button, found by asking the
// window itself (WM_NCHITTEST); false when it has none.
bool CloseButtonPoint(HWND topLevel, POINT& point);
// A real click on the caption close button; false when none was found
// within 5 s.
bool ClickCloseButton(HWND topLevel);

}  // namespace e2e
