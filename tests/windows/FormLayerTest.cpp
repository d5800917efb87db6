// The window layer's own rules, inside a test program: a form created
// hidden has no windows until it is first needed and keeps its controls'
// state meanwhile, a form that fails while it is made leaves nothing, and
// the exit runs the destroy handlers with every window still there.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../src/app/Unit1.form.h"
#include "../../src/app/Unit1.h"
#include "../../src/app/Unit2.h"
#include "../../src/app/Unit3.h"
#include "../../src/base/Error.h"
#include "ProgramWindows.h"

namespace {

// The buffer starts zeroed, so a failed read gives an empty string, and a text longer than 511
// characters comes back cut.
std::string WindowText(HWND window) {
    char text[512] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}

// The LPARAM carries the address of the caller's int, and returning TRUE keeps the enumeration
// going to the last window.
BOOL CALLBACK CountOne(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// EnumThreadWindows passes only windows that are not children, so their descendants are added
// here. EnumChildWindows goes down through grandchildren by itself, which is why CountOne does not
// recurse.
BOOL CALLBACK CountWithChildren(HWND window, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    ::EnumChildWindows(window, CountOne, count);
    return TRUE;
}

// Every window of this thread, top-level or child.
int WindowsOfThisThread() {
    int count = 0;
    ::EnumThreadWindows(::GetCurrentThreadId(), CountWithChildren, reinterpret_cast<LPARAM>(&count));
    return count;
}

// Must run before anything else in the process calls Handle() on Form2 or Form3: the forms are
// shared by all tests, and the first assertions need them still without windows.
TEST(HandlesWhenFirstNeeded, HiddenFormsHoldTheirStateWithoutWindowsAndHandItOver) {
    program_windows::App();
    ASSERT_FALSE(Form2->HandleAllocated()) << "nothing has shown the options window yet";
    ASSERT_FALSE(Form3->HandleAllocated());
    // A fresh read of the settings file is the yardstick for what the hidden form holds. Slots
    // count from 1 and the states from 0, so slot 3 is element 2.
    const SlotStates loaded = ReadSlotStates(profile::IniFile(SettingsFilePath()));
    const SlotStates held = Form2->CurrentSlotStates();
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        EXPECT_EQ(held[slot - 1].path, loaded[slot - 1].path) << "slot " << slot;
        EXPECT_EQ(held[slot - 1].enabled, loaded[slot - 1].enabled) << "slot " << slot;
    }

    // Changed while there are no windows...
    Form2->Edit(3).SetText("C:\\Bots\\three.exe");
    Form2->CheckBox(5).SetChecked(false);
    Form2->CheckBox(6).SetChecked(true);
    // Page indexes start at 0, so 4 is the fifth page; the tab control must report the same 4 once
    // it exists.
    Form2->Notebook()->SetPageIndex(4);
    EXPECT_EQ(Form2->Edit(3).Text(), "C:\\Bots\\three.exe");
    EXPECT_FALSE(Form2->CheckBox(5).Checked());
    EXPECT_EQ(Form2->Notebook()->PageIndex(), 4);
    EXPECT_FALSE(Form2->HandleAllocated());
    // This snapshot mixes the loaded slots with the changes to slots 3, 5 and 6, so the comparison
    // below covers both.
    const SlotStates before = Form2->CurrentSlotStates();

    // ...and the windows show it once they are made.
    const int windowsBefore = WindowsOfThisThread();
    const HWND options = Form2->Handle();
    ASSERT_NE(options, nullptr);
    EXPECT_GT(WindowsOfThisThread(), windowsBefore + 40) << "the notebook, its pages and their controls";
    EXPECT_FALSE(::IsWindowVisible(options)) << "made, not shown";
    EXPECT_FALSE(Form3->HandleAllocated()) << "the About window waits for its own showing";
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        // Text and check mark are read from the windows themselves, not through the controls,
        // which could still answer from their own copy.
        EXPECT_EQ(WindowText(Form2->Edit(slot).Handle()), before[slot - 1].path);
        EXPECT_EQ(::SendMessageA(Form2->CheckBox(slot).Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED,
                  before[slot - 1].enabled);
    }
    const HWND tabs = Form2->Notebook()->Handle();
    EXPECT_EQ(::SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 4);
    for (int page = 0; page < 13; ++page) {
        const HWND pageWindow = Form2->Notebook()->Pages()[page]->Handle();
        // The style bit is tested because IsWindowVisible would be false for every page while the
        // form around them is hidden.
        EXPECT_EQ((::GetWindowLongA(pageWindow, GWL_STYLE) & WS_VISIBLE) != 0, page == 4) << "page " << page + 1;
    }
    EXPECT_EQ(Form2->Handle(), options) << "made once";

    // From now on the windows hold the state, and the controls read it there.
    ::SetWindowTextA(Form2->Edit(3).Handle(), "D:\\typed.exe");
    ::SendMessageA(Form2->CheckBox(5).Handle(), BM_SETCHECK, BST_CHECKED, 0);
    // The text was set behind the control's back, so a control still answering from its earlier
    // copy would return the three.exe path.
    EXPECT_EQ(Form2->Edit(3).Text(), "D:\\typed.exe");
    EXPECT_TRUE(Form2->CheckBox(5).Checked());
    EXPECT_EQ(Form2->CurrentSlotStates()[2].path, "D:\\typed.exe");

    // A control's window leads to its control, through the form's own table;
    // a form's window, another form's control and a child window the form did
    // not make lead to none, whatever that window carries in its fields.
    EXPECT_EQ(Form2->ControlOf(Form2->Edit(3).Handle()), &Form2->Edit(3));
    EXPECT_EQ(Form2->ControlOf(tabs), Form2->Notebook());
    EXPECT_EQ(Form2->ControlOf(Form2->Notebook()->Pages()[4]->Handle()), Form2->Notebook()->Pages()[4]);
    EXPECT_EQ(Form2->ControlOf(options), nullptr);
    // Handle() makes Form1's windows if they are missing; the next checks need a live Button1
    // window from another form.
    ASSERT_NE(Form1->Handle(), nullptr);
    EXPECT_EQ(Form2->ControlOf(Form1->At(Form1Row::Button1).Handle()), nullptr);
    EXPECT_EQ(Form1->ControlOf(Form1->At(Form1Row::Button1).Handle()), &Form1->At(Form1Row::Button1));
    const HWND stranger = ::CreateWindowExA(0, "STATIC", "not ours", WS_CHILD, 0, 0, 10, 10, options, nullptr,
                                            ::GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(stranger, nullptr);
    ::SetWindowLongPtrA(stranger, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&Form2->Edit(3)));
    // The window's user data holds the address of a real control, so a lookup trusting that field
    // would return Edit(3) here.
    EXPECT_EQ(Form2->ControlOf(stranger), nullptr);
    ::DestroyWindow(stranger);
    // Form2 outlives this test, and a notebook test expects to find the first page showing.
    Form2->Notebook()->SetPageIndex(0);
}

constexpr winui::FormSpec kTestForm = {"Test form", winui::BorderStyle::SizeableToolWindow, 10, 10, 200, 150,
                                       winui::SizeOf::ClientArea};
// The second field names the parent item and is null for an item on the bar, so Quit sits under
// File with F2 as its shortcut.
constexpr winui::MenuItemSpec kTestMenu[] = {{"File", nullptr, "&File"}, {"Quit", "File", "Quit", VK_F2}};

TEST(FormTeardown, ABadDescriptionRaisesAndLeavesNoWindow) {
    using winui::ControlKind;
    // "Gruop" is misspelt on purpose: no row has that name, so the parent cannot be found.
    const winui::ControlSpec unknownParent[] = {
        {ControlKind::GroupBox, "Group", nullptr, 8, 8, 100, 80, "Group", 0},
        {ControlKind::CheckBox, "Check", "Gruop", 8, 16, 80, 17, "Check", 0},
    };
    // Here the parent's name is found, but it belongs to a group box, so the kind of the parent
    // has to be checked as well.
    const winui::ControlSpec pageOutsideNotebook[] = {
        {ControlKind::GroupBox, "Group", nullptr, 8, 8, 100, 80, "Group", 0},
        {ControlKind::Page, "Page", "Group", 0, 0, 0, 0, "Page"},
    };
    const winui::ControlSpec insideAButton[] = {
        {ControlKind::Button, "Button", nullptr, 8, 8, 75, 25, "OK", 0},
        {ControlKind::Edit, "Edit", "Button", 8, 8, 60, 21, nullptr, 1},
    };
    const struct {
        const char* what;
        std::span<const winui::ControlSpec> rows;
    } cases[] = {
        {"a misspelt parent", unknownParent},
        {"a page outside a notebook", pageOutsideNotebook},
        {"a control inside a button", insideAButton},
    };
    // Counted once before the loop, so a window left by one case also fails the cases after it.
    const int windowsBefore = WindowsOfThisThread();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(winui::Form(program_windows::App(), kTestForm, c.rows, kTestMenu), base::DescriptionError);
        EXPECT_EQ(WindowsOfThisThread(), windowsBefore);
    }
}

// A form whose own constructor fails after its windows exist.
class FailingForm : public winui::Form {
public:
    // Static, so the table exists before the object does and can be handed to the base
    // constructor; the other teardown tests use it too.
    static constexpr winui::ControlSpec kRows[] = {
        {winui::ControlKind::Notebook, "Notebook", nullptr, 8, 8, 180, 100, nullptr, 0},
        {winui::ControlKind::Page, "Page1", "Notebook", 0, 0, 0, 0, "One"},
        {winui::ControlKind::Edit, "Edit", "Page1", 8, 8, 100, 21, "text", 0},
        {winui::ControlKind::Button, "Button", nullptr, 8, 116, 75, 25, "OK", 1},
    };

    // The handles go out through references because no object remains after the throw. The base is
    // complete by then, so Form's destructor runs but none of FailingForm's would; the cleaning up
    // has to be Form's.
    FailingForm(winui::FormHost& host, HWND& window, HMENU& menu) : Form(host, kTestForm, kRows, kTestMenu) {
        window = Handle();
        menu = ::GetMenu(window);
        throw base::Error("after the windows");
    }
};

TEST(FormTeardown, AConstructorThatThrowsAfterTheWindowsExistDestroysEverythingOnce) {
    const int windowsBefore = WindowsOfThisThread();
    // Starting from null, the handles show afterwards that the constructor body was reached and
    // the failure did not come earlier.
    HWND window = nullptr;
    HMENU menu = nullptr;
    EXPECT_THROW(FailingForm(program_windows::App(), window, menu), base::Error);
    ASSERT_NE(window, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_FALSE(::IsMenu(menu)) << "the form's menu went with the form";
    EXPECT_EQ(WindowsOfThisThread(), windowsBefore);
    // The same again: nothing of the first attempt is in the way.
    EXPECT_THROW(FailingForm(program_windows::App(), window, menu), base::Error);
    EXPECT_EQ(WindowsOfThisThread(), windowsBefore);
}

TEST(FormTeardown, AWindowDestroyedUnderItsFormLeavesTheFormWhole) {
    winui::Form form(program_windows::App(), kTestForm, FailingForm::kRows, kTestMenu);
    const HWND window = form.Handle();
    const HMENU menu = ::GetMenu(window);
    ASSERT_NE(menu, nullptr);
    ::SetWindowTextA(form.Find("Edit").Handle(), "typed");

    ::DestroyWindow(window);
    // DestroyWindow sends its last messages before it returns, so the form has already heard of
    // the loss here.
    EXPECT_FALSE(form.HandleAllocated()) << "the form let go of the window at its last message";
    EXPECT_EQ(form.Find("Edit").Handle(), nullptr);
    // Windows destroys a menu still attached to a window along with it, so the menu survives only
    // if the form detaches it in time.
    EXPECT_TRUE(::IsMenu(menu)) << "the menu is the form's, not the window's";
    // "typed" was written only to the window, so the control must have read it back before the
    // window went.
    EXPECT_EQ(form.Find("Edit").Text(), "typed") << "the control took its state back";

    const HWND again = form.Handle();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(::GetMenu(again), menu);
    EXPECT_EQ(WindowText(form.Find("Edit").Handle()), "typed");
}

// The exit before the process ends: each form's destroy handler, once, in
// reverse order of creation, while every window is still there (the options
// window's reads what its fields show); nothing is destroyed.
class OrderedForm : public winui::Form {
public:
    explicit OrderedForm(winui::Application& app)
        : Form(app, kTestForm, FailingForm::kRows, kTestMenu), number_(static_cast<int>(windows.size()) + 1) {
        windows.push_back(Handle());
    }
    static inline std::vector<HWND> windows;
    static inline std::vector<std::string> steps;

protected:
    void FormDestroy() override {
        const bool all = std::all_of(windows.begin(), windows.end(), [](HWND w) { return ::IsWindow(w) != FALSE; });
        steps.push_back("form " + std::to_string(number_) + (all ? ", windows there" : ", a window gone"));
    }

private:
    int number_;
};

TEST(TheExit, RunsEachDestroyHandlerOnceInReverseOrderAndLeavesEveryWindow) {
    // A second application, which lasts to the process's end as the first
    // does; the classes are taken as they are.
    winui::Application& app = winui::Application::Create();
    OrderedForm::windows.clear();
    OrderedForm::steps.clear();
    OrderedForm* first = nullptr;
    OrderedForm* second = nullptr;
    app.CreateForm(first);
    app.CreateForm(second);
    app.RunDestroyHandlers();
    // A session's end runs the handlers, and the exit after it finds them run.
    app.RunDestroyHandlers();
    EXPECT_EQ(OrderedForm::steps, (std::vector<std::string>{"form 2, windows there", "form 1, windows there"}));
    EXPECT_TRUE(::IsWindow(app.Handle()));
    for (HWND window : OrderedForm::windows) EXPECT_TRUE(::IsWindow(window)) << "the windows go with the process";
}

}  // namespace
