// What the options and About windows need beyond the common harness: the
// tab row's texts and places read inside the launcher, the menu bar and its
// drop-downs found on the screen, and a launcher in a folder of its own with
// a settings file and stand-in programs beside it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "../common/Files.h"
#include "Harness.h"

namespace e2e {

// A tab control's captions in tab order. The control copies a text only
// into memory of its own process, so the item record and the text buffer
// are allocated inside the launcher.
std::vector<std::string> TabCaptions(HANDLE process, HWND tabControl);
// A tab's rectangle on the screen (it may lie beyond the visible row).
RECT TabRectOnScreen(HANDLE process, HWND tabControl, int index);
int SelectedTab(HWND tabControl);

// A point in the middle of the menu bar's height, `dx` pixels right of the
// client area's left edge; the bar lies between the caption and the client
// area, which the window tells by WM_NCHITTEST.
bool MenuBarPoint(HWND topLevel, int dx, POINT& point);

// Whether the GUI thread of a window is in a menu's modal loop.
bool InMenuMode(HWND topLevel);

// An edit field's selection [start, end).
std::pair<int, int> SelectionOf(HWND edit);

// The launcher started in a fresh folder: "Options.ini" is written first
// when `settings` is not empty, each name of `programs` becomes a copy of
// the recorder, and the recorder's log is starts.log in the same folder.
class Session {
public:
    explicit Session(const std::string& settings = {}, const std::vector<std::string>& programs = {});
    ~Session();

    const testing_support::TempDir& Dir() const { return dir_; }
    Launcher& App() const { return *launcher_; }
    HWND Main() const { return main_; }
    std::string LogPath() const { return dir_ / "starts.log"; }
    std::string SettingsPath() const { return dir_ / "Options.ini"; }

    // Clicks "Настройки" and waits for the options window.
    HWND OpenOptions();
    // The window tree and a screenshot kept outside the temporary folder.
    std::string Evidence() const;

private:
    testing_support::TempDir dir_;
    std::unique_ptr<Launcher> launcher_;
    HWND main_ = nullptr;
};

// A value as the settings file holds it, read with the system's profile functions.
std::string SettingsValue(const std::string& file, const char* key);

}  // namespace e2e
