// The application object: owns the forms from creation to exit, runs the
// message loop and modal loops, and shows the error box. Its own top-level
// window carries the application title and the taskbar button; the forms
// are tool windows owned by it.
#pragma once

#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Form.h"
#include "Handles.h"
#include "Scaling.h"

namespace winui {

class Application {
public:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    HINSTANCE Instance() const { return instance_; }
    HWND Handle() const { return window_.get(); }
    const std::string& Title() const { return title_; }
    const Scaling& Scale() const { return scale_; }

    // Creates a form and keeps it until exit; the first one is the main form.
    template <typename T>
    void CreateForm(T*& variable) {
        auto form = std::make_unique<T>(*this);
        variable = form.get();
        forms_.push_back(std::move(form));
    }
    Form* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }

    // Shows the main form and runs the message loop until Terminate.
    void Run();
    void Terminate();
    // The session ends (logoff, shutdown): the system ends the process once
    // WM_ENDSESSION returns, so the exit runs now, whichever window is told.
    void EndSession();
    // Destroys the forms in reverse order of creation.
    void DestroyForms();

    void ShowModal(Form& form);
    // The error box: the message with its full stop, the title as caption.
    void ShowException(const std::exception& error) const;

    // One message of a loop: menu shortcuts and dialog keys first.
    void ProcessMessage(MSG& message);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    Form* FormOf(HWND window) const;

    HINSTANCE instance_;
    std::string title_;
    Scaling scale_;
    WindowHandle window_;
    std::vector<std::unique_ptr<Form>> forms_;
    bool sessionEnded_ = false;
};

}  // namespace winui
