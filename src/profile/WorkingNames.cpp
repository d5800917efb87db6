#include "WorkingNames.h"

#include "../base/Paths.h"
#include "IntegerText.h"

namespace profile {

namespace {

constexpr char kCopySuffix[] = ".kstnew";
constexpr char kJournalSuffix[] = ".kstjnl";
static_assert(sizeof kCopySuffix == sizeof kJournalSuffix);

std::optional<std::string> TemporaryFolder() {
    char folder[MAX_PATH + 1];
    const DWORD length = ::GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) return std::nullopt;
    return std::string(folder, length);
}

}  // namespace

// The suffix adds 7 characters and the NUL needs one: a path of 252 fits, 253 does not.
bool FitsWithWorkingNames(const std::string& path) { return path.size() + sizeof kCopySuffix - 1 < MAX_PATH; }

WorkingNames BesideFile(const std::string& file) {
    return {base::FolderToOpen(file, CP_ACP), file + kCopySuffix, file + kJournalSuffix};
}

std::optional<WorkingNames> InTemporaryFolder(const std::string& file, std::optional<ULONGLONG> index) {
    const std::optional<std::string> folder = TemporaryFolder();
    if (!folder || !index) return std::nullopt;
    const std::string base = *folder + "kst" + HexDigits(*index) + "." + base::FileNameOf(file, CP_ACP);
    if (!FitsWithWorkingNames(base)) return std::nullopt;
    return WorkingNames{*folder, base + kCopySuffix, base + kJournalSuffix};
}

}  // namespace profile
