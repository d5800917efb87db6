// Screen-resolution scaling. Layouts are given in pixels at 96 dots per inch
// for an 8-point "MS Sans Serif" whose text is 13 pixels high. At another
// resolution the font grows with the resolution, then every position and size
// grows with the new font's measured text height against those 13 pixels. The
// height is the design font's in the system's default character set, so the
// layout is one on every Windows language, whatever the texts are drawn in.
#pragma once

#include <windows.h>

#include "WindowHandles.h"

namespace winui {

inline constexpr int kDesignDpi = 96;
inline constexpr int kDesignFontHeight = -11;   // 8 points at 96 dpi
inline constexpr int kDesignTextHeight = 13;
inline constexpr const char kFormFontFace[] = "MS Sans Serif";

// The form's font in a character set (FormTextCharset for the fixed texts).
FontHandle CreateFormFont(int height, bool bold, BYTE charset);

class Scaling {
public:
    static Scaling ForDpi(int dpi);
    static Scaling ForScreen();

    int Dpi() const { return dpi_; }
    int FontHeight() const { return fontHeight_; }
    int TextHeight() const { return textHeight_; }

    // A designed length in pixels at this resolution.
    int operator()(int designed) const {
        return textHeight_ == kDesignTextHeight ? designed : ::MulDiv(designed, textHeight_, kDesignTextHeight);
    }

private:
    Scaling(int dpi, int fontHeight, int textHeight) : dpi_(dpi), fontHeight_(fontHeight), textHeight_(textHeight) {}
    int dpi_;
    int fontHeight_;
    int textHeight_;
};

}  // namespace winui
