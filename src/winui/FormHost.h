// What a form needs of the program it belongs to. The application object
// provides it; a form knows nothing more of the application.
#pragma once

#include <windows.h>

#include "Scaling.h"

namespace winui {

class Form;

class FormHost {
public:
    virtual HINSTANCE Instance() const = 0;
    // The window that owns every form's window: the taskbar button's.
    virtual HWND Handle() const = 0;
    virtual const Scaling& Scale() const = 0;
    // The error box: the message with its full stop, the title as caption.
    // It returns when the user has closed it, and never throws.
    virtual void ShowError(const char* message) const noexcept = 0;
    // One message of a loop: menu shortcuts and dialog keys first.
    virtual void ProcessMessage(MSG& message) = 0;
    // A form that is not modal was closed and has hidden itself.
    virtual void FormClosed(const Form& form) = 0;
    // The session ends: the program's exit must run before the answer to
    // WM_ENDSESSION, after which the system ends the process.
    virtual void EndSession() = 0;

protected:
    ~FormHost() = default;
};

}  // namespace winui
