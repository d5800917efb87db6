// The fixed texts of the form and menu descriptions are Windows-1251 bytes,
// whatever the system's ANSI code page. The layer's windows are Unicode
// windows and are given those texts as the characters they stand for, so
// they read the same on every system. The user's data (a path field's text)
// keeps the system's ANSI code page.
#pragma once

#include <windows.h>

#include <string_view>
#include <vector>

namespace winui {

inline constexpr UINT kFormCodePage = 1251;

// A Unicode text as the wide functions take it, null-terminated. Not
// std::wstring: the library keeps that one's code out of line, in a member
// the executable would link whole. Its units are a vector's, not an array
// of new[]: that one's length check links the library's own throw code.
class Wide {
public:
    // `size` null units, to be written and then cut to what was written.
    explicit Wide(std::size_t size) : units_(size + 1), size_(size) {}
    const wchar_t* c_str() const { return units_.data(); }
    wchar_t* data() { return units_.data(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    wchar_t operator[](std::size_t i) const { return units_[i]; }
    // No larger than it was made.
    void resize(std::size_t size) {
        const std::size_t capacity = units_.size() - 1;
        size_ = size < capacity ? size : capacity;
        units_[size_] = L'\0';
    }
    bool operator==(const Wide& other) const {
        if (size_ != other.size_) return false;
        for (std::size_t i = 0; i < size_; ++i) {
            if (units_[i] != other.units_[i]) return false;
        }
        return true;
    }

private:
    std::vector<wchar_t> units_;
    std::size_t size_;
};

// Text of a code page as Unicode.
Wide WideText(std::string_view text, UINT codePage);
// A description's text as Unicode.
inline Wide FormText(std::string_view text) { return WideText(text, kFormCodePage); }

// The character set a form's fonts ask for: the system's own where its code
// page is the descriptions' (so nothing differs there), Cyrillic elsewhere,
// so the font mapper picks a font that has the letters.
BYTE FormTextCharset();

}  // namespace winui
