/*
 * Shuts out the thread's other top-level windows, then pumps messages through the host until End
 * is called, a quit arrives or GetMessageW fails. The list filled at construction is what
 * GiveInputBack later enables.
 */
#include "ModalLoop.h"

namespace winui {

namespace {

struct Disabling {
    HWND modal;
    std::vector<HWND>* windows;
};

BOOL CALLBACK DisableOther(HWND window, LPARAM data) {
    auto* d = reinterpret_cast<Disabling*>(data);
    // A window found already disabled is not recorded, so it stays disabled afterwards; a nested
    // loop thus leaves alone what an outer loop has shut out.
    if (window != d->modal && ::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
        ::EnableWindow(window, FALSE);
        d->windows->push_back(window);
    }
    return TRUE;
}

}  // namespace

ModalLoop::ModalLoop(HWND modal) : modal_(modal), previous_(::GetActiveWindow()) {
    Disabling disabling{modal_, &disabled_};
    ::EnumThreadWindows(::GetCurrentThreadId(), DisableOther, reinterpret_cast<LPARAM>(&disabling));
}

ModalLoop::~ModalLoop() { GiveInputBack(); }

void ModalLoop::Run(FormHost& host) {
    MSG message;
    while (running_) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            ::PostQuitMessage(static_cast<int>(message.wParam));  // leave the quit for the outer loop
            break;
        }
        if (got < 0) break;
        host.ProcessMessage(message);
    }
    running_ = false;
}

void ModalLoop::GiveInputBack() {
    for (HWND window : disabled_) ::EnableWindow(window, TRUE);
    // Emptying the list makes the destructor's later call do nothing.
    disabled_.clear();
}

void ModalLoop::ReactivatePrevious() const {
    if (previous_ && ::IsWindow(previous_)) ::SetActiveWindow(previous_);
}

}  // namespace winui
