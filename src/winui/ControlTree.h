// A form's controls: the objects made from the description rows at once,
// their windows made later in one go, and the lookup of a control by its
// row or name.
#pragma once

#include <windows.h>

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "Controls.h"
#include "FormHost.h"
#include "Scaling.h"

namespace winui {

class ControlTree {
public:
    // Raises base::DescriptionError for a row whose parent is unknown or of the
    // wrong kind: the description is wrong, nothing has been made.
    // The host shows what a container's window procedure throws.
    ControlTree(std::span<const ControlSpec> rows, const FormHost& host);

    // The control of a row, by its place in the description.
    Control& At(std::size_t row) const { return *controls_.at(row); }
    Control& Find(std::string_view name) const;
    // The control whose window this is, from the tree's own controls; nullptr
    // for any other window (a form's, another form's control, or a window a
    // control made for itself, such as the tab row's arrow buttons).
    Control* ControlOf(HWND window) const;
    TabbedNotebook* Notebook() const;
    // The controls placed on the form itself, in tab order.
    const std::vector<Control*>& TopLevel() const { return topLevel_; }

    struct Fonts {
        HFONT normal;
        HFONT bold;
        // The path fields': the design font in the system's default
        // character set, which the scaling measures (Scaling.h). The tab
        // row's height comes from it too.
        HFONT data;
    };
    // Makes every control's window inside `form`, in row order, each taking
    // its control's state. Returns the extent of the top-level controls.
    SIZE CreateWindows(HWND form, HINSTANCE instance, const Scaling& scale, Fonts fonts);
    // The windows are about to go: every control takes its state back.
    void DetachWindows();

private:
    std::vector<std::unique_ptr<Control>> controls_;
    std::vector<Control*> topLevel_;
};

}  // namespace winui
