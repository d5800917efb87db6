// Owners for windows, menus and GDI objects, on the pattern of the kernel
// handles' owners in base/Handles.h: each frees or gives back what it holds
// when it goes out of scope.
#pragma once

#include <windows.h>

#include "../base/Handles.h"

namespace winui {

template <typename H>
struct GdiTraits {
    using Type = H;
    static Type Invalid() { return nullptr; }
    static void Free(Type h) { ::DeleteObject(h); }
};

using FontHandle = base::Owned<GdiTraits<HFONT>>;
using MenuHandle = base::Owned<base::NullIsNone<HMENU, ::DestroyMenu>>;

// A device context borrowed from a window (GetDC) and given back on scope exit.
class WindowDC {
public:
    explicit WindowDC(HWND window) : window_(window), dc_(::GetDC(window)) {}
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ~WindowDC() { if (dc_) ::ReleaseDC(window_, dc_); }
    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

// A window's paint: BeginPaint, and EndPaint on scope exit. Whatever is
// selected into its device context must be put back before, so it is
// declared after this.
class PaintScope {
public:
    explicit PaintScope(HWND window) : window_(window), dc_(::BeginPaint(window, &paint_)) {}
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    ~PaintScope() { ::EndPaint(window_, &paint_); }
    HDC dc() const { return dc_; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// Selects a GDI object into a DC and puts the previous one back on scope exit.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(::SelectObject(dc, object)) {}
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() { if (previous_) ::SelectObject(dc_, previous_); }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

}  // namespace winui
