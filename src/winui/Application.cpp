#include "Application.h"

#include <commctrl.h>

#include "ExecutablePath.h"
#include "Text.h"

namespace winui {

namespace {

const char kApplicationClass[] = "KestrumApplication";

void RegisterClasses(HINSTANCE instance, WNDPROC applicationProc, WNDPROC formProc) {
    const HICON icon = ::LoadIconA(instance, "MAINICON");
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));

    wc.lpfnWndProc = applicationProc;
    wc.lpszClassName = kApplicationClass;
    ::RegisterClassExA(&wc);

    wc.lpfnWndProc = formProc;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFormClass;
    ::RegisterClassExA(&wc);

    RegisterContainerClass(instance);
}

// The windows a modal form takes the input from while it is shown.
struct Disabling {
    HWND modal;
    std::vector<HWND> windows;
};

BOOL CALLBACK DisableOther(HWND window, LPARAM data) {
    auto* d = reinterpret_cast<Disabling*>(data);
    if (window != d->modal && ::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
        ::EnableWindow(window, FALSE);
        d->windows.push_back(window);
    }
    return TRUE;
}

}  // namespace

Application::Application()
    : instance_(::GetModuleHandleA(nullptr)),
      title_(ApplicationTitleFrom(ExecutableFullPath(), ::GetACP())),
      scale_(Scaling::ForScreen()) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
    RegisterClasses(instance_, WindowProc, &Form::WindowProc);

    // Zero-sized but shown: it gives the program its one taskbar button.
    const int x = ::GetSystemMetrics(SM_CXSCREEN) / 2, y = ::GetSystemMetrics(SM_CYSCREEN) / 2;
    window_.reset(::CreateWindowExA(0, kApplicationClass, title_.c_str(),
                                    WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0, 0,
                                    nullptr, nullptr, instance_, this));
}

Application::~Application() { DestroyForms(); }

void Application::DestroyForms() {
    while (!forms_.empty()) {
        forms_.back()->Destroy();
        forms_.pop_back();
    }
}

void Application::Run() {
    ::ShowWindow(Handle(), SW_SHOWNOACTIVATE);
    if (Form* main = MainForm()) {
        ::ShowWindow(main->Handle(), SW_SHOWNORMAL);
        ::SetForegroundWindow(main->Handle());
    }
    MSG message;
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) ProcessMessage(message);
}

void Application::Terminate() { ::PostQuitMessage(0); }

void Application::EndSession() {
    if (sessionEnded_) return;
    sessionEnded_ = true;
    // The normal exit, all of it before the system ends the process: the
    // windows go, then each form's FormDestroy runs in reverse order of
    // creation (the options window's saves the settings, and a failed save
    // shows its box). The objects stay until the loops have unwound.
    for (const auto& form : forms_) form->Hide();
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) (*it)->Destroy();
    Terminate();
}

Form* Application::FormOf(HWND window) const {
    const HWND root = ::GetAncestor(window, GA_ROOT);
    for (const auto& form : forms_) {
        if (form->Handle() == root) return form.get();
    }
    return nullptr;
}

void Application::ProcessMessage(MSG& message) {
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
        if (Form* form = FormOf(message.hwnd); form && form->PreprocessKey(message)) return;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
}

void Application::ShowModal(Form& form) {
    if (form.modal_ == Form::Modal::Running) return;
    const HWND previous = ::GetActiveWindow();

    Disabling disabling{form.Handle(), {}};
    ::EnumThreadWindows(::GetCurrentThreadId(), DisableOther, reinterpret_cast<LPARAM>(&disabling));

    form.modal_ = Form::Modal::Running;
    form.Show();
    ::SetForegroundWindow(form.Handle());
    MSG message;
    while (form.modal_ == Form::Modal::Running) {
        const BOOL got = ::GetMessageA(&message, nullptr, 0, 0);
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(message.wParam));  // leave the quit for the outer loop
            break;
        }
        if (got < 0) break;
        ProcessMessage(message);
    }

    // Enable the others before hiding, so that activation can go back to them.
    for (HWND window : disabling.windows) ::EnableWindow(window, TRUE);
    form.Hide();
    form.modal_ = Form::Modal::No;
    if (previous && ::IsWindow(previous)) ::SetActiveWindow(previous);
}

void Application::ShowException(const std::exception& error) const {
    ::MessageBoxA(nullptr, WithFullStop(error.what()).c_str(), title_.c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

LRESULT CALLBACK Application::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        ::SetWindowLongPtrA(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams));
    }
    auto* app = reinterpret_cast<Application*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (app) {
        switch (message) {
        case WM_ACTIVATE:
            // Activating the taskbar button brings up the form that takes input.
            if (LOWORD(wParam) != WA_INACTIVE) {
                for (auto it = app->forms_.rbegin(); it != app->forms_.rend(); ++it) {
                    if ((*it)->IsModal()) {
                        ::SetActiveWindow((*it)->Handle());
                        return 0;
                    }
                }
                if (Form* main = app->MainForm(); main && main->Visible()) ::SetActiveWindow(main->Handle());
            }
            return 0;
        case WM_CLOSE:
            if (Form* main = app->MainForm()) main->Close();
            return 0;
        case WM_QUERYENDSESSION:
            return TRUE;
        case WM_ENDSESSION:
            if (wParam) app->EndSession();
            return 0;
        }
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace winui
