// The About window, reached from the options window of the real launcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Harness.h"

using namespace e2e;

namespace {

// The options window showing slot 1's page, its path field focused by a click.
struct OptionsOnAPathField {
    Session session;
    HWND options = nullptr;
    HWND edit = nullptr;

    OptionsOnAPathField() {
        session.Start();
        options = session.OpenOptions();
        // A step that fails leaves edit null and ends the set-up here: a constructor cannot hold a
        // fatal ASSERT, so each test checks edit first.
        if (!options) return;
        edit = session.OpenSlotPage(options, 1);
        if (!edit) return;
        Click(edit);
        WaitForFocus(options, edit);
    }
};

// left and top count from the group box's client area. A '\r' in the text separates two lines,
// which is why the last label is 26 high, twice the 13 of the others.
struct ExpectedLabel {
    const char* text;
    int left, top, width, height;
};

const ExpectedLabel kLabels[] = {
    {"Версия программы 0.2", 64, 8, 138, 13},
    {"Год выпуска 07.06.2009", 64, 24, 144, 13},
    {"Автор -=Marlo=-", 88, 40, 90, 13},
    {"Офф сайт программы www.example.org", 16, 56, 250, 13},
    {"Связь со мной icq 123456789\r    email author@example.org", 56, 72, 170, 26},
};

TEST(AboutWindow, F1FromAPathFieldOpensItWithItsTextsAndFocusOnClose) {
    OptionsOnAPathField at;
    ASSERT_NE(at.edit, nullptr) << at.session.Evidence();
    // F1 goes to whichever window has the focus, so the test cannot go on unless that is the path
    // field.
    ASSERT_EQ(FocusOf(at.options), at.edit) << at.session.Evidence();

    PressKey(VK_F1);
    HWND about = at.session.App().WaitForWindow(facts::kAboutCaption);
    ASSERT_NE(about, nullptr) << at.session.Evidence();
    // A modal window disables the windows behind it, which can be seen from another process.
    EXPECT_FALSE(::IsWindowEnabled(at.options)) << "shown modally over the options window";
    EXPECT_FALSE(::IsWindowEnabled(at.session.Main()));

    const RECT outer = ScreenRect(about);
    EXPECT_EQ(outer.left, 287);
    EXPECT_EQ(outer.top, 199);
    const SIZE client = ClientSize(about);
    EXPECT_EQ(client.cx, 289);
    EXPECT_EQ(client.cy, 172);
    EXPECT_FALSE(StyleOf(about) & WS_THICKFRAME) << "a fixed border";
    EXPECT_FALSE(StyleOf(about) & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(ExStyleOf(about) & WS_EX_TOOLWINDOW);

    HWND close = FindChild(about, "Button", "Закрыть");
    ASSERT_NE(close, nullptr) << at.session.Evidence();
    EXPECT_EQ(::GetParent(close), about);
    EXPECT_EQ(DescribeRect(RectInParent(close)), DescribeRect(104, 136, 75, 25));
    EXPECT_TRUE(WaitForFocus(about, close)) << at.session.Evidence();

    // Children lists descendants at every depth, so the labels are found from the window itself
    // although they stand one level deeper; the first one's parent is then taken as the group box.
    const std::vector<HWND> labels = Children(about, "Static");
    EXPECT_EQ(labels.size(), 5u) << at.session.Evidence();
    HWND group = labels.empty() ? nullptr : ::GetParent(labels.front());
    ASSERT_NE(group, about) << "the labels stand in the group box";
    EXPECT_EQ(::GetParent(group), about);
    EXPECT_EQ(TextOf(group), "");
    EXPECT_EQ(DescribeRect(RectInParent(group)), DescribeRect(8, 16, 273, 113));
    // Labels are looked up by their text, so their order among the group's children does not
    // matter.
    for (const ExpectedLabel& expected : kLabels) {
        SCOPED_TRACE(expected.text);
        HWND label = FindChild(group, "Static", expected.text);
        ASSERT_NE(label, nullptr) << at.session.Evidence();
        const RECT r = RectInParent(label);
        EXPECT_EQ(r.left, expected.left);
        EXPECT_EQ(r.top, expected.top);
        EXPECT_EQ(r.bottom - r.top, expected.height);
        // As wide as its longest line in the bold form font. Wine's look-alike
        // font makes that differ from the designed width.
        const std::string text = expected.text;
        // For the last label, first ends before the '\r' and second is the mail line with its
        // leading blanks, which count towards its width. A label without '\r' leaves second empty,
        // so first alone decides.
        const std::string first = text.substr(0, text.find('\r'));
        const std::string second = text.find('\r') == std::string::npos ? "" : text.substr(text.find('\r') + 1);
        // -11 is the form font's height at 96 dpi, the same value FormFontHeight(96) gives.
        EXPECT_EQ(r.right - r.left,
                  std::max(TextExtent(first, -11, true).cx, TextExtent(second, -11, true).cx)) << DescribeRect(r);
        // r is relative to the group box, so its right edge is held against the group's width and
        // not against its position. By design the widest label ends at 16 + 250 = 266, within 273.
        EXPECT_LE(r.right, RectInParent(group).right - RectInParent(group).left) << "inside the group box";
    }
}

// Goes through the three ways to close the window in turn: Enter, Space and the caption's button.
// Each round starts from the path field having the focus again, since F1 is sent there to open the
// next one.
TEST(AboutWindow, EscapeF1AndCtrlADoNothingThereAndEnterOrSpaceCloseIt) {
    OptionsOnAPathField at;
    ASSERT_NE(at.edit, nullptr) << at.session.Evidence();
    // Kept to compare at the end of the first round: a key that reached the field behind would
    // have changed its text.
    const std::string path = TextOf(at.edit);

    PressKey(VK_F1);
    HWND about = at.session.App().WaitForWindow(facts::kAboutCaption);
    ASSERT_NE(about, nullptr) << at.session.Evidence();
    HWND close = FindChild(about, "Button", "Закрыть");
    ASSERT_TRUE(WaitForFocus(about, close)) << at.session.Evidence();

    PressKey(VK_ESCAPE);
    PressKey(VK_F1);
    PressKey('A', true);
    // Alt+Space opens the window's system menu: once it shows, the keys
    // before it have been handled.
    PressKey(VK_SPACE, false, false, true);
    ASSERT_NE(WaitForDropDown(about), nullptr) << at.session.Evidence();
    EXPECT_TRUE(::IsWindowVisible(about));
    int abouts = 0;
    // Each comparison adds 0 or 1, so a second About window opened by the F1 above would make the
    // sum 2.
    for (HWND window : at.session.App().VisibleWindows()) abouts += TextOf(window) == facts::kAboutCaption;
    EXPECT_EQ(abouts, 1);
    // Escape closes the system menu and a second one leaves the menu mode.
    ASSERT_TRUE(EscapeFromMenu(about)) << at.session.Evidence();
    EXPECT_EQ(FocusOf(about), close);

    PressKey(VK_RETURN);
    ASSERT_TRUE(at.session.App().WaitForWindowGone(facts::kAboutCaption)) << at.session.Evidence();
    // The caption can vanish before the options window is enabled and in front again, so both are
    // waited for together before the focus is looked at.
    ASSERT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(at.options) && ::GetForegroundWindow() == at.options; }))
        << "closing gives the options window back" << at.session.Evidence();
    EXPECT_TRUE(WaitForFocus(at.options, at.edit)) << at.session.Evidence();
    EXPECT_FALSE(::IsWindowEnabled(at.session.Main())) << "the options window is still modal";
    EXPECT_EQ(TextOf(at.edit), path) << "no key went on to the path field";

    // Opened again, the focus is again on "Закрыть", and Space closes it too.
    PressKey(VK_F1);
    // The same handle is expected as before: closing hides the window and does not destroy it.
    // That is also why close, found in the first round, can be used again.
    ASSERT_EQ(at.session.App().WaitForWindow(facts::kAboutCaption), about) << at.session.Evidence();
    ASSERT_TRUE(WaitForFocus(about, close)) << at.session.Evidence();
    PressKey(VK_SPACE);
    ASSERT_TRUE(at.session.App().WaitForWindowGone(facts::kAboutCaption)) << at.session.Evidence();

    // And the caption's close button.
    PressKey(VK_F1);
    ASSERT_EQ(at.session.App().WaitForWindow(facts::kAboutCaption), about) << at.session.Evidence();
    ASSERT_TRUE(ClickCloseButton(about)) << at.session.Evidence();
    ASSERT_TRUE(at.session.App().WaitForWindowGone(facts::kAboutCaption)) << at.session.Evidence();
    EXPECT_TRUE(WaitUntil([&] { return ::IsWindowEnabled(at.options) != FALSE; }));
    EXPECT_TRUE(::IsWindowVisible(at.options));
}

}  // namespace
