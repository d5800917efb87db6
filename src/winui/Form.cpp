#include "Form.h"

#include <commctrl.h>

#include "../base/Error.h"
#include "ErrorBoundary.h"
#include "FormText.h"
#include "WindowProcedure.h"

namespace winui {

namespace {

const wchar_t kFormClass[] = L"KestrumForm";

DWORD StyleOf(BorderStyle border) {
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
    if (border == BorderStyle::SizeableToolWindow) style |= WS_THICKFRAME;
    return style;
}

constexpr DWORD kFormExStyle = WS_EX_TOOLWINDOW | WS_EX_WINDOWEDGE;

}  // namespace

void RegisterFormClasses(HINSTANCE instance, HICON icon, HICON smallIcon) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = WindowProcedure<Form>;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hIconSm = smallIcon;
    wc.hCursor = ::LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // A class background given as a system colour needs the 1 added, so that colour 0 is not taken
    // for a null brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = kFormClass;
    RegisterWindowClass(wc);
    RegisterContainerClass(instance);
}

// An empty menu leaves menu_ null, which the other methods take as no menu bar. focus_ keeps a
// reference to controls_, so it must not outlive it.
Form::Form(FormHost& host, const FormSpec& description, std::span<const ControlSpec> controls,
           std::span<const MenuItemSpec> menu)
    : host_(host),
      description_(description),
      scale_(host.Scale()),
      menu_(menu.empty() ? nullptr : std::make_unique<MainMenu>(menu)),
      controls_(controls, host),
      focus_(controls_),
      scroll_(description.border == BorderStyle::SizeableToolWindow) {}

// Only a form the application does not hold is destroyed (one whose derived
// constructor failed, say): it loses its windows here, when only this part
// of it is left.
Form::~Form() { DestroyWindows(); }

HWND Form::Handle() {
    if (!window_) CreateHandle();
    return window_;
}

void Form::CreateHandle() {
    const BYTE charset = FormTextCharset();
    // The fonts outlive the window: a window made again after DestroyWindows reuses them.
    if (!font_) font_ = CreateFormFont(scale_.FontHeight(), false, charset);
    if (!boldFont_) boldFont_ = CreateFormFont(scale_.FontHeight(), true, charset);
    // A path field shows the system's own characters in the system's font.
    if (!dataFont_ && charset != DEFAULT_CHARSET) dataFont_ = CreateFormFont(scale_.FontHeight(), false, DEFAULT_CHARSET);
    if (!font_ || !boldFont_ || (charset != DEFAULT_CHARSET && !dataFont_)) throw base::Error("cannot create the form's font");

    const DWORD style = StyleOf(description_.border);
    RECT bounds{0, 0, scale_(description_.width), scale_(description_.height)};
    // The rectangle grows outwards, so its left and top turn negative: with a 3 pixel frame, a
    // client width of 300 becomes -3 to 303, and right minus left passes 306 to the creation call.
    if (description_.size == SizeOf::ClientArea) ::AdjustWindowRectEx(&bounds, style, menu_ != nullptr, kFormExStyle);
    // From WM_NCCREATE on the form answers its own messages: the menu bar is
    // measured while the window is still being created.
    const HWND window = ::CreateWindowExW(kFormExStyle, kFormClass, FormText(description_.caption).c_str(), style, description_.left,
                                          description_.top, bounds.right - bounds.left, bounds.bottom - bounds.top,
                                          host_.Handle(), menu_ ? menu_->Handle() : nullptr, host_.Instance(), this);
    if (!window) throw base::Error("cannot create a window");
    // window_ is already set here. If a control cannot be made, the half-built window must go, or
    // the next Handle would return it as complete.
    try {
        ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
        const HFONT data = dataFont_ ? dataFont_.get() : font_.get();
        scroll_.SetContent(controls_.CreateWindows(window, host_.Instance(), scale_, {font_.get(), boldFont_.get(), data}));
        scroll_.Update(window);
    } catch (...) {
        DestroyWindows();
        throw;
    }
}

void Form::DestroyWindows() {
    if (window_) ::DestroyWindow(window_);  // WM_DESTROY gives the menu and the controls' state back
}

void Form::Show() { ::ShowWindow(Handle(), SW_SHOW); }

void Form::Hide() {
    if (window_) ::ShowWindow(window_, SW_HIDE);
}

void Form::ShowModal() {
    // A call while the loop is already running returns at once; it does not wait for the form to
    // close.
    if (IsModal()) return;
    const HWND window = Handle();
    ModalLoop loop(window);
    modal_ = &loop;
    // modal_ points at the local loop, so it must be cleared even when an exception leaves this
    // method.
    struct Forget {
        ModalLoop*& modal;
        ~Forget() { modal = nullptr; }
    } forget{modal_};
    Show();
    ::SetForegroundWindow(window);
    loop.Run(host_);
    loop.GiveInputBack();
    Hide();
    // Cleared before the previous window is activated, so that IsModal is already false for
    // whatever runs in answer to that.
    modal_ = nullptr;
    loop.ReactivatePrevious();
}

void Form::Close() {
    if (IsModal()) {
        // Only ends the loop: ShowModal hides the form once Run returns, and the host gets no
        // FormClosed for it.
        modal_->End();
        return;
    }
    Hide();
    host_.FormClosed(*this);
}

void Form::Invoke(const std::function<void()>& handler) const { Guarded(host_, handler); }

void Form::RunDestroyHandler() {
    if (destroyHandlerRun_) return;
    // Set before the handler runs, so one that throws or comes back here is not run a second time.
    destroyHandlerRun_ = true;
    Invoke([this] { FormDestroy(); });
}

void Form::ClickMenuItem(const MenuItem& item) const {
    // Invoking an empty function would throw and put up an error box, so an item without a handler
    // is passed over.
    if (item.OnClick) Invoke(item.OnClick);
}

bool Form::PreprocessKey(const MSG& message) {
    // A disabled window, as behind a modal form, must not react to its shortcuts.
    if (!window_ || !::IsWindowEnabled(window_)) return false;
    if (menu_) {
        // Shortcuts come before the dialog keys. A match whose item or parent is disabled has no
        // clicks, yet the key is still used up.
        if (const auto match = menu_->ItemsClickedBy(ShortCutOfKey(message))) {
            for (const MenuItem* item : match->clicks) ClickMenuItem(*item);
            return true;
        }
    }
    return focus_.DialogKey(message);
}

LRESULT Form::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND window = window_;
    switch (message) {
    case WM_COMMAND:
        // A control's notification carries its window in lParam. For a menu choice lParam and the
        // high word of wParam are both 0.
        if (lParam) {
            // A child's notification goes to the control whose window sent it.
            if (const Control* control = controls_.ControlOf(reinterpret_cast<HWND>(lParam))) {
                if (const auto* handler = control->HandlerOf(HIWORD(wParam))) Invoke(*handler);
            }
        } else if (HIWORD(wParam) == 0 && menu_) {
            if (const MenuItem* item = menu_->ItemOfCommand(LOWORD(wParam))) ClickMenuItem(*item);
        }
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (Control* control = controls_.ControlOf(header->hwndFrom)) control->Notify(*header);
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
        // Not passed to DefWindowProc, which would destroy the window; the form is only hidden and
        // can be shown again.
        Close();
        return 0;
    case WM_QUERYENDSESSION:
        // Agreeing commits to nothing, as another program may still refuse. The exit runs only at
        // WM_ENDSESSION with a nonzero wParam.
        return TRUE;
    case WM_ENDSESSION:
        if (wParam) host_.EndSession();
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            focus_.Deactivated(window);
        } else {
            focus_.Activated(window);
        }
        return 0;
    // When the form's own window receives the focus, it is handed on to a control, if one can take
    // it.
    case WM_SETFOCUS:
        focus_.Activated(window);
        return 0;
    case WM_MEASUREITEM: {
        auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // Owner-drawn controls send this message too; those go to the default procedure.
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
        return menu_->MenuChar(static_cast<wchar_t>(LOWORD(wParam)), reinterpret_cast<HMENU>(lParam));
    case WM_SIZE:
        scroll_.Update(window);
        return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
        if (lParam) break;  // a scroll bar control's, not the window's
        scroll_.OnScroll(window, message == WM_HSCROLL ? SB_HORZ : SB_VERT, LOWORD(wParam));
        return 0;
    case WM_DESTROY:
        // The menu is the form's to destroy, not the window's; the controls
        // keep what their windows hold.
        if (menu_) ::SetMenu(window, nullptr);
        controls_.DetachWindows();
        break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace winui
