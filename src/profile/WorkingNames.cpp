#include "WorkingNames.h"

#include <windows.h>

#include "../base/Paths.h"
#include "IntegerText.h"

namespace profile {

namespace {

constexpr char kCopySuffix[] = ".kstnew";
constexpr char kCheckedCopySuffix[] = ".kstsav";
static_assert(sizeof kCopySuffix == sizeof kCheckedCopySuffix);

}  // namespace

bool FitsWithWorkingNames(const std::string& path) { return path.size() + sizeof kCopySuffix - 1 < MAX_PATH; }

WorkingNames BesideFile(const Target& target) {
    return {target.file + kCopySuffix, target.file + kCheckedCopySuffix, true};
}

std::optional<WorkingNames> InTemporaryFolder(const Target& target) {
    if (!target.index) return std::nullopt;
    char folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) return std::nullopt;
    const std::string base = std::string(folder, length) + "kst" + HexDigits(*target.index) + "." +
                             base::FileNameOf(target.file, CP_ACP);
    if (!FitsWithWorkingNames(base)) return std::nullopt;
    return WorkingNames{base + kCopySuffix, base + kCheckedCopySuffix, false};
}

}  // namespace profile
