#include "Controls.h"

#include <commctrl.h>

#include <algorithm>

#include "Handles.h"

namespace winui {

const char kContainerClass[] = "KestrumContainer";

namespace {

constexpr int kFontSlot = 0;        // window extra bytes: the font to draw with
constexpr int kGroupFrameSlot = 1;  //                     non-zero for a group box

void PaintGroupFrame(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(window, &paint);
    RECT client;
    ::GetClientRect(window, &client);
    const auto font = reinterpret_cast<HFONT>(::GetWindowLongPtrA(window, kFontSlot * sizeof(LONG_PTR)));
    SelectedObject selected(dc, font);
    TEXTMETRICA metrics{};
    ::GetTextMetricsA(dc, &metrics);

    RECT frame = client;
    frame.top = metrics.tmHeight / 2 - 1;
    ::DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);

    char caption[256];
    const int length = ::GetWindowTextA(window, caption, sizeof caption);
    if (length > 0) {
        // The caption's indent and the gap that parts it from the frame line
        // grow with the font, like every other length of the form.
        const int indent = ::MulDiv(8, metrics.tmHeight, 13);
        const int gap = std::max(2, static_cast<int>(metrics.tmHeight) / 6);
        RECT text{indent, 0, client.right - indent, metrics.tmHeight};
        ::DrawTextA(dc, caption, length, &text, DT_SINGLELINE | DT_LEFT | DT_CALCRECT);
        RECT cleared{text.left - gap, text.top, text.right + gap, text.bottom};
        ::FillRect(dc, &cleared, ::GetSysColorBrush(COLOR_BTNFACE));
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkMode(dc, TRANSPARENT);
        ::DrawTextA(dc, caption, length, &text, DT_SINGLELINE | DT_LEFT);
    }
    ::EndPaint(window, &paint);
}

LRESULT CALLBACK ContainerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
        return ::SendMessageA(::GetAncestor(window, GA_ROOT), message, wParam, lParam);
    case WM_SETFONT:
        ::SetWindowLongPtrA(window, kFontSlot * sizeof(LONG_PTR), static_cast<LONG_PTR>(wParam));
        return 0;
    case WM_GETFONT:
        return ::GetWindowLongPtrA(window, kFontSlot * sizeof(LONG_PTR));
    case WM_PAINT:
        if (::GetWindowLongPtrA(window, kGroupFrameSlot * sizeof(LONG_PTR))) {
            PaintGroupFrame(window);
            return 0;
        }
        break;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

void RegisterContainerClass(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ContainerProc;
    wc.cbWndExtra = 2 * sizeof(LONG_PTR);
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kContainerClass;
    ::RegisterClassExA(&wc);
}

void MarkAsGroupFrame(HWND window) { ::SetWindowLongPtrA(window, kGroupFrameSlot * sizeof(LONG_PTR), 1); }

bool Control::IsTabStop() const {
    switch (kind_) {
    case ControlKind::Button:
    case ControlKind::CheckBox:
    case ControlKind::Edit:
    case ControlKind::Notebook:
        return tabOrder_ >= 0;
    default:
        return false;
    }
}

bool Control::CanFocus() const { return IsTabStop() && ::IsWindowVisible(handle_) && ::IsWindowEnabled(handle_); }

std::string Control::Text() const {
    std::string text(static_cast<std::size_t>(::GetWindowTextLengthA(handle_)) + 1, '\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextA(handle_, text.data(), static_cast<int>(text.size()))));
    return text;
}

void Control::SetText(const std::string& text) const { ::SetWindowTextA(handle_, text.c_str()); }

bool Control::Checked() const { return ::SendMessageA(handle_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void Control::SetChecked(bool checked) const {
    ::SendMessageA(handle_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

RECT Control::BoundsInParent() const {
    RECT bounds;
    ::GetWindowRect(handle_, &bounds);
    ::MapWindowPoints(nullptr, ::GetParent(handle_), reinterpret_cast<POINT*>(&bounds), 2);
    return bounds;
}

void TabbedNotebook::AddPage(Control* page, const char* caption) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(caption);
    ::SendMessageA(Handle(), TCM_INSERTITEMA, pages_.size(), reinterpret_cast<LPARAM>(&item));
    pages_.push_back(page);
}

int TabbedNotebook::PageIndex() const { return static_cast<int>(::SendMessageA(Handle(), TCM_GETCURSEL, 0, 0)); }

void TabbedNotebook::SetPageIndex(int index) {
    ::SendMessageA(Handle(), TCM_SETCURSEL, index, 0);
    SyncPages();
}

void TabbedNotebook::SelectNextPage(bool forward) {
    const int count = static_cast<int>(pages_.size());
    if (count == 0) return;
    SetPageIndex((PageIndex() + (forward ? 1 : count - 1)) % count);
}

Control* TabbedNotebook::ActivePage() const {
    const int index = PageIndex();
    return index >= 0 && index < static_cast<int>(pages_.size()) ? pages_[index] : nullptr;
}

void TabbedNotebook::SyncPages() {
    Control* active = ActivePage();
    // Keyboard focus must never stay on a page that is about to be hidden.
    const HWND focus = ::GetFocus();
    for (Control* page : pages_) {
        if (page != active && focus && ::IsChild(page->Handle(), focus)) ::SetFocus(Handle());
    }
    if (active) ::ShowWindow(active->Handle(), SW_SHOW);
    for (Control* page : pages_) {
        if (page != active) ::ShowWindow(page->Handle(), SW_HIDE);
    }
}

RECT TabbedNotebook::PageArea() const {
    RECT area;
    ::GetClientRect(Handle(), &area);
    ::SendMessageA(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    return area;
}

void TabbedNotebook::LayoutPages() const {
    const RECT area = PageArea();
    for (const Control* page : pages_) {
        ::SetWindowPos(page->Handle(), nullptr, area.left, area.top, area.right - area.left, area.bottom - area.top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

}  // namespace winui
