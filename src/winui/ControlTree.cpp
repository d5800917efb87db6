#include "ControlTree.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <utility>

#include "../base/Error.h"
#include "FormText.h"
#include "WindowHandles.h"

namespace winui {

namespace {

// Ids count up from here in row order: row 0 gets 100, row 5 gets 105.
constexpr int kFirstControlId = 100;

// DT_CALCRECT makes DrawTextW grow the rectangle to the text without drawing. The font must be the
// one the label will use, or its window comes out the wrong size.
SIZE LabelSize(HFONT font, const Wide& text) {
    WindowDC screen(nullptr);
    SelectedObject selected(screen.get(), font);
    RECT r{0, 0, 0, 0};
    ::DrawTextW(screen.get(), text.c_str(), -1, &r, DT_CALCRECT | DT_EXPANDTABS);
    return {r.right - r.left, r.bottom - r.top};
}

struct WindowKind {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

// A page is the one kind made without WS_VISIBLE: it stays hidden until its notebook shows it.
// WS_CLIPCHILDREN keeps a parent's own painting off the controls inside it.
WindowKind WindowKindOf(ControlKind kind) {
    constexpr DWORD child = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    switch (kind) {
    case ControlKind::Label: return {L"STATIC", child | SS_LEFTNOWORDWRAP, 0};
    case ControlKind::Button: return {L"BUTTON", child | BS_PUSHBUTTON | WS_TABSTOP, 0};
    case ControlKind::CheckBox: return {L"BUTTON", child | BS_AUTOCHECKBOX | WS_TABSTOP, 0};
    case ControlKind::Edit: return {L"EDIT", child | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case ControlKind::GroupBox: return {kContainerClass, child | WS_CLIPCHILDREN, 0};
    case ControlKind::Notebook:
        return {WC_TABCONTROLW, child | WS_TABSTOP | WS_CLIPCHILDREN | TCS_SINGLELINE | TCS_FOCUSONBUTTONDOWN, 0};
    case ControlKind::Page: return {kContainerClass, WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0};
    }
    return {kContainerClass, child, 0};
}

[[noreturn]] void DescriptionError(const char* what, std::string_view name) {
    std::string message(what);
    message.append(name);
    throw base::DescriptionError(std::move(message));
}

bool IsContainer(ControlKind kind) { return kind == ControlKind::GroupBox || kind == ControlKind::Page; }

}  // namespace

ControlTree::ControlTree(std::span<const ControlSpec> rows, const FormHost& host) {
    for (const ControlSpec& row : rows) {
        Control* parent = row.parent ? &Find(row.parent) : nullptr;
        // A page needs a notebook as its parent; any other control needs the form, a group box or
        // a page. A button placed directly in a notebook is refused.
        const bool fits = row.kind == ControlKind::Page ? parent && parent->Kind() == ControlKind::Notebook
                                                        : !parent || IsContainer(parent->Kind());
        if (!fits) DescriptionError("no place for control ", row.name);
        std::unique_ptr<Control> control;
        if (row.kind == ControlKind::Notebook) {
            control = std::make_unique<TabbedNotebook>(row, parent);
        } else if (IsContainer(row.kind)) {
            control = std::make_unique<Container>(row, parent, host);
        } else {
            control = std::make_unique<Control>(row, parent);
        }
        // The check above proved the parent a notebook, so the cast holds. Pages are added in row
        // order, which fixes their tab index, while AddChild sorts the same objects by tab order.
        if (row.kind == ControlKind::Page) static_cast<TabbedNotebook*>(parent)->AddPage(control.get());
        if (parent) {
            parent->AddChild(control.get());
        } else {
            InsertInTabOrder(topLevel_, control.get());
        }
        // Moving the unique_ptr leaves the object where it is, so the raw pointers stored above
        // stay valid.
        controls_.push_back(std::move(control));
    }
}

// The first match wins if a name occurs twice. During construction only the earlier rows can be
// found.
Control& ControlTree::Find(std::string_view name) const {
    for (const auto& control : controls_) {
        if (control->Name() == name) return *control;
    }
    DescriptionError("no control ", name);
}

// Null is turned away first because a control without a window has a null handle and would match.
Control* ControlTree::ControlOf(HWND window) const {
    if (!window) return nullptr;
    for (const auto& control : controls_) {
        if (control->Handle() == window) return control.get();
    }
    return nullptr;
}

TabbedNotebook* ControlTree::Notebook() const {
    for (const auto& control : controls_) {
        if (control->Kind() == ControlKind::Notebook) return static_cast<TabbedNotebook*>(control.get());
    }
    return nullptr;
}

SIZE ControlTree::CreateWindows(HWND form, HINSTANCE instance, const Scaling& scale, Fonts fonts) {
    int id = kFirstControlId;
    for (const auto& control : controls_) {
        const ControlSpec& row = control->Row();
        const HWND parentWindow = control->Parent() ? control->Parent()->Handle() : form;
        const HFONT font = row.kind == ControlKind::Edit ? fonts.data : row.bold ? fonts.bold : fonts.normal;

        RECT r{scale(row.left), scale(row.top), 0, 0};
        // A page's caption is its tab's.
        const std::string text = row.kind == ControlKind::Page ? std::string() : control->Text();
        const Wide caption = row.kind == ControlKind::Edit ? Wide(0) : FormText(text);
        if (row.kind == ControlKind::Label) {
            const SIZE size = LabelSize(font, caption);
            r.right = r.left + size.cx;
            r.bottom = r.top + size.cy;
        } else {
            r.right = r.left + scale(row.width);
            r.bottom = r.top + scale(row.height);
        }
        const WindowKind kind = WindowKindOf(row.kind);
        // A container's window answers its own messages from the start, so it
        // is handed its object; the tree finds every control from its window
        // by itself (ControlOf). A path field is the one window of ANSI
        // text: it holds the user's path in the system's code page, and
        // shows and takes what that code page can spell.
        void* object = IsContainer(row.kind) ? static_cast<Container*>(control.get()) : nullptr;
        const auto menuId = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++));
        const HWND handle =
            row.kind == ControlKind::Edit
                ? ::CreateWindowExA(kind.exStyle, "EDIT", text.c_str(), kind.style, r.left, r.top, r.right - r.left,
                                    r.bottom - r.top, parentWindow, menuId, instance, nullptr)
                : ::CreateWindowExW(kind.exStyle, kind.className, caption.c_str(), kind.style, r.left, r.top,
                                    r.right - r.left, r.bottom - r.top, parentWindow, menuId, instance, object);
        if (!handle) throw base::Error("cannot create a control");
        // A control placed later lies on top of those placed before it.
        ::SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ::SendMessageA(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        if (row.kind == ControlKind::GroupBox) static_cast<Container*>(control.get())->SetCaptionIndent(scale(kGroupCaptionIndent));
        control->Attach(handle);
        // Away from code page 1251 the tabs' font may be another face, with a
        // taller row that would leave the pages less room than the layout gives.
        if (row.kind == ControlKind::Notebook && font != fonts.data)
            static_cast<TabbedNotebook*>(control.get())->TakeRowHeightFrom(fonts.data);
    }
    for (const auto& control : controls_) {
        if (control->Kind() != ControlKind::Notebook) continue;
        auto* notebook = static_cast<TabbedNotebook*>(control.get());
        notebook->LayoutPages();  // the page area is known once every tab is in
        notebook->SetPageIndex(notebook->PageIndex());
    }
    SIZE extent{};
    for (const Control* control : TopLevel()) {
        const RECT r = control->BoundsInParent();
        extent.cx = std::max(extent.cx, r.right);
        extent.cy = std::max(extent.cy, r.bottom);
    }
    return extent;
}

void ControlTree::DetachWindows() {
    for (const auto& control : controls_) control->Detach();
}

}  // namespace winui
