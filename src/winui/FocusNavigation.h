// Keyboard and focus navigation of a form: the tab order through group
// boxes and the active page, the dialog keys (Tab, Ctrl+Tab, Enter, arrows)
// and the focus a form gets back when it is activated again.
#pragma once

#include <windows.h>

#include <vector>

#include "ControlTree.h"

namespace winui {

class FocusNavigation {
public:
    explicit FocusNavigation(const ControlTree& controls) : controls_(controls) {}

    // The controls that take the focus by Tab, in order.
    std::vector<Control*> FocusChain() const;
    void MoveFocus(bool forward) const;

    // A key pressed in the form: true when it moved the focus, changed the
    // page or pressed a button, and so is used up.
    bool DialogKey(const MSG& message) const;

    // The form's window was activated or deactivated: the focus comes back
    // where it was, or goes to the first control of the tab order.
    void Activated(HWND form);
    void Deactivated(HWND form);

private:
    void CollectFocusChain(const std::vector<Control*>& children, std::vector<Control*>& chain) const;

    const ControlTree& controls_;
    HWND lastFocus_ = nullptr;
};

}  // namespace winui
