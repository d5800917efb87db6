#include "Application.h"

#include <commctrl.h>

#include "../base/ApplicationTitle.h"
#include "../base/Error.h"
#include "../base/ErrorText.h"
#include "../base/ExecutablePath.h"
#include "FormText.h"
#include "WindowProcedure.h"

namespace winui {

namespace {

const wchar_t kApplicationClass[] = L"KestrumApplication";

void RegisterClasses(HINSTANCE instance) {
    const HICON icon = ::LoadIconA(instance, "MAINICON");
    // The small icon from the same resource, loaded once for every class:
    // a class registered without one gets a copy the system makes from the
    // large icon, a few milliseconds per class under Wine.
    const HICON smallIcon =
        static_cast<HICON>(::LoadImageA(instance, "MAINICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON),
                                        ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hIconSm = smallIcon;
    wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.lpfnWndProc = WindowProcedure<Application>;
    wc.lpszClassName = kApplicationClass;
    RegisterWindowClass(wc);
    RegisterFormClasses(instance, icon, smallIcon);
}

// The title from the executable's file name as the system spells it in
// Unicode: a name the ANSI code page cannot spell reads right all the same.
Wide ApplicationTitle() {
    const std::vector<wchar_t> path = base::ExecutableFullPathWide();
    const std::vector<wchar_t> title = base::ApplicationTitleFrom({path.data(), path.size()});
    Wide wide(title.size());
    for (std::size_t i = 0; i < title.size(); ++i) wide.data()[i] = title[i];
    return wide;
}

}  // namespace

Application::Application()
    : instance_(::GetModuleHandleA(nullptr)),
      title_(ApplicationTitle()),
      scale_(Scaling::ForScreen()) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES};
    ::InitCommonControlsEx(&controls);
    RegisterClasses(instance_);

    // Zero-sized but shown: it gives the program its one taskbar button.
    const int x = ::GetSystemMetrics(SM_CXSCREEN) / 2, y = ::GetSystemMetrics(SM_CYSCREEN) / 2;
    if (!::CreateWindowExW(0, kApplicationClass, title_.c_str(),
                           WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, x, y, 0, 0, nullptr,
                           nullptr, instance_, this)) {
        throw base::Error("cannot create the application window");
    }
}

Application& Application::Create() { return *new Application; }

void Application::RunDestroyHandlers() {
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) (*it)->RunDestroyHandler();
}

void Application::EndProcess(UINT exitCode) {
    RunDestroyHandlers();
    ::ExitProcess(exitCode);
}

void Application::Run() {
    ::ShowWindow(Handle(), SW_SHOWNOACTIVATE);
    if (Form* main = MainForm()) {
        ::ShowWindow(main->Handle(), SW_SHOWNORMAL);
        ::SetForegroundWindow(main->Handle());
    }
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) ProcessMessage(message);
}

void Application::Terminate() { ::PostQuitMessage(0); }

void Application::FormClosed(const Form& form) {
    if (&form == MainForm()) Terminate();
}

void Application::EndSession() {
    if (sessionEnded_) return;
    sessionEnded_ = true;
    // The exit's own part, all of it before the system ends the process: the
    // windows disappear, then the destroy handlers run. The loops unwind to
    // EndProcess, which finds them run, if the system leaves it the time.
    for (const auto& form : forms_) form->Hide();
    RunDestroyHandlers();
    Terminate();
}

Form* Application::FormOf(HWND window) const {
    const HWND root = ::GetAncestor(window, GA_ROOT);
    for (const auto& form : forms_) {
        // A form without windows cannot be the one; asking would make them.
        if (form->HandleAllocated() && form->Handle() == root) return form.get();
    }
    return nullptr;
}

void Application::ProcessMessage(MSG& message) {
    if (message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) {
        if (Form* form = FormOf(message.hwnd); form && form->PreprocessKey(message)) return;
    }
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

void Application::ShowError(const char* message) const noexcept {
    constexpr UINT kErrorBox = MB_OK | MB_ICONERROR | MB_TASKMODAL;
    // The message is in the system's code page (it may name the settings
    // file's path); the title is the Unicode one.
    try {
        ::MessageBoxW(nullptr, WideText(base::WithFullStop(message), CP_ACP).c_str(), title_.c_str(), kErrorBox);
    } catch (...) {
        // No memory even for the text with its full stop: the text as it is,
        // and the title as the code page spells it, both without a copy made.
        char title[2 * MAX_PATH] = {};
        ::WideCharToMultiByte(CP_ACP, 0, title_.c_str(), -1, title, sizeof title - 1, nullptr, nullptr);
        ::MessageBoxA(nullptr, message, title, kErrorBox);
    }
}

LRESULT Application::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_ACTIVATE:
        // Activating the taskbar button brings up the form that takes input.
        if (LOWORD(wParam) != WA_INACTIVE) {
            for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
                if ((*it)->IsModal()) {
                    ::SetActiveWindow((*it)->Handle());
                    return 0;
                }
            }
            if (Form* main = MainForm(); main && main->Visible()) ::SetActiveWindow(main->Handle());
        }
        return 0;
    case WM_CLOSE:
        if (Form* main = MainForm()) main->Close();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam) EndSession();
        return 0;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace winui
