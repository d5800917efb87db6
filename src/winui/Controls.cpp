#include "Controls.h"

#include <commctrl.h>

#include <algorithm>

#include "FormText.h"
#include "WindowHandles.h"
#include "WindowProcedure.h"

namespace winui {

const wchar_t kContainerClass[] = L"KestrumContainer";

void RegisterContainerClass(HINSTANCE instance) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProcedure<Container>;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // A class brush given as a system colour is the colour's index plus one, so that index 0 is
    // not taken for no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kContainerClass;
    RegisterWindowClass(wc);
}

// Scans from the back and stops at the first control whose order is not greater, so equals keep
// their insertion order: a new 2 in 0, 2, 5 lands just before the 5.
void InsertInTabOrder(std::vector<Control*>& list, Control* control) {
    auto at = list.end();
    while (at != list.begin() && (*(at - 1))->TabOrder() > control->TabOrder()) --at;
    list.insert(at, control);
}

// The row is copied, but its strings are not: a notebook reads its pages' row text again in
// Attach, so the description's strings must outlive the control.
Control::Control(const ControlSpec& row, Control* parent)
    : name_(row.name), kind_(row.kind), row_(row), parent_(parent), text_(row.text ? row.text : "") {}

namespace {

Wide WindowTextW(HWND window) {
    Wide text(static_cast<std::size_t>(::GetWindowTextLengthW(window)));
    // The reported length can exceed the real one, so the text is cut to the count actually
    // copied.
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()) + 1)));
    return text;
}

}  // namespace

void Control::Attach(HWND handle) {
    handle_ = handle;
    if (kind_ == ControlKind::CheckBox && checked_) ::SendMessageA(handle, BM_SETCHECK, BST_CHECKED, 0);
    if (kind_ == ControlKind::Edit) {
        ::SendMessageA(handle, EM_SETLIMITTEXT, 0, 0);
        given_ = WindowTextW(handle);
    }
}

// The handle is cleared last, since Text and Checked read the window only while it is set.
void Control::Detach() {
    if (!handle_) return;
    text_ = Text();
    checked_ = Checked();
    handle_ = nullptr;
}

bool Control::IsTabStop() const {
    switch (kind_) {
    case ControlKind::Button:
    case ControlKind::CheckBox:
    case ControlKind::Edit:
    case ControlKind::Notebook:
        return row_.tabOrder >= 0;
    default:
        return false;
    }
}

// IsWindowVisible also looks at the ancestors, so a control on a hidden page is refused.
bool Control::CanFocus() const {
    return IsTabStop() && handle_ && ::IsWindowVisible(handle_) && ::IsWindowEnabled(handle_);
}

std::string Control::Text() const {
    if (!handle_ || kind_ != ControlKind::Edit) return text_;
    // A field that still shows what it was given gives those very bytes
    // back. Its characters need not spell them again: in a double-byte code
    // page a lead byte takes the next byte with it whatever that is, a lead
    // byte at the end is dropped, undefined pairs all become one character.
    // Nor need the field have read them as MultiByteToWideChar does (Wine's
    // window creation drops a last lead byte that the function keeps).
    if (WindowTextW(handle_) == given_) return text_;
    std::string text(static_cast<std::size_t>(::GetWindowTextLengthA(handle_)) + 1, '\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextA(handle_, text.data(), static_cast<int>(text.size()))));
    return text;
}

void Control::SetText(const std::string& text) {
    text_ = text;
    if (!handle_) return;
    if (kind_ == ControlKind::Edit) {
        ::SetWindowTextA(handle_, text.c_str());
        given_ = WindowTextW(handle_);
    } else {
        ::SetWindowTextW(handle_, FormText(text).c_str());
    }
}

bool Control::Checked() const {
    if (!handle_) return checked_;
    return ::SendMessageA(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Control::SetChecked(bool checked) {
    if (handle_) {
        ::SendMessageA(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    } else {
        checked_ = checked;
    }
}

// The window's screen rectangle is mapped as two points into the parent's client coordinates.
// Without a window the result is all zeros.
RECT Control::BoundsInParent() const {
    RECT bounds{};
    if (!handle_) return bounds;
    ::GetWindowRect(handle_, &bounds);
    ::MapWindowPoints(nullptr, ::GetParent(handle_), reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
}

// The pointer leads to the control's own OnClick, so it must not be kept beyond the control's
// life.
const std::function<void()>* Control::HandlerOf(WORD notification) const {
    if (notification == BN_CLICKED && OnClick) return &OnClick;
    return nullptr;
}

LRESULT Container::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
        // Sent straight to the root, past any containers between. The result is returned because
        // the colour messages answer with a brush.
        return ::SendMessageW(::GetAncestor(window_, GA_ROOT), message, wParam, lParam);
    case WM_SETFONT:
        // The font is only borrowed; it must outlive its use in painting.
        font_ = reinterpret_cast<HFONT>(wParam);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_PAINT:
        if (Kind() == ControlKind::GroupBox) {
            PaintGroupFrame();
            return 0;
        }
        break;
    }
    return ::DefWindowProcW(window_, message, wParam, lParam);
}

void Container::PaintGroupFrame() const {
    const HWND window = window_;
    // The font is put back before the paint gives the device context up.
    const PaintScope paint(window);
    const HDC dc = paint.dc();
    RECT client;
    ::GetClientRect(window, &client);
    SelectedObject selected(dc, font_);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(dc, &metrics);

    RECT frame = client;
    // Puts the top line halfway up the caption: a text height of 16 gives 7.
    frame.top = metrics.tmHeight / 2 - 1;
    ::DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);

    wchar_t caption[256];
    const int length = ::GetWindowTextW(window, caption, static_cast<int>(std::size(caption)));
    if (length > 0) {
        // The indent is scaled like every other length of the form; the gap
        // that parts the caption from the frame line grows with the font.
        const int indent = captionIndent_;
        const int gap = std::max(2, static_cast<int>(metrics.tmHeight) / 6);
        RECT text{indent, 0, client.right - indent, metrics.tmHeight};
        ::DrawTextW(dc, caption, length, &text, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
        // Wipes the frame line behind the caption, a gap wider on each side; a text height of 30
        // makes the gap 5.
        RECT cleared{text.left - gap, text.top, text.right + gap, text.bottom};
        ::FillRect(dc, &cleared, ::GetSysColorBrush(COLOR_BTNFACE));
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkMode(dc, TRANSPARENT);
        ::DrawTextW(dc, caption, length, &text, DT_SINGLELINE | DT_LEFT);
    }
}

void TabbedNotebook::Attach(HWND handle) {
    Control::Attach(handle);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        Wide caption = FormText(pages_[i]->Row().text ? pages_[i]->Row().text : "");
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = caption.data();
        ::SendMessageW(handle, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    // The pages are shown once they are made too (SetPageIndex).
    ::SendMessageA(handle, TCM_SETCURSEL, pageIndex_, 0);
}

void TabbedNotebook::Detach() {
    // Read before the base class clears the handle, after which PageIndex would return the old
    // stored value.
    if (Handle()) pageIndex_ = PageIndex();
    Control::Detach();
}

int TabbedNotebook::PageIndex() const {
    if (!Handle()) return pageIndex_;
    return static_cast<int>(::SendMessageA(Handle(), TCM_GETCURSEL, 0, 0));
}

void TabbedNotebook::SetPageIndex(int index) {
    if (!Handle()) {
        pageIndex_ = index;
        return;
    }
    ::SendMessageA(Handle(), TCM_SETCURSEL, index, 0);
    // TCM_SETCURSEL sends no TCN_SELCHANGE, so Notify will not do this.
    SyncPages();
}

void TabbedNotebook::SelectNextPage(bool forward) {
    const int count = static_cast<int>(pages_.size());
    if (count == 0) return;
    // Adding count - 1 steps back without going negative: with three pages, page 0 goes to (0 + 2)
    // % 3 = 2.
    SetPageIndex((PageIndex() + (forward ? 1 : count - 1)) % count);
}

Control* TabbedNotebook::ActivePage() const {
    // The tab control answers -1 when no tab is selected, hence the lower bound.
    const int index = PageIndex();
    return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[index] : nullptr;
}

void TabbedNotebook::SyncPages() {
    if (!Handle()) return;
    Control* active = ActivePage();
    // Keyboard focus must never stay on a page that is about to be hidden.
    const HWND focus = ::GetFocus();
    for (Control* page : pages_) {
        if (page != active && focus && ::IsChild(page->Handle(), focus)) ::SetFocus(Handle());
    }
    // The new page is shown before the others are hidden, so the page area is not left empty in
    // between.
    if (active) ::ShowWindow(active->Handle(), SW_SHOW);
    for (Control* page : pages_) {
        if (page != active) ::ShowWindow(page->Handle(), SW_HIDE);
    }
}

void TabbedNotebook::Notify(const NMHDR& header) {
    if (header.code == static_cast<UINT>(TCN_SELCHANGE)) SyncPages();
}

// TCM_ADJUSTRECT takes the tab row off the client area, so the tabs must be inserted first.
RECT TabbedNotebook::PageArea() const {
    RECT area{};
    if (!Handle()) return area;
    ::GetClientRect(Handle(), &area);
    ::SendMessageA(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    return area;
}

void TabbedNotebook::TakeRowHeightFrom(HFONT measure) const {
    if (!Handle() || pages_.empty()) return;
    const auto shown = static_cast<WPARAM>(::SendMessageW(Handle(), WM_GETFONT, 0, 0));
    ::SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(measure), FALSE);
    RECT tab{};
    ::SendMessageW(Handle(), TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&tab));
    ::SendMessageW(Handle(), WM_SETFONT, shown, FALSE);
    // A set height holds through later changes of font; the widths stay the
    // texts' own.
    ::SendMessageW(Handle(), TCM_SETITEMSIZE, 0, MAKELPARAM(0, tab.bottom - tab.top));
}

// Pages are child windows of the notebook, so the area's client coordinates can be used unchanged.
void TabbedNotebook::LayoutPages() const {
    const RECT area = PageArea();
    for (const Control* page : pages_) {
        ::SetWindowPos(page->Handle(), nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace winui
