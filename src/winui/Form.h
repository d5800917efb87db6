// A form: one top-level window built from its description, with the
// keyboard, focus, scrolling and error rules every window of the program
// shares. A window's messages are all handled in HandleMessage.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "Controls.h"
#include "Handles.h"
#include "MainMenu.h"
#include "Scaling.h"

namespace winui {

class Application;

enum class BorderStyle {
    ToolWindow,          // small caption bar, close button only, fixed size
    SizeableToolWindow,  // the same with a sizing border
};

struct FormSpec {
    const char* caption;
    BorderStyle border;
    int left, top;      // on the screen, never scaled
    int width, height;  // pixels at 96 dpi
    bool clientSize;    // width and height are the client area's, else the outer size
};

class Form {
public:
    Form(Application& app, const FormSpec& description, std::span<const ControlSpec> controls,
         std::span<const MenuItemSpec> menu = {});
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    HWND Handle() const { return window_.get(); }
    Application& App() const { return app_; }
    const Scaling& Scale() const { return scale_; }
    MainMenu* Menu() const { return menu_.get(); }
    Control& Find(std::string_view name) const;
    TabbedNotebook* Notebook() const;

    void Show();
    void Hide();
    bool Visible() const { return ::IsWindowVisible(Handle()) != FALSE; }
    bool IsModal() const { return modal_ == Modal::Running; }
    // Shows the form modally; returns when it is closed, hidden again.
    void ShowModal();
    // A modal form ends its modal loop, the main form ends the application,
    // any other form hides.
    void Close();

    // Runs an event handler; an error it raises is shown in the error box.
    void Invoke(const std::function<void()>& handler) const;

    // Menu shortcuts and dialog keys, looked at before the focused control
    // sees the key. True when the key press is used up.
    bool PreprocessKey(const MSG& message);

    // Runs FormDestroy; the application calls it once, before deleting.
    void Destroy();

protected:
    virtual void FormDestroy() {}

private:
    friend class Application;
    enum class Modal { No, Running, Ended };

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void CreateControls(std::span<const ControlSpec> rows);
    Control* ControlOf(HWND handle) const;
    void CollectFocusChain(const Control* parent, std::vector<Control*>& chain) const;
    std::vector<Control*> FocusChain() const;
    void MoveFocus(bool forward);
    void OnActivate(bool active);
    void UpdateScrollBars();
    void ScrollTo(int bar, int position);
    void OnScroll(int bar, int code);

    Application& app_;
    Scaling scale_;
    BorderStyle border_;
    FontHandle font_;
    FontHandle boldFont_;
    std::unique_ptr<MainMenu> menu_;
    WindowHandle window_;
    std::vector<std::unique_ptr<Control>> controls_;
    HWND lastFocus_ = nullptr;
    Modal modal_ = Modal::No;
    SIZE content_{};   // extent of the controls, unscrolled
    POINT scroll_{};   // current scroll position
    bool sizing_ = false;
    bool destroyed_ = false;
};

extern const char kFormClass[];

}  // namespace winui
