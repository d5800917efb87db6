#include "WorkingNames.h"

#include "../base/Paths.h"
#include "IntegerText.h"
#include "OpenFileFacts.h"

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

bool FitsWithWorkingNames(const std::string& path) { return path.size() + sizeof kCopySuffix - 1 < MAX_PATH; }

WorkingNames BesideFile(const std::string& file) {
    return {base::FolderToOpen(file, CP_ACP), file + kCopySuffix, file + kJournalSuffix, {}};
}

std::optional<WorkingNames> InTemporaryFolder(const std::string& file, std::optional<ULONGLONG> index) {
    const std::optional<std::string> folder = TemporaryFolder();
    const base::FileHandle holder = OpenForFacts(base::FolderToOpen(file, CP_ACP));
    const std::optional<ULONGLONG> folderIndex = holder ? FileIndexOf(holder.get()) : std::nullopt;
    if (!folder || !index || !folderIndex) return std::nullopt;
    const std::string name = "." + base::FileNameOf(file, CP_ACP);
    const std::string copy = *folder + "kst" + HexDigits(*folderIndex) + name + kCopySuffix;
    const std::string ofFile = *folder + "kst" + HexDigits(*index) + name;
    if (!FitsWithWorkingNames(copy) || !FitsWithWorkingNames(ofFile)) return std::nullopt;
    return WorkingNames{*folder, copy, ofFile + kJournalSuffix, ofFile + kCopySuffix};
}

}  // namespace profile
