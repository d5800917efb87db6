/*
 * Makes a title from an executable's path: the file name is cut at its first full stop, then
 * lowered after its first character. The lowering goes through UTF-16 and back, and falls back to
 * the unchanged text when either way fails.
 */
#include "ApplicationTitle.h"

#include <vector>

#include "Paths.h"

namespace base {

std::string ApplicationTitleFrom(std::string_view exePath, UINT codePage) {
    std::string title = FileNameOf(exePath, codePage);
    // KESTRUM.v2.exe is cut to KESTRUM, which then becomes Kestrum.
    if (const auto dot = title.find('.'); dot != std::string::npos) title.resize(dot);
    return LowerCaseAfterFirstCharacter(title, codePage);
}

std::string LowerCaseAfterFirstCharacter(std::string_view text, UINT codePage) {
    if (text.empty()) return {};
    // A double-byte first character is kept whole; the size test keeps a lone lead byte from
    // making substr start past the end.
    const std::size_t first = text.size() > 1 && ::IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text[0])) ? 2 : 1;
    const std::string_view rest = text.substr(first);
    std::string result(text.substr(0, first));
    if (rest.empty()) return result;

    // In the code page's own characters. Text that does not come back the
    // same through them, before or after, is left as it is.
    const int restSize = static_cast<int>(rest.size());
    std::vector<wchar_t> wide(rest.size());
    const int wideSize = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, rest.data(), restSize, wide.data(), restSize);
    if (wideSize <= 0) return result.append(rest);
    ::CharLowerBuffW(wide.data(), static_cast<DWORD>(wideSize));
    // Two bytes for each original byte leave room for double-byte characters.
    std::string lowered(rest.size() * 2, '\0');
    BOOL lost = FALSE;
    lowered.resize(::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.data(), wideSize, lowered.data(),
                                         static_cast<int>(lowered.size()), nullptr, &lost));
    return lost || lowered.empty() ? result.append(rest) : result + lowered;
}

}  // namespace base
