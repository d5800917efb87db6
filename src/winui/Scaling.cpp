#include "Scaling.h"

namespace winui {

FontHandle CreateFormFont(int height, bool bold, BYTE charset) {
    return FontHandle(::CreateFontA(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, charset,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_DONTCARE, kFormFontFace));
}

Scaling Scaling::ForDpi(int dpi) {
    // At the designed resolution nothing is measured or scaled at all.
    if (dpi == kDesignDpi) return Scaling(dpi, kDesignFontHeight, kDesignTextHeight);

    const int fontHeight = ::MulDiv(kDesignFontHeight, dpi, kDesignDpi);
    // Measured in the design font as the system has it, in its default
    // character set: never in the one the texts are drawn in. Away from
    // code page 1251 a Cyrillic font may be another face altogether, taller
    // at the same height asked for, and the whole layout would grow with it.
    const FontHandle font = CreateFormFont(fontHeight, false, DEFAULT_CHARSET);
    WindowDC screen(nullptr);
    SelectedObject selected(screen.get(), font.get());
    SIZE extent{};
    ::GetTextExtentPoint32A(screen.get(), "0", 1, &extent);
    return Scaling(dpi, fontHeight, extent.cy > 0 ? extent.cy : kDesignTextHeight);
}

Scaling Scaling::ForScreen() {
    WindowDC screen(nullptr);
    return ForDpi(::GetDeviceCaps(screen.get(), LOGPIXELSY));
}

}  // namespace winui
