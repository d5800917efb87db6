// The main window of the real Kestrum.exe as the user meets it: where it
// opens, how it is laid out at each screen resolution, where the focus is,
// and which keys leave it alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "../common/Files.h"
#include "Harness.h"

using namespace e2e;
using testing_support::TempDir;

namespace {

const char kLabelText[] = "Запустить ботов,жми ОК";
const char kSettingsCaption[] = "Настройки";

std::string Describe(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
}

RECT Designed(int left, int top, int width, int height, int dpi) {
    const int l = Scaled(left, dpi), t = Scaled(top, dpi);
    return {l, t, l + Scaled(width, dpi), t + Scaled(height, dpi)};
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A launcher started from a folder of its own with no settings file.
struct FreshLauncher {
    TempDir dir;
    std::unique_ptr<Launcher> launcher;
    HWND main = nullptr;

    explicit FreshLauncher(const std::string& exeName = "Kestrum.exe") {
        testing_support::CopyFileOrFail(KestrumExe(), dir / exeName);
        launcher = std::make_unique<Launcher>(dir / exeName);
        main = launcher->WaitForWindow("Kestrum");
    }

    std::string Screen() const {
        SaveScreenshot(dir / "screen.bmp");
        return DescribeWindows(launcher->ProcessId()) + "screenshot: " + dir.Path() + "screen.bmp\n";
    }

    bool FocusIs(HWND control) const {
        return WaitUntil([&] {
            BringToFront(main);
            return FocusOf(main) == control;
        }, 5s);
    }

    void CloseAndWait() const {
        ClickCloseButton(main);
        EXPECT_TRUE(launcher->WaitForExit()) << Screen();
    }
};

class MainWindowAtResolution : public testing::TestWithParam<int> {};

TEST_P(MainWindowAtResolution, OpensAtItsPlaceLaidOutByTheRuleWithFocusOnOk) {
    const int dpi = GetParam();
    ScreenDpi screenDpi(static_cast<DWORD>(dpi));
    FreshLauncher fresh;
    const HWND main = fresh.main;
    ASSERT_NE(main, nullptr) << fresh.Screen();
    if (dpi != 96) {
        // Without a change of text height the scaled case would prove nothing.
        EXPECT_GT(FormTextHeight(dpi), 13) << "dpi " << dpi;
    }

    // A tool window with a fixed border: small caption, close button only.
    EXPECT_TRUE(ExStyleOf(main) & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(StyleOf(main) & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
    EXPECT_TRUE(StyleOf(main) & WS_SYSMENU);

    // The screen position is never scaled; the client area is.
    const RECT outer = ScreenRect(main);
    EXPECT_EQ(outer.left, 418) << fresh.Screen();
    EXPECT_EQ(outer.top, 224);
    const SIZE client = ClientSize(main);
    EXPECT_EQ(client.cx, Scaled(237, dpi)) << "text height " << FormTextHeight(dpi);
    EXPECT_EQ(client.cy, Scaled(96, dpi));

    const HWND label = FindChild(main, "Static", kLabelText);
    const HWND ok = FindChild(main, "Button", "OK");
    const HWND settings = FindChild(main, "Button", kSettingsCaption);
    ASSERT_TRUE(label && ok && settings) << fresh.Screen();
    EXPECT_EQ(Children(main).size(), 3u) << fresh.Screen();

    EXPECT_TRUE(SameRect(RectInParent(ok), Designed(32, 56, 75, 25, dpi))) << Describe(RectInParent(ok));
    EXPECT_TRUE(SameRect(RectInParent(settings), Designed(120, 56, 75, 25, dpi))) << Describe(RectInParent(settings));

    // The label sits where designed and takes the size of its bold text, as
    // this font draws it here (Wine's stand-in font is not quite 150 x 13).
    const RECT labelRect = RectInParent(label);
    EXPECT_EQ(labelRect.left, Scaled(40, dpi)) << Describe(labelRect);
    EXPECT_EQ(labelRect.top, Scaled(16, dpi)) << Describe(labelRect);
    const SIZE text = TextExtent(kLabelText, FormFontHeight(dpi), true);
    EXPECT_NEAR(labelRect.right - labelRect.left, text.cx, 1) << Describe(labelRect);
    EXPECT_NEAR(labelRect.bottom - labelRect.top, text.cy, 1) << Describe(labelRect);
    EXPECT_NEAR(labelRect.right - labelRect.left, Scaled(150, dpi), Scaled(150, dpi) / 8) << Describe(labelRect);
    EXPECT_NEAR(labelRect.bottom - labelRect.top, Scaled(13, dpi), 3) << Describe(labelRect);

    EXPECT_TRUE(fresh.FocusIs(ok)) << fresh.Screen();
    PressKey(VK_TAB);
    EXPECT_TRUE(fresh.FocusIs(settings)) << fresh.Screen();
    PressKey(VK_TAB);
    EXPECT_TRUE(fresh.FocusIs(ok)) << fresh.Screen();

    fresh.CloseAndWait();
}

INSTANTIATE_TEST_SUITE_P(Dpi, MainWindowAtResolution, testing::Values(96, 120, 144),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

TEST(MainWindow, F1AndEscapeLeaveItAsItIs) {
    FreshLauncher fresh;
    ASSERT_NE(fresh.main, nullptr) << fresh.Screen();
    const HWND ok = FindChild(fresh.main, "Button", "OK");
    const HWND settings = FindChild(fresh.main, "Button", kSettingsCaption);
    ASSERT_TRUE(fresh.FocusIs(ok)) << fresh.Screen();
    std::vector<HWND> before = fresh.launcher->VisibleWindows();

    PressKey(VK_F1);
    PressKey(VK_ESCAPE);
    // The Tab after them shows that both keys have been dealt with by now.
    PressKey(VK_TAB);
    ASSERT_TRUE(fresh.FocusIs(settings)) << fresh.Screen();
    PressKey(VK_F1);
    PressKey(VK_ESCAPE);
    PressKey(VK_TAB);
    ASSERT_TRUE(fresh.FocusIs(ok)) << fresh.Screen();

    std::vector<HWND> after = fresh.launcher->VisibleWindows();
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << fresh.Screen();
    EXPECT_TRUE(::IsWindowVisible(fresh.main));
    EXPECT_TRUE(fresh.launcher->Running());

    fresh.CloseAndWait();
}

// The application title comes from the executable's file name; the hidden
// application window carries it (the main window's caption stays).
TEST(MainWindow, ApplicationTitleComesFromTheFileName) {
    const struct {
        const char* exeName;
        const char* title;
    } cases[] = {{"Kestrum.exe", "Kestrum"}, {"ABC.DEF.EXE", "Abc"}, {"kEsTrUm2.exe", "kestrum2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exeName);
        FreshLauncher fresh(c.exeName);
        ASSERT_NE(fresh.main, nullptr) << fresh.Screen();
        const HWND application = fresh.launcher->ApplicationWindow();
        ASSERT_NE(application, nullptr) << fresh.Screen();
        EXPECT_EQ(TextOf(application), c.title);
        const RECT r = ScreenRect(application);
        EXPECT_EQ(r.right - r.left, 0);
        EXPECT_EQ(r.bottom - r.top, 0);
        fresh.CloseAndWait();
    }
}

}  // namespace
