// The window layer's one error boundary: whatever an event handler or a
// window procedure throws is shown in the error box, as the error's message
// or as "Unexpected error", and goes no further.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "../../src/base/Error.h"
#include "../../src/winui/ErrorBoundary.h"
#include "../../src/winui/Form.h"
#include "../../src/winui/WindowProcedure.h"
#include "ProgramWindows.h"

namespace {

// The program's application for everything but the error box, which writes
// the messages down, and the closing of a form, which runs `closed`.
class RecordingHost final : public winui::FormHost {
public:
    HINSTANCE Instance() const override { return program_windows::App().Instance(); }
    HWND Handle() const override { return program_windows::App().Handle(); }
    const winui::Scaling& Scale() const override { return program_windows::App().Scale(); }
    void ShowError(const char* message) const noexcept override {
        try {
            shown.push_back(message);
            // What the box's own message loop would do while it is up.
            if (whileShown && shown.size() < 5) whileShown();
        } catch (...) {
            ADD_FAILURE() << "no memory to record the error box";
        }
    }
    void ProcessMessage(MSG& message) override { program_windows::App().ProcessMessage(message); }
    void FormClosed(const winui::Form&) override {
        if (closed) closed();
    }
    void EndSession() override {}

    mutable std::vector<std::string> shown;
    std::function<void()> closed;
    std::function<void()> whileShown;
};

struct Thrower {
    const char* what;
    std::function<void()> raise;
    const char* shown;
};

const Thrower kThrowers[] = {
    {"the program's error", [] { throw base::Error("Unable to write to C:\\Options.ini"); },
     "Unable to write to C:\\Options.ini"},
    {"the program's error made from a std::string", [] { throw base::Error(std::string("made from a string")); },
     "made from a string"},
    {"no memory", [] { throw std::bad_alloc(); }, "std::bad_alloc"},
    {"a library range check", [] { (void)std::vector<int>(2).at(3); },
     "vector::_M_range_check: __n (which is 3) >= this->size() (which is 2)"},
    {"a string made too long", [] { std::string().append(std::string().max_size() + 1, 'x'); },
     "basic_string::_M_replace_aux"},
    {"an empty handler", [] { std::function<void()>()(); }, "bad_function_call"},
    {"something no exception at all", [] { throw 42; }, "Unexpected error"},
};

TEST(ErrorBoundary, ShowsWhateverIsThrownAndGivesTheValueOfNoAnswer) {
    RecordingHost host;
    for (const Thrower& t : kThrowers) {
        SCOPED_TRACE(t.what);
        host.shown.clear();
        EXPECT_EQ(winui::Guarded(host, [&]() -> LRESULT { t.raise(); return 7; }), 0);
        ASSERT_EQ(host.shown.size(), 1u);
        EXPECT_EQ(host.shown[0], t.shown);
    }
    host.shown.clear();
    EXPECT_EQ(winui::Guarded(host, [] { return LRESULT{7}; }), 7);
    EXPECT_TRUE(host.shown.empty()) << "nothing thrown, nothing shown";
}

constexpr winui::FormSpec kForm = {"Boundary form", winui::BorderStyle::ToolWindow, 10, 10, 200, 100,
                                   winui::SizeOf::ClientArea};
constexpr winui::ControlSpec kRows[] = {
    {winui::ControlKind::GroupBox, "Group", nullptr, 8, 8, 180, 80, "Group", 0},
    {winui::ControlKind::Button, "Button", "Group", 8, 20, 75, 25, "Throw", 0},
};

// Through the real windows: a button's handler on a group box (its click
// comes up through the container's window procedure), and a message the
// form's window procedure handles itself.
TEST(ErrorBoundary, NothingThrownInAFormsWindowsReachesTheSystem) {
    RecordingHost host;
    winui::Form form(host, kForm, kRows);
    ASSERT_NE(form.Handle(), nullptr);
    const HWND button = form.Find("Button").Handle();
    ASSERT_NE(button, nullptr);
    for (const Thrower& t : kThrowers) {
        SCOPED_TRACE(t.what);
        host.shown.clear();
        form.Find("Button").OnClick = t.raise;
        ::SendMessageA(button, BM_CLICK, 0, 0);
        ASSERT_EQ(host.shown.size(), 1u) << "the click's handler";
        EXPECT_EQ(host.shown[0], t.shown);

        host.shown.clear();
        host.closed = t.raise;
        EXPECT_EQ(::SendMessageA(form.Handle(), WM_CLOSE, 0, 0), 0);
        ASSERT_EQ(host.shown.size(), 1u) << "the form's own message";
        EXPECT_EQ(host.shown[0], t.shown);
        EXPECT_TRUE(::IsWindow(form.Handle()));
    }
}

// A window of the layer whose paint fails, through the layer's own window
// procedure.
class FailingPaint {
public:
    explicit FailingPaint(const winui::FormHost& host) : host_(host) {}
    void WindowCreated(HWND window) noexcept { window_ = window; }
    void WindowGone() noexcept { window_ = nullptr; }
    const winui::FormHost& Host() const { return host_; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_PAINT) {
            ++paints;
            throw base::Error(fault);
        }
        return ::DefWindowProcW(window_, message, wParam, lParam);
    }

    int paints = 0;
    const char* fault = "cannot paint";

private:
    const winui::FormHost& host_;
    HWND window_ = nullptr;
};

class FailingPaintWindow : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = winui::WindowProcedure<FailingPaint>;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.lpszClassName = L"KestrumTestFailingPaint";
        winui::RegisterWindowClass(wc);
        window_ = ::CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"paint", WS_POPUP | WS_VISIBLE, 20, 20, 120,
                                    80, nullptr, nullptr, wc.hInstance, &painter_);
        ASSERT_NE(window_, nullptr);
        ::ValidateRect(window_, nullptr);
    }
    void TearDown() override {
        if (window_) ::DestroyWindow(window_);
    }

    bool NeedsPaint() const { return ::GetUpdateRect(window_, nullptr, FALSE) != FALSE; }
    // The window's messages, as a message box's loop takes them; a window
    // that is never made valid would give WM_PAINT without end.
    void Pump() const {
        MSG message;
        for (int i = 0; i < 20 && ::PeekMessageW(&message, window_, 0, 0, PM_REMOVE); ++i) ::DispatchMessageW(&message);
    }
    void Repaint() const {
        ::InvalidateRect(window_, nullptr, FALSE);
        ::UpdateWindow(window_);
    }

    RecordingHost host_;
    FailingPaint painter_{host_};
    HWND window_ = nullptr;
};

// A paint that throws leaves the window valid before its box shows, so the
// box's message loop does not paint it again and again.
TEST_F(FailingPaintWindow, LeavesTheWindowValidBeforeTheBoxShows) {
    bool validWhileShown = false;
    host_.whileShown = [&] {
        validWhileShown = !NeedsPaint();
        Pump();
    };
    ::InvalidateRect(window_, nullptr, FALSE);
    Pump();
    EXPECT_TRUE(validWhileShown);
    EXPECT_EQ(painter_.paints, 1);
    EXPECT_EQ(host_.shown, std::vector<std::string>{"cannot paint"});
    EXPECT_FALSE(NeedsPaint());
}

// The same fault again while its box is up (the window uncovered, painted
// once more) shows no box over the box; another fault, and the same one once
// the box is closed, do.
TEST_F(FailingPaintWindow, TheSameFaultDoesNotStackBoxes) {
    int round = 0;
    host_.whileShown = [&] {
        if (++round == 1) {
            Repaint();
            Repaint();
            painter_.fault = "another fault";
            Repaint();
            painter_.fault = "cannot paint";
        }
    };
    Repaint();
    EXPECT_EQ(painter_.paints, 4);
    EXPECT_EQ(host_.shown, (std::vector<std::string>{"cannot paint", "another fault"}));
    Repaint();
    EXPECT_EQ(host_.shown, (std::vector<std::string>{"cannot paint", "another fault", "cannot paint"}));
    EXPECT_FALSE(NeedsPaint());
}

}  // namespace
