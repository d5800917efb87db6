#include "FormText.h"

namespace winui {

Wide WideText(std::string_view text, UINT codePage) {
    // No byte stands for more than one UTF-16 unit.
    Wide wide(text.size());
    wide.resize(static_cast<std::size_t>(::MultiByteToWideChar(
        codePage, 0, text.data(), static_cast<int>(text.size()), wide.data(), static_cast<int>(wide.size()))));
    return wide;
}

BYTE FormTextCharset() { return ::GetACP() == kFormCodePage ? DEFAULT_CHARSET : RUSSIAN_CHARSET; }

}  // namespace winui
