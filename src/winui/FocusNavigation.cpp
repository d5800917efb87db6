/*
 * Decides where the keyboard focus goes in a form. CollectFocusChain flattens the control tree
 * into a list, rebuilt on every use, so that a page switched in between is seen. MoveFocus steps
 * through that list as a ring, and DialogKey turns key presses into such steps, a page change or a
 * button click. Deactivated and Activated share lastFocus_, the window the focus returns to.
 */
#include "FocusNavigation.h"

#include <algorithm>

namespace winui {

namespace {

// GetKeyState sets the high bit for a key that is down, which makes its signed result negative;
// the low bit is only the toggle state.
bool IsKeyDown(int key) { return ::GetKeyState(key) < 0; }

}  // namespace

void FocusNavigation::CollectFocusChain(const std::vector<Control*>& children, std::vector<Control*>& chain) const {
    for (Control* child : children) {  // in tab order
        if (child->Kind() == ControlKind::Page) continue;  // only the active page, through its notebook
        // A negative tab order also leaves out everything inside a group box or notebook, since
        // the walk never enters it.
        if (child->TabOrder() < 0) continue;
        if (child->CanFocus()) chain.push_back(child);
        if (child->Kind() == ControlKind::Notebook) {
            if (Control* page = static_cast<TabbedNotebook*>(child)->ActivePage())
                CollectFocusChain(page->Children(), chain);
        } else if (child->Kind() == ControlKind::GroupBox) {
            CollectFocusChain(child->Children(), chain);
        }
    }
}

std::vector<Control*> FocusNavigation::FocusChain() const {
    std::vector<Control*> chain;
    CollectFocusChain(controls_.TopLevel(), chain);
    return chain;
}

void FocusNavigation::MoveFocus(bool forward) const {
    const std::vector<Control*> chain = FocusChain();
    if (chain.empty()) return;
    const HWND focus = ::GetFocus();
    const auto current = std::find_if(chain.begin(), chain.end(), [&](Control* c) { return c->Handle() == focus; });
    const std::size_t n = chain.size();
    std::size_t next = forward ? 0 : n - 1;
    if (current != chain.end()) {
        const std::size_t at = static_cast<std::size_t>(current - chain.begin());
        // Both directions wrap: with n = 3, forward from 2 gives 3 % 3 = 0 and back from 0 gives
        // (0 + 2) % 3 = 2. Adding n first keeps the unsigned index from going below zero.
        next = forward ? (at + 1) % n : (at + n - 1) % n;
    }
    ::SetFocus(chain[next]->Handle());
    if (chain[next]->Kind() == ControlKind::Edit) ::SendMessageA(chain[next]->Handle(), EM_SETSEL, 0, -1);
}

bool FocusNavigation::DialogKey(const MSG& message) const {
    if (message.message != WM_KEYDOWN) return false;
    // Alt held makes a WM_SYSKEYDOWN, but not together with Ctrl (or AltGr):
    // only the key state tells it here.
    const bool shift = IsKeyDown(VK_SHIFT), ctrl = IsKeyDown(VK_CONTROL), alt = IsKeyDown(VK_MENU);
    const Control* focused = controls_.ControlOf(::GetFocus());
    const bool onButton = focused && focused->Kind() == ControlKind::Button;
    const bool onCheckBox = focused && focused->Kind() == ControlKind::CheckBox;
    switch (message.wParam) {
    case VK_TAB:
        if (alt) return false;
        if (ctrl) {
            TabbedNotebook* notebook = controls_.Notebook();
            if (!notebook) return false;
            notebook->SelectNextPage(!shift);
            return true;
        }
        MoveFocus(!shift);
        return true;
    case VK_RETURN:
        // Enter presses the focused button and nothing else: there is no default button.
        if (!onButton || shift || ctrl || alt) return false;
        ::SendMessageA(focused->Handle(), BM_CLICK, 0, 0);
        return true;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        // From any other control the arrows are not used up, so an edit field keeps them for its
        // caret.
        if (!(onButton || onCheckBox) || shift || ctrl || alt) return false;
        MoveFocus(message.wParam == VK_RIGHT || message.wParam == VK_DOWN);
        return true;
    default:
        return false;
    }
}

void FocusNavigation::Deactivated(HWND form) {
    const HWND focus = ::GetFocus();
    if (focus && ::IsChild(form, focus)) lastFocus_ = focus;
}

void FocusNavigation::Activated(HWND form) {
    // The remembered window may have been destroyed, hidden or disabled meanwhile; then the chain
    // decides.
    if (lastFocus_ && ::IsWindow(lastFocus_) && ::IsWindowVisible(lastFocus_) && ::IsWindowEnabled(lastFocus_)) {
        ::SetFocus(lastFocus_);
        return;
    }
    const std::vector<Control*> chain = FocusChain();
    ::SetFocus(chain.empty() ? form : chain.front()->Handle());
}

}  // namespace winui
