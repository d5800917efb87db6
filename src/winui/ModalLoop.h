// A modal loop: while it runs, the other windows of the thread take no input;
// it ends when its form asks it to or when the program quits.
#pragma once

#include <windows.h>

#include <vector>

#include "FormHost.h"

namespace winui {

class ModalLoop {
public:
    // Disables every other visible, enabled window of the thread.
    explicit ModalLoop(HWND modal);
    // Gives the input back if GiveInputBack has not done so.
    ~ModalLoop();
    ModalLoop(const ModalLoop&) = delete;
    ModalLoop& operator=(const ModalLoop&) = delete;

    // Processes messages through `host` until End is called; a quit message
    // ends it too and is left for the outer loop.
    void Run(FormHost& host);
    void End() { running_ = false; }
    bool Running() const { return running_; }

    // Enables the windows that were disabled, before the modal window hides,
    // so that activation can go back to them.
    void GiveInputBack();
    // Activates the window that was active before the loop, if it still exists.
    void ReactivatePrevious() const;

private:
    HWND modal_;
    HWND previous_;
    std::vector<HWND> disabled_;
    bool running_ = true;
};

}  // namespace winui
