// The application object: owns the forms from creation to exit, runs the
// message loop, and shows the error box. Its own top-level window carries
// the application title and the taskbar button; the forms are tool windows
// owned by it. The program has one exit, EndProcess, and nothing destroys
// the application or its forms before it: the process's end takes them.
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
    // Makes an application object. It is never destroyed: it lasts until the
    // process ends, which takes its windows, menus, fonts and handles, and
    // its forms', all at once. Raises base::Error when its window cannot be
    // made.
    static Application& Create();
    ~Application() = delete;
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
    // The exit up to the process's end: every form's destroy handler runs,
    // once, in reverse order of creation (the options window's saves the
    // settings, and a failed save shows its box). Every window stays.
    void RunDestroyHandlers();
    // The exit: RunDestroyHandlers, then the process ends with the code
    // given. The windows, menus, fonts and handles go with the process, all
    // at once; destroyed one by one first, they only made the exit slower
    // (each window's destruction moves the activation and the focus to the
    // next), and nothing of the program's runs after the handlers.
    [[noreturn]] void EndProcess(UINT exitCode);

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
    Application();
    Form* FormOf(HWND window) const;

    HINSTANCE instance_;
    Wide title_;
    Scaling scale_;
    HWND window_ = nullptr;  // kept by WindowProcedure; goes with the process
    std::vector<std::unique_ptr<Form>> forms_;
    bool sessionEnded_ = false;
};

}  // namespace winui
