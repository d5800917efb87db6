// The controls a form is made of, created from rows of a form description.
// A control does not own its HWND: child windows go with their form's window.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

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

class Control {
public:
    Control(const ControlSpec& row, Control* parent, HWND handle)
        : name_(row.name), kind_(row.kind), tabOrder_(row.tabOrder), parent_(parent), handle_(handle) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    HWND Handle() const { return handle_; }
    const std::string& Name() const { return name_; }
    ControlKind Kind() const { return kind_; }
    int TabOrder() const { return tabOrder_; }
    Control* Parent() const { return parent_; }
    const std::vector<Control*>& Children() const { return children_; }
    void AddChild(Control* child) { children_.push_back(child); }

    // Whether the control can take the focus by the keyboard at all.
    bool IsTabStop() const;
    bool CanFocus() const;

    std::string Text() const;
    void SetText(const std::string& text) const;
    bool Checked() const;
    void SetChecked(bool checked) const;
    RECT BoundsInParent() const;

    std::function<void()> OnClick;

private:
    std::string name_;
    ControlKind kind_;
    int tabOrder_;
    Control* parent_;
    HWND handle_;
    std::vector<Control*> children_;
};

// The tabbed notebook: a tab row with one page per tab; only the active
// page is visible.
class TabbedNotebook : public Control {
public:
    using Control::Control;

    void AddPage(Control* page, const char* caption);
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

private:
    std::vector<Control*> pages_;
};

// Registers the window class of pages and group boxes: plain containers that
// pass their children's notifications on to the form.
void RegisterContainerClass(HINSTANCE instance);
extern const char kContainerClass[];
// Makes a container draw itself as a group box: etched frame and caption.
void MarkAsGroupFrame(HWND container);

}  // namespace winui
