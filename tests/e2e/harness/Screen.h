// What is on the screen, as text and as a picture, and the screen
// resolution that the next programs started will meet.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

// The visible windows of a process and their children, one line each.
std::string DescribeWindows(DWORD pid);
// A BMP picture of the whole screen.
void SaveScreenshot(const std::string& path);

// Whether this process is per-monitor DPI aware, as the manifest that every
// program linking the harness carries makes it (PerMonitorDpiAware.rc). Only
// then are another DPI-aware program's windows read and clicked in the
// screen's own pixels.
bool PerMonitorDpiAware();

// The registry's screen resolution for processes started from now on; the
// previous value comes back when the guard goes.
class ScreenDpi {
public:
    explicit ScreenDpi(DWORD dpi);
    ~ScreenDpi();
    ScreenDpi(const ScreenDpi&) = delete;
    ScreenDpi& operator=(const ScreenDpi&) = delete;

private:
    bool had_ = false;
    DWORD previous_ = 0;
};

}  // namespace e2e
