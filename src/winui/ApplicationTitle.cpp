/*
 * Turns a path's file name into a title in place: FILER.TOOLS.EXE is cut to FILER, then becomes
 * Filer.
 */
#include "ApplicationTitle.h"

#include "Paths.h"

namespace winui {

std::string ApplicationTitleFrom(std::string_view exePath, UINT codePage) {
    std::string title = FileNameOf(exePath, codePage);
    if (const auto dot = title.find('.'); dot != std::string::npos) title.resize(dot);
    if (title.size() > 1) ::CharLowerBuffA(title.data() + 1, static_cast<DWORD>(title.size() - 1));
    return title;
}

}  // namespace winui
