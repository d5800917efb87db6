// The application object: owns the forms from creation to exit, runs the
// message loop, and shows the error box. Its own top-level window carries
// the application title and the taskbar button; the forms are tool windows
// owned by it.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "Form.h"
#include "FormHost.h"
#include "FormText.h"
#include "Scaling.h"

namespace winui {

class Application final : public FormHost {
public:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    HINSTANCE Instance() const override { return instance_; }
    HWND Handle() const override { return window_; }
    // The title of the taskbar button and of the error box.
    const Wide& Title() const { return title_; }
    const Scaling& Scale() const override { return scale_; }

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
    // The end of the program: every form's destroy handler runs, its windows
    // go and the form is deleted, in reverse order of creation.
    void DestroyForms();
    // The end of the process: every form's destroy handler runs, in reverse
    // order of creation, and the process ends. Its windows, menus, fonts and
    // handles go with it, all at once; destroyed one by one first, they only
    // made the exit slower (each window's destruction moves the activation
    // and the focus to the next), and nothing of the program's runs after.
    [[noreturn]] void EndProcess();

    void ShowError(const char* message) const noexcept override;
    void ProcessMessage(MSG& message) override;
    void FormClosed(const Form& form) override;
    // The session ends (logoff, shutdown): the system ends the process once
    // WM_ENDSESSION returns, so the exit runs now, whichever window is told.
    void EndSession() override;

    // For WindowProcedure.
    void WindowCreated(HWND window) noexcept { window_ = window; }
    void WindowGone() noexcept { window_ = nullptr; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    const FormHost& Host() const { return *this; }

private:
    Form* FormOf(HWND window) const;

    HINSTANCE instance_;
    Wide title_;
    Scaling scale_;
    HWND window_ = nullptr;  // kept by WindowProcedure; destroyed by the destructor
    std::vector<std::unique_ptr<Form>> forms_;
    bool sessionEnded_ = false;
};

}  // namespace winui
