/*
 * Keeps a window's scroll bars and the displacement of its child controls in step with its client
 * size. Update sets range and page, OnScroll turns a scroll code into a wanted position, and both
 * pass through ScrollTo, which clamps it, moves the children and records it in scroll_.
 */
#include "ScrollArea.h"

#include <algorithm>

namespace winui {

namespace {

constexpr int kScrollLine = 8;

}  // namespace

void ScrollArea::Update(HWND window) {
    // Showing or hiding a bar resizes the client area and can bring a nested call through WM_SIZE;
    // the flag makes that call return at once.
    if (!enabled_ || updating_) return;
    updating_ = true;
    // Showing one bar narrows the client area, which may call for the other.
    for (int pass = 0; pass < 2; ++pass) {
        RECT client;
        ::GetClientRect(window, &client);
        const int sizes[2] = {client.right, client.bottom};
        const int extents[2] = {static_cast<int>(content_.cx), static_cast<int>(content_.cy)};
        for (int bar : {SB_HORZ, SB_VERT}) {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_RANGE | SIF_PAGE;
            info.nMin = 0;
            // The range is inclusive. With content 500 and client 300, nMax is 499 and the last
            // position is 499 - 300 + 1 = 200, the same limit ScrollTo computes.
            info.nMax = extents[bar] - 1;
            info.nPage = static_cast<UINT>(std::max(sizes[bar], 0));
            ::SetScrollInfo(window, bar, &info, TRUE);
            ScrollTo(window, bar, bar == SB_HORZ ? scroll_.x : scroll_.y);
        }
    }
    updating_ = false;
}

void ScrollArea::ScrollTo(HWND window, int bar, int position) {
    RECT client;
    ::GetClientRect(window, &client);
    const int size = bar == SB_HORZ ? client.right : client.bottom;
    const int extent = bar == SB_HORZ ? content_.cx : content_.cy;
    position = std::clamp(position, 0, std::max(0, extent - size));
    LONG& current = bar == SB_HORZ ? scroll_.x : scroll_.y;
    // Scrolling from 40 to 48 gives -8, which moves the children up or left.
    const int delta = current - position;
    if (delta != 0) {
        ::ScrollWindowEx(window, bar == SB_HORZ ? delta : 0, bar == SB_VERT ? delta : 0, nullptr, nullptr, nullptr,
                         nullptr, SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE);
        current = position;
    }
    ::SetScrollPos(window, bar, position, TRUE);
}

void ScrollArea::OnScroll(HWND window, int bar, int code) {
    if (!enabled_) return;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ::GetScrollInfo(window, bar, &info);
    int position = bar == SB_HORZ ? scroll_.x : scroll_.y;
    switch (code) {
    case SB_LINEUP: position -= kScrollLine; break;
    case SB_LINEDOWN: position += kScrollLine; break;
    case SB_PAGEUP: position -= static_cast<int>(info.nPage); break;
    case SB_PAGEDOWN: position += static_cast<int>(info.nPage); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: position = info.nTrackPos; break;
    case SB_TOP: position = 0; break;
    // Lies beyond the last position; ScrollTo clamps it.
    case SB_BOTTOM: position = info.nMax; break;
    default: return;
    }
    ScrollTo(window, bar, position);
}

}  // namespace winui
