// Reading another process's windows: texts, classes, places, styles, focus,
// check marks, the tab row and the menu bar, as far as Wine lets a process
// read them across the process boundary (a tab's text needs memory inside
// the launcher; fonts and menus cannot be read at all). Also the window
// lists of a process and one format for rectangles in messages.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "Process.h"

namespace e2e {

// Texts and classes.
std::string TextOf(HWND window);
std::string ClassOf(HWND window);
// Sets a window's text from outside its process, as WM_SETTEXT allows.
bool SetTextOf(HWND window, const std::string& text);

// The top-level windows of a process, only the visible ones or all.
std::vector<HWND> TopLevelWindows(DWORD pid, bool visibleOnly);
// Every top-level window on the desktop, of any process.
std::vector<HWND> AllTopLevelWindows();
// The visible drop-down menus (class "#32768") of a process.
std::vector<HWND> DropDowns(DWORD pid);
// The children of `parent` at any depth, all or of one class (any case).
std::vector<HWND> Children(HWND parent, const std::string& className = {});
// The child of `parent` (any depth) with this class (any class when empty)
// and text; nullptr if none.
HWND FindChild(HWND parent, const std::string& className, const std::string& text);
// The one child of this class, or nullptr when there are none or several.
HWND OnlyChild(HWND parent, const std::string& className);

// Places.
RECT ScreenRect(HWND window);
RECT ClientRectOnScreen(HWND window);
// A window's rectangle relative to its parent's client area.
RECT RectInParent(HWND window);
SIZE ClientSize(HWND window);
// A rectangle as "(left,top) widthxheight", the one format of the messages.
std::string DescribeRect(const RECT& r);
std::string DescribeRect(int left, int top, int width, int height);

// State.
DWORD StyleOf(HWND window);    // GWL_STYLE
DWORD ExStyleOf(HWND window);  // GWL_EXSTYLE
bool IsChecked(HWND checkBox);
// The focused window of another process's GUI thread.
HWND FocusOf(HWND topLevel);
// Waits until the focus of that thread is on `wanted`.
bool WaitForFocus(HWND topLevel, HWND wanted, Duration deadline = 5s);
// Whether the GUI thread of a window is in a menu's modal loop.
bool InMenuMode(HWND topLevel);
// The one visible drop-down menu of the window's process, once the window's
// thread is in the menu's modal loop as well: Wine shows the drop-down of a
// clicked bar item a moment before the loop takes over. nullptr after the
// deadline, or while several drop-downs show.
HWND WaitForDropDown(HWND topLevel, Duration deadline = kDeadline);
// An edit field's selection [start, end).
std::pair<int, int> SelectionOf(HWND edit);
// The text of a message box: its Static child that has a text.
std::string MessageBoxText(HWND box);

// The tab row. A tab control copies a text only into memory of its own
// process, so the item record and the text buffer are made in `process`.
std::vector<std::string> TabCaptions(HANDLE process, HWND tabControl);
// A tab's rectangle on the screen (it may lie beyond the visible row).
RECT TabRectOnScreen(HANDLE process, HWND tabControl, int index);
int SelectedTab(HWND tabControl);

// A point in the middle of the menu bar's height, `dx` pixels right of the
// client area's left edge; the bar lies between the caption and the client
// area, which the window tells by WM_NCHITTEST.
bool MenuBarPoint(HWND topLevel, int dx, POINT& point);

// The options window (hidden or shown) of a launcher and its slot
// controls, in slot order (the order in which the window placed them).
struct OptionsControls {
    HWND window = nullptr;
    std::vector<HWND> edits;
    std::vector<HWND> checkBoxes;
    HWND okButton = nullptr;
};
// The options window's windows are made when it is first shown: when it has
// none yet, it is opened and closed once first.
OptionsControls FindOptionsControls(const Launcher& launcher);
// The options window's tab row; nullptr unless there is exactly one.
HWND TabRowOf(HWND options);
// The one page of the notebook that shows; nullptr while none or several do.
HWND VisiblePage(HWND tabRow);

// Text measured in this process with the program's form font ("MS Sans
// Serif" of this height, as CreateFont takes it).
SIZE TextExtent(const std::string& text, int fontHeight, bool bold = false);
// The form font's height and its text height M at a resolution, as the
// program works them out; a designed length x becomes MulDiv(x, M, 13),
// and at 96 dpi nothing is scaled.
int FormFontHeight(int dpi);
int FormTextHeight(int dpi);
int Scaled(int designed, int dpi);

}  // namespace e2e
