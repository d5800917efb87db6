// The scroll bars of a sizeable form: when the window is smaller than its
// controls, the bars appear and scroll the controls; when it grows back,
// they go again.
#pragma once

#include <windows.h>

namespace winui {

class ScrollArea {
public:
    // A form that cannot be sized never scrolls.
    explicit ScrollArea(bool enabled) : enabled_(enabled) {}

    // The extent of the controls, unscrolled.
    void SetContent(SIZE extent) { content_ = extent; }
    // After a change of the window's size: ranges, pages and positions.
    void Update(HWND window);
    // WM_HSCROLL (SB_HORZ) or WM_VSCROLL (SB_VERT) of the window itself.
    void OnScroll(HWND window, int bar, int code);

private:
    void ScrollTo(HWND window, int bar, int position);

    bool enabled_;
    bool updating_ = false;
    SIZE content_{};
    POINT scroll_{};  // current scroll position
};

}  // namespace winui
