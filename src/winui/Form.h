// A form: one top-level window built from its description. The form object
// exists from start-up; its window and its controls' windows are made when
// it is first shown or its handle is first asked for, and kept until the
// form is destroyed. Here: the life cycle, showing and closing, the message
// dispatch, and every event handler run inside the layer's error boundary
// (ErrorBoundary.h). The controls
// (ControlTree), the keyboard (FocusNavigation) and the scroll bars
// (ScrollArea) are parts of their own.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "ControlTree.h"
#include "FocusNavigation.h"
#include "FormHost.h"
#include "WindowHandles.h"
#include "MainMenu.h"
#include "ModalLoop.h"
#include "Scaling.h"
#include "ScrollArea.h"

namespace winui {

enum class BorderStyle {
    ToolWindow,          // small caption bar, close button only, fixed size
    SizeableToolWindow,  // the same with a sizing border
};

// What the width and height of a form description measure.
enum class SizeOf { Window, ClientArea };

struct FormSpec {
    const char* caption;
    BorderStyle border;
    int left, top;      // on the screen, never scaled
    int width, height;  // pixels at 96 dpi
    SizeOf size;
};

class Form {
public:
    // Makes the control and menu objects; no window yet. A wrong description
    // raises base::DescriptionError.
    Form(FormHost& host, const FormSpec& description, std::span<const ControlSpec> controls,
         std::span<const MenuItemSpec> menu = {});
    // Destroys the windows, if they were made. A form the application holds
    // is never destroyed: the process's end takes its windows.
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    // The form's window; makes it and its controls' windows if there are none.
    HWND Handle();
    bool HandleAllocated() const { return window_ != nullptr; }
    const Scaling& Scale() const { return scale_; }
    MainMenu* Menu() const { return menu_.get(); }
    // A control by its row in the description, or by its name.
    Control& At(std::size_t row) const { return controls_.At(row); }
    Control& Find(std::string_view name) const { return controls_.Find(name); }
    // The control whose window this is; nullptr for a window that is none of
    // this form's controls.
    Control* ControlOf(HWND window) const { return controls_.ControlOf(window); }
    TabbedNotebook* Notebook() const { return controls_.Notebook(); }

    void Show();
    void Hide();
    bool Visible() const { return window_ && ::IsWindowVisible(window_); }
    bool IsModal() const { return modal_ && modal_->Running(); }
    // Shows the form modally; returns when it is closed, hidden again.
    void ShowModal();
    // A modal form ends its modal loop; any other form hides and tells its
    // host (closing the main form ends the application).
    void Close();

    // Runs an event handler; an error it raises is shown in the error box
    // and goes no further.
    void Invoke(const std::function<void()>& handler) const;

    // Menu shortcuts and dialog keys, looked at before the focused control
    // sees the key. True when the key press is used up.
    bool PreprocessKey(const MSG& message);

    // Runs the form's FormDestroy handler, once; the application's exit
    // calls it. It destroys no window.
    void RunDestroyHandler();

    // For WindowProcedure.
    void WindowCreated(HWND window) noexcept { window_ = window; }
    void WindowGone() noexcept { window_ = nullptr; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    const FormHost& Host() const { return host_; }

protected:
    virtual void FormDestroy() {}

private:
    void CreateHandle();
    // Destroys the form's windows, if they were made; the controls keep what
    // their windows held.
    void DestroyWindows();
    void ClickMenuItem(const MenuItem& item) const;

    FormHost& host_;
    FormSpec description_;
    Scaling scale_;
    FontHandle font_;
    FontHandle boldFont_;
    FontHandle dataFont_;  // for the path fields, where the texts' charset is not the system's
    std::unique_ptr<MainMenu> menu_;
    ControlTree controls_;
    FocusNavigation focus_;
    ScrollArea scroll_;
    ModalLoop* modal_ = nullptr;  // while ShowModal runs
    bool destroyHandlerRun_ = false;
    HWND window_ = nullptr;       // kept by WindowProcedure: set at WM_NCCREATE, cleared at WM_NCDESTROY
};

// Registers the window classes of forms and of their containers.
void RegisterFormClasses(HINSTANCE instance, HICON icon, HICON smallIcon);

}  // namespace winui
