/*
 * Starts a copy of the launcher in a temporary folder, posts WM_CLOSE to its main window and
 * expects it to exit and leave an Options.ini.
 */
#include <gtest/gtest.h>

#include "../common/Files.h"
#include "Harness.h"

using namespace e2e;
using testing_support::TempDir;

TEST(Smoke, MainWindowComesUpAndClosesThroughItsCloseBox) {
    TempDir dir;
    testing_support::CopyFileOrFail(KestrumExe(), dir / "Kestrum.exe");
    // Declared after dir, so the process is ended before dir is destroyed.
    Launcher launcher(dir / "Kestrum.exe");
    HWND main = launcher.WaitForWindow("Kestrum");
    ASSERT_NE(main, nullptr) << DescribeWindows(launcher.ProcessId());
    ::PostMessageA(main, WM_CLOSE, 0, 0);
    EXPECT_TRUE(launcher.WaitForExit());
    EXPECT_TRUE(testing_support::FileExists(dir / "Options.ini"));
}
