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

}  // namespace
