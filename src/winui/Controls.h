// The controls a form is made of, created from rows of a form description.
// A control object exists from the form's construction; its window only once
// the form makes its windows. Until then the object keeps what the window
// would show (text, check state, page), and hands it to the window when one
// is made; reading a control gives its current state either way. A control
// does not own its window: child windows go with their form's window.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "FormHost.h"
#include "FormText.h"

namespace winui {

enum class ControlKind { Label, Button, CheckBox, Edit, GroupBox, Notebook, Page };

// One row of a form description. Positions and sizes are pixels at 96 dpi,
// relative to the parent; a label takes the size of its text instead, and a
// page fills its notebook's page area. Pages are listed in tab order.
struct ControlSpec {
    ControlKind kind;
    const char* name;
    const char* parent;  // a group box's or page's name; nullptr for the form
    int left, top, width, height;
    const char* text;    // caption, page caption or initial text
    int tabOrder = -1;   // among the parent's children; -1 for none
    bool bold = false;
};

// For the static_asserts beside a description table: the row at an index
// is the one its constant names.
constexpr bool RowIsNamed(const ControlSpec& row, std::string_view name) { return row.name == name; }

class Control;
// Inserts a control after every control of `list` whose tab order is not
// greater than its own.
void InsertInTabOrder(std::vector<Control*>& list, Control* control);

class Control {
public:
    Control(const ControlSpec& row, Control* parent);
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    // The control's window, or nullptr while its form has made none.
    HWND Handle() const { return handle_; }

    const std::string& Name() const { return name_; }
    ControlKind Kind() const { return kind_; }
    const ControlSpec& Row() const { return row_; }
    int TabOrder() const { return row_.tabOrder; }
    Control* Parent() const { return parent_; }
    // In tab order; children of the same tab order in row order.
    const std::vector<Control*>& Children() const { return children_; }
    void AddChild(Control* child) { InsertInTabOrder(children_, child); }

    // Whether the control takes the focus by the keyboard at all, and now.
    bool IsTabStop() const;
    bool CanFocus() const;

    // A path field's text is the user's, in the system's ANSI code page;
    // every other control's is a fixed text in the descriptions' (FormText.h).
    std::string Text() const;
    void SetText(const std::string& text);
    bool Checked() const;
    void SetChecked(bool checked);
    RECT BoundsInParent() const;

    std::function<void()> OnClick;

    // The handler a WM_COMMAND notification of this control runs, if any.
    const std::function<void()>* HandlerOf(WORD notification) const;
    // A WM_NOTIFY of this control.
    virtual void Notify(const NMHDR&) {}

    // From the control tree: the window is made and takes the state; the
    // window is about to go and gives the state back.
    virtual void Attach(HWND handle);
    virtual void Detach();

private:
    std::string name_;
    ControlKind kind_;
    ControlSpec row_;
    Control* parent_;
    HWND handle_ = nullptr;
    std::vector<Control*> children_;
    std::string text_;
    // A path field's text as its window showed it once given text_: while
    // the window still shows that, text_ is what the field holds, byte for
    // byte, whatever the code page makes of those bytes.
    Wide given_{0};
    bool checked_ = false;
};

// A group box's caption stands this far in from its left edge, at 96 dpi.
inline constexpr int kGroupCaptionIndent = 8;

// A page or a group box: a plain container that passes its children's
// notifications on to the form; a group box draws an etched frame and its
// caption.
class Container : public Control {
public:
    // The host shows what the container's window procedure throws.
    Container(const ControlSpec& row, Control* parent, const FormHost& host) : Control(row, parent), host_(host) {}

    void WindowCreated(HWND window) noexcept { window_ = window; }
    void WindowGone() noexcept { window_ = nullptr; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    const FormHost& Host() const { return host_; }
    // A group box's caption indent in pixels, already scaled.
    void SetCaptionIndent(int pixels) { captionIndent_ = pixels; }

private:
    void PaintGroupFrame() const;
    const FormHost& host_;
    HWND window_ = nullptr;  // from its first message on, before the tree attaches it
    HFONT font_ = nullptr;
    int captionIndent_ = kGroupCaptionIndent;
};

// The tabbed notebook: a tab row with one page per tab; only the active
// page is visible.
class TabbedNotebook : public Control {
public:
    using Control::Control;

    // The page's row text is its tab's caption.
    void AddPage(Control* page) { pages_.push_back(page); }
    const std::vector<Control*>& Pages() const { return pages_; }
    int PageIndex() const;
    void SetPageIndex(int index);
    void SelectNextPage(bool forward);
    Control* ActivePage() const;
    // Shows the page of the selected tab and hides the others.
    void SyncPages();
    // The page area in the tab control's client coordinates.
    RECT PageArea() const;
    // Places every page on the page area.
    void LayoutPages() const;
    // The tab row as high as `measure` makes it, whatever font the tabs are
    // drawn in: the pages keep the room the layout gives them.
    void TakeRowHeightFrom(HFONT measure) const;

    void Notify(const NMHDR& header) override;
    void Attach(HWND handle) override;
    void Detach() override;

private:
    std::vector<Control*> pages_;
    int pageIndex_ = 0;
};

// The window class of pages and group boxes.
extern const wchar_t kContainerClass[];
void RegisterContainerClass(HINSTANCE instance);

}  // namespace winui
