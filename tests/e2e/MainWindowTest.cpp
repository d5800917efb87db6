// The main window of the real Kestrum.exe as the user meets it: where it
// opens, how it is laid out at each screen resolution, where the focus is,
// and which keys leave it alone.
#include <gtest/gtest.h>

#include <algorithm>

#include "Harness.h"

using namespace e2e;

namespace {

const char kLabelText[] = "Запустить ботов,жми ОК";
const char kSettingsCaption[] = "Настройки";

RECT Designed(int left, int top, int width, int height, int dpi) {
    const int l = Scaled(left, dpi), t = Scaled(top, dpi);
    return {l, t, l + Scaled(width, dpi), t + Scaled(height, dpi)};
}

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The focus of the main window's thread on `control`, with the window in front.
bool FocusIs(HWND main, HWND control) {
    return WaitUntil([&] {
        BringToFront(main);
        return FocusOf(main) == control;
    }, 5s);
}

// The main window closed by its close button, as a user does.
void CloseAndWait(const Session& session) {
    EXPECT_TRUE(session.CloseByButton()) << session.Evidence("close");
}

// Windows, and Wine from version 10, scale a DPI-aware program's windows
// down for a program that is not; the harness's manifest keeps this test
// program in the screen's own pixels at every resolution below. Wine 8 does
// not scale, so without this check a lost manifest shows only on Wine 10.
TEST(TestProgram, IsPerMonitorDpiAware) { EXPECT_TRUE(PerMonitorDpiAware()); }

class MainWindowAtResolution : public testing::TestWithParam<int> {};

TEST_P(MainWindowAtResolution, OpensAtItsPlaceLaidOutByTheRuleWithFocusOnOk) {
    const int dpi = GetParam();
    ScreenDpi screenDpi(static_cast<DWORD>(dpi));
    Session session;
    session.Start();
    const HWND main = session.Main();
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
    EXPECT_EQ(outer.left, 418) << session.Evidence();
    EXPECT_EQ(outer.top, 224);
    const SIZE client = ClientSize(main);
    EXPECT_EQ(client.cx, Scaled(237, dpi)) << "text height " << FormTextHeight(dpi);
    EXPECT_EQ(client.cy, Scaled(96, dpi));

    const HWND label = FindChild(main, "Static", kLabelText);
    const HWND ok = FindChild(main, "Button", "OK");
    const HWND settings = FindChild(main, "Button", kSettingsCaption);
    ASSERT_TRUE(label && ok && settings) << session.Evidence();
    EXPECT_EQ(Children(main).size(), 3u) << session.Evidence();

    EXPECT_TRUE(SameRect(RectInParent(ok), Designed(32, 56, 75, 25, dpi))) << DescribeRect(RectInParent(ok));
    EXPECT_TRUE(SameRect(RectInParent(settings), Designed(120, 56, 75, 25, dpi))) << DescribeRect(RectInParent(settings));

    // The label sits where designed and takes the size of its bold text, as
    // this font draws it here (Wine's stand-in font is not quite 150 x 13).
    const RECT labelRect = RectInParent(label);
    EXPECT_EQ(labelRect.left, Scaled(40, dpi)) << DescribeRect(labelRect);
    EXPECT_EQ(labelRect.top, Scaled(16, dpi)) << DescribeRect(labelRect);
    const SIZE text = TextExtent(kLabelText, FormFontHeight(dpi), true);
    EXPECT_NEAR(labelRect.right - labelRect.left, text.cx, 1) << DescribeRect(labelRect);
    EXPECT_NEAR(labelRect.bottom - labelRect.top, text.cy, 1) << DescribeRect(labelRect);
    EXPECT_NEAR(labelRect.right - labelRect.left, Scaled(150, dpi), Scaled(150, dpi) / 8) << DescribeRect(labelRect);
    EXPECT_NEAR(labelRect.bottom - labelRect.top, Scaled(13, dpi), 3) << DescribeRect(labelRect);

    EXPECT_TRUE(FocusIs(session.Main(), ok)) << session.Evidence();
    PressKey(VK_TAB);
    EXPECT_TRUE(FocusIs(session.Main(), settings)) << session.Evidence();
    PressKey(VK_TAB);
    EXPECT_TRUE(FocusIs(session.Main(), ok)) << session.Evidence();

    CloseAndWait(session);
}

INSTANTIATE_TEST_SUITE_P(Dpi, MainWindowAtResolution, testing::Values(96, 120, 144),
                         [](const testing::TestParamInfo<int>& info) { return std::to_string(info.param); });

TEST(MainWindow, F1AndEscapeLeaveItAsItIs) {
    Session session;
    session.Start();
    const HWND ok = FindChild(session.Main(), "Button", "OK");
    const HWND settings = FindChild(session.Main(), "Button", kSettingsCaption);
    ASSERT_TRUE(FocusIs(session.Main(), ok)) << session.Evidence();
    std::vector<HWND> before = session.App().VisibleWindows();

    PressKey(VK_F1);
    PressKey(VK_ESCAPE);
    // The Tab after them shows that both keys have been dealt with by now.
    PressKey(VK_TAB);
    ASSERT_TRUE(FocusIs(session.Main(), settings)) << session.Evidence();
    PressKey(VK_F1);
    PressKey(VK_ESCAPE);
    PressKey(VK_TAB);
    ASSERT_TRUE(FocusIs(session.Main(), ok)) << session.Evidence();

    std::vector<HWND> after = session.App().VisibleWindows();
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << session.Evidence();
    EXPECT_TRUE(::IsWindowVisible(session.Main()));
    EXPECT_TRUE(session.App().Running());

    CloseAndWait(session);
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
        Session session(SessionArgs().WithExeName(c.exeName));
        session.Start();
        const HWND application = session.App().ApplicationWindow();
        ASSERT_NE(application, nullptr) << session.Evidence();
        EXPECT_EQ(TextOf(application), c.title);
        const RECT r = ScreenRect(application);
        EXPECT_EQ(r.right - r.left, 0);
        EXPECT_EQ(r.bottom - r.top, 0);
        CloseAndWait(session);
    }
}

}  // namespace
