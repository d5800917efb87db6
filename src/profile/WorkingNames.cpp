#include "WorkingNames.h"

#include <windows.h>

#include "../base/Paths.h"
#include "IntegerText.h"

namespace profile {

namespace {

constexpr char kCopySuffix[] = ".kstnew";
constexpr char kJournalSuffix[] = ".kstjnl";
static_assert(sizeof kCopySuffix == sizeof kJournalSuffix);

}  // namespace

bool FitsWithWorkingNames(const std::string& path) { return path.size() + sizeof kCopySuffix - 1 < MAX_PATH; }

WorkingNames BesideFile(const Target& target) {
    return {base::FolderToOpen(target.file, CP_ACP), target.file + kCopySuffix, target.file + kJournalSuffix, true};
}

std::optional<WorkingNames> InTemporaryFolder(const Target& target) {
    if (!target.index) return std::nullopt;
    char folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) return std::nullopt;
    std::string base(folder, length);
    base.append("kst").append(HexDigits(*target.index)).append(".").append(base::FileNameOf(target.file, CP_ACP));
    if (!FitsWithWorkingNames(base)) return std::nullopt;
    return WorkingNames{std::string(folder, length), base + kCopySuffix, base + kJournalSuffix, false};
}

}  // namespace profile
