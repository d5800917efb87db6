#include "Form.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

#include "Application.h"
#include "Error.h"

namespace winui {

const char kFormClass[] = "KestrumForm";

namespace {

constexpr int kFirstControlId = 100;
constexpr int kScrollLine = 8;

DWORD StyleOf(BorderStyle border) {
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (border == BorderStyle::SizeableToolWindow) style |= WS_THICKFRAME;
    return style;
}

constexpr DWORD kFormExStyle = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;

SIZE LabelSize(HFONT font, const char* text) {
    WindowDC screen(nullptr);
    SelectedObject selected(screen.get(), font);
    RECT r{0, 0, 0, 0};
    ::DrawTextA(screen.get(), text, -1, &r, DT_CALCRECT | DT_EXPANDTABS);
    return {r.right - r.left, r.bottom - r.top};
}

bool IsKeyDown(int key) { return ::GetKeyState(key) < 0; }

}  // namespace

Form::Form(Application& app, const FormSpec& description, std::span<const ControlSpec> controls,
           std::span<const MenuItemSpec> menu)
    : app_(app),
      scale_(app.Scale()),
      border_(description.border),
      font_(CreateFormFont(scale_.FontHeight(), false)),
      boldFont_(CreateFormFont(scale_.FontHeight(), true)) {
    if (!menu.empty()) menu_ = std::make_unique<MainMenu>(menu);

    const DWORD style = StyleOf(description.border);
    RECT bounds{0, 0, scale_(description.width), scale_(description.height)};
    if (description.clientSize) ::AdjustWindowRectEx(&bounds, style, menu_ != nullptr, kFormExStyle);
    const HWND window = ::CreateWindowExA(kFormExStyle, kFormClass, description.caption, style, description.left, description.top,
                                          bounds.right - bounds.left, bounds.bottom - bounds.top, app.Handle(),
                                          menu_ ? menu_->Handle() : nullptr, app.Instance(), this);
    if (!window) {
        window_.release();  // the system has destroyed it already
        throw std::runtime_error("cannot create a window");
    }
    ::SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    CreateControls(controls);
    UpdateScrollBars();
}

Form::~Form() {
    if (window_ && menu_) ::SetMenu(window_.get(), nullptr);  // the menu is ours to destroy, not the window's
    window_.reset();
}

void Form::CreateControls(std::span<const ControlSpec> rows) {
    int id = kFirstControlId;
    for (const ControlSpec& row : rows) {
        Control* parent = row.parent ? &Find(row.parent) : nullptr;
        const HWND parentWindow = parent ? parent->Handle() : Handle();
        HFONT font = row.bold ? boldFont_.get() : font_.get();

        RECT r{scale_(row.left), scale_(row.top), 0, 0};
        r.right = r.left + scale_(row.width);
        r.bottom = r.top + scale_(row.height);
        const char* className = kContainerClass;
        DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
        DWORD exStyle = 0;
        switch (row.kind) {
        case ControlKind::Label: {
            className = "STATIC";
            style |= SS_LEFTNOWORDWRAP;
            const SIZE size = LabelSize(font, row.text);
            r.right = r.left + size.cx;
            r.bottom = r.top + size.cy;
            break;
        }
        case ControlKind::Button:
            className = "BUTTON";
            style |= BS_PUSHBUTTON | WS_TABSTOP;
            break;
        case ControlKind::CheckBox:
            className = "BUTTON";
            style |= BS_AUTOCHECKBOX | WS_TABSTOP;
            break;
        case ControlKind::Edit:
            className = "EDIT";
            style |= ES_AUTOHSCROLL | WS_TABSTOP;
            exStyle |= WS_EX_CLIENTEDGE;
            break;
        case ControlKind::GroupBox:
            style |= WS_CLIPCHILDREN;
            break;
        case ControlKind::Notebook:
            className = WC_TABCONTROLA;
            style |= WS_TABSTOP | WS_CLIPCHILDREN | TCS_SINGLELINE | TCS_FOCUSONBUTTONDOWN;
            break;
        case ControlKind::Page:
            if (!parent || parent->Kind() != ControlKind::Notebook) throw std::logic_error("a page needs a notebook");
            style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
            break;
        }

        const char* text = row.kind == ControlKind::Page ? "" : row.text ? row.text : "";
        const HWND handle =
            ::CreateWindowExA(exStyle, className, text, style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                              parentWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), app_.Instance(), nullptr);
        if (!handle) throw std::runtime_error(std::string("cannot create control ") + row.name);
        // A control placed later lies on top of those placed before it.
        ::SetWindowPos(handle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        ::SendMessageA(handle, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);

        std::unique_ptr<Control> control = row.kind == ControlKind::Notebook
                                               ? std::make_unique<TabbedNotebook>(row, parent, handle)
                                               : std::make_unique<Control>(row, parent, handle);
        if (row.kind == ControlKind::GroupBox) MarkAsGroupFrame(handle);
        if (row.kind == ControlKind::Edit) ::SendMessageA(handle, EM_SETLIMITTEXT, 0, 0);
        if (row.kind == ControlKind::Page) static_cast<TabbedNotebook*>(parent)->AddPage(control.get(), row.text);
        if (parent) parent->AddChild(control.get());
        controls_.push_back(std::move(control));
    }
    for (const auto& control : controls_) {
        if (control->Kind() != ControlKind::Notebook) continue;
        auto* notebook = static_cast<TabbedNotebook*>(control.get());
        notebook->LayoutPages();  // the page area is known once every tab is in
        notebook->SetPageIndex(0);
    }
    for (const auto& control : controls_) {
        if (control->Parent()) continue;
        const RECT r = control->BoundsInParent();
        content_.cx = std::max(content_.cx, r.right);
        content_.cy = std::max(content_.cy, r.bottom);
    }
}

Control& Form::Find(std::string_view name) const {
    for (const auto& control : controls_) {
        if (control->Name() == name) return *control;
    }
    throw std::logic_error("no control " + std::string(name));
}

TabbedNotebook* Form::Notebook() const {
    for (const auto& control : controls_) {
        if (control->Kind() == ControlKind::Notebook) return static_cast<TabbedNotebook*>(control.get());
    }
    return nullptr;
}

Control* Form::ControlOf(HWND handle) const {
    for (const auto& control : controls_) {
        if (control->Handle() == handle) return control.get();
    }
    return nullptr;
}

void Form::Show() { ::ShowWindow(Handle(), SW_SHOW); }

void Form::Hide() { ::ShowWindow(Handle(), SW_HIDE); }

void Form::ShowModal() { app_.ShowModal(*this); }

void Form::Close() {
    if (modal_ == Modal::Running) {
        modal_ = Modal::Ended;
    } else if (app_.MainForm() == this) {
        Hide();
        app_.Terminate();
    } else {
        Hide();
    }
}

void Form::Invoke(const std::function<void()>& handler) const {
    try {
        handler();
    } catch (const std::exception& error) {
        app_.ShowException(error);
    } catch (...) {
        app_.ShowException(Error("Unexpected error"));
    }
}

void Form::Destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    Invoke([this] { FormDestroy(); });
}

void Form::CollectFocusChain(const Control* parent, std::vector<Control*>& chain) const {
    std::vector<Control*> children;
    if (parent) {
        children = parent->Children();
    } else {
        for (const auto& control : controls_) {
            if (!control->Parent()) children.push_back(control.get());
        }
    }
    std::stable_sort(children.begin(), children.end(),
                     [](const Control* a, const Control* b) { return a->TabOrder() < b->TabOrder(); });
    for (Control* child : children) {
        if (child->Kind() == ControlKind::Page) continue;  // only the active page, through its notebook
        if (child->TabOrder() < 0) continue;
        if (child->CanFocus()) chain.push_back(child);
        if (child->Kind() == ControlKind::Notebook) {
            if (Control* page = static_cast<TabbedNotebook*>(child)->ActivePage()) CollectFocusChain(page, chain);
        } else if (child->Kind() == ControlKind::GroupBox) {
            CollectFocusChain(child, chain);
        }
    }
}

std::vector<Control*> Form::FocusChain() const {
    std::vector<Control*> chain;
    CollectFocusChain(nullptr, chain);
    return chain;
}

void Form::MoveFocus(bool forward) {
    const std::vector<Control*> chain = FocusChain();
    if (chain.empty()) return;
    const HWND focus = ::GetFocus();
    const auto current = std::find_if(chain.begin(), chain.end(), [&](Control* c) { return c->Handle() == focus; });
    const std::size_t n = chain.size();
    std::size_t next = forward ? 0 : n - 1;
    if (current != chain.end()) {
        const std::size_t at = static_cast<std::size_t>(current - chain.begin());
        next = forward ? (at + 1) % n : (at + n - 1) % n;
    }
    ::SetFocus(chain[next]->Handle());
    if (chain[next]->Kind() == ControlKind::Edit) ::SendMessageA(chain[next]->Handle(), EM_SETSEL, 0, -1);
}

void Form::OnActivate(bool active) {
    if (!active) {
        const HWND focus = ::GetFocus();
        if (focus && ::IsChild(Handle(), focus)) lastFocus_ = focus;
        return;
    }
    if (lastFocus_ && ::IsWindow(lastFocus_) && ::IsWindowVisible(lastFocus_) && ::IsWindowEnabled(lastFocus_)) {
        ::SetFocus(lastFocus_);
        return;
    }
    const std::vector<Control*> chain = FocusChain();
    ::SetFocus(chain.empty() ? Handle() : chain.front()->Handle());
}

bool Form::PreprocessKey(const MSG& message) {
    if (!::IsWindowEnabled(Handle())) return false;
    const ShortCut shortcut = ShortCutOfKey(message);
    if (menu_ && menu_->IsShortCut(shortcut, [this](const std::function<void()>& h) { Invoke(h); })) return true;
    if (message.message != WM_KEYDOWN) return false;

    const bool shift = IsKeyDown(VK_SHIFT), ctrl = IsKeyDown(VK_CONTROL), alt = (message.lParam & (1 << 29)) != 0;
    const Control* focused = ControlOf(::GetFocus());
    const bool onButton = focused && focused->Kind() == ControlKind::Button;
    const bool onCheckBox = focused && focused->Kind() == ControlKind::CheckBox;
    switch (message.wParam) {
    case VK_TAB:
        if (alt) return false;
        if (ctrl) {
            TabbedNotebook* notebook = Notebook();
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
        if (!(onButton || onCheckBox) || shift || ctrl || alt) return false;
        MoveFocus(message.wParam == VK_RIGHT || message.wParam == VK_DOWN);
        return true;
    default:
        return false;
    }
}

void Form::UpdateScrollBars() {
    if (border_ != BorderStyle::SizeableToolWindow || sizing_) return;
    sizing_ = true;
    // Showing one bar narrows the client area, which may call for the other.
    for (int pass = 0; pass < 2; ++pass) {
        RECT client;
        ::GetClientRect(Handle(), &client);
        const int sizes[2] = {client.right, client.bottom};
        const int extents[2] = {static_cast<int>(content_.cx), static_cast<int>(content_.cy)};
        for (int bar : {SB_HORZ, SB_VERT}) {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_RANGE | SIF_PAGE;
            info.nMin = 0;
            info.nMax = extents[bar] - 1;
            info.nPage = static_cast<UINT>(std::max(sizes[bar], 0));
            ::SetScrollInfo(Handle(), bar, &info, TRUE);
            ScrollTo(bar, bar == SB_HORZ ? scroll_.x : scroll_.y);
        }
    }
    sizing_ = false;
}

void Form::ScrollTo(int bar, int position) {
    RECT client;
    ::GetClientRect(Handle(), &client);
    const int size = bar == SB_HORZ ? client.right : client.bottom;
    const int extent = bar == SB_HORZ ? content_.cx : content_.cy;
    position = std::clamp(position, 0, std::max(0, extent - size));
    LONG& current = bar == SB_HORZ ? scroll_.x : scroll_.y;
    const int delta = current - position;
    if (delta != 0) {
        ::ScrollWindowEx(Handle(), bar == SB_HORZ ? delta : 0, bar == SB_VERT ? delta : 0, nullptr, nullptr, nullptr,
                         nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
        current = position;
    }
    ::SetScrollPos(Handle(), bar, position, TRUE);
}

void Form::OnScroll(int bar, int code) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ::GetScrollInfo(Handle(), bar, &info);
    int position = bar == SB_HORZ ? scroll_.x : scroll_.y;
    switch (code) {
    case SB_LINEUP: position -= kScrollLine; break;
    case SB_LINEDOWN: position += kScrollLine; break;
    case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    case SB_TOP: position = 0; break;
    case SB_BOTTOM: position = info.nMax; break;
    default: return;
    }
    ScrollTo(bar, position);
}

LRESULT CALLBACK Form::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        // From here on the form answers its own messages: the menu bar is
        // measured while the window is still being created.
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        auto* created = static_cast<Form*>(create->lpCreateParams);
        ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
        created->window_.reset(window);
    }
    auto* form = reinterpret_cast<Form*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!form || !form->window_) return ::DefWindowProcA(window, message, wParam, lParam);
    try {
        return form->HandleMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        form->app_.ShowException(error);
    } catch (...) {
        form->app_.ShowException(Error("Unexpected error"));
    }
    return 0;
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND window = Handle();
    const auto invoke = [this](const std::function<void()>& handler) { Invoke(handler); };
    switch (message) {
    case WM_COMMAND:
        if (lParam) {
            Control* control = ControlOf(reinterpret_cast<HWND>(lParam));
            if (control && HIWORD(wParam) == BN_CLICKED && control->OnClick) Invoke(control->OnClick);
        } else if (HIWORD(wParam) == 0 && menu_) {
            menu_->Command(LOWORD(wParam), invoke);
        }
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == static_cast<UINT>(TCN_SELCHANGE)) {
            if (auto* notebook = dynamic_cast<TabbedNotebook*>(ControlOf(header->hwndFrom))) notebook->SyncPages();
        }
        return 0;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN: {
        const auto dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_CLOSE:
        Close();
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam) app_.EndSession();
        return 0;
    case WM_ACTIVATE:
        OnActivate(LOWORD(wParam) != WA_INACTIVE);
        return 0;
    case WM_SETFOCUS:
        OnActivate(true);
        return 0;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (measure->CtlType != ODT_MENU || !menu_) break;
        menu_->Measure(window, *measure);
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (draw->CtlType != ODT_MENU || !menu_) break;
        menu_->Draw(*draw);
        return TRUE;
    }
    case WM_MENUCHAR:
        if (!menu_) break;
        return menu_->MenuChar(static_cast<char>(LOWORD(wParam)), reinterpret_cast<HMENU>(lParam));
    case WM_SIZE:
        UpdateScrollBars();
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (lParam) break;  // a scroll bar control's, not the window's
        OnScroll(message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
        return 0;
    }
    return ::DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace winui
