#include "Paths.h"

namespace base {

namespace {

// Offset just past the last '\' or ':' that is a character of its own, or 0.
std::size_t FolderLength(std::string_view path, UINT codePage) {
    std::size_t end = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const auto byte = static_cast<BYTE>(path[i]);
        if (i + 1 < path.size() && ::IsDBCSLeadByteEx(codePage, byte)) {
            ++i;  // the next byte is a trail byte: never a separator
            continue;
        }
        if (byte == '\\' || byte == ':') end = i + 1;
    }
    return end;
}

}  // namespace

std::string DirectoryOf(std::string_view path, UINT codePage) {
    return std::string(path.substr(0, FolderLength(path, codePage)));
}

std::string FolderToOpen(std::string_view path, UINT codePage) {
    const std::size_t length = FolderLength(path, codePage);
    return length ? std::string(path.substr(0, length)) : std::string(".");
}

std::string FileNameOf(std::string_view path, UINT codePage) {
    return std::string(path.substr(FolderLength(path, codePage)));
}

namespace {

std::wstring Wide(std::string_view text) {
    std::wstring wide(text.size(), L'\0');
    const int length = text.empty() ? 0
                                    : ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                                            wide.data(), static_cast<int>(wide.size()));
    wide.resize(static_cast<std::size_t>(length));
    return wide;
}

}  // namespace

bool SameNameOrdinal(std::string_view a, std::string_view b) {
    const std::wstring wa = Wide(a), wb = Wide(b);
    return ::CompareStringOrdinal(wa.data(), static_cast<int>(wa.size()), wb.data(), static_cast<int>(wb.size()),
                                  TRUE) == CSTR_EQUAL;
}

}  // namespace base
