#include "Recovery.h"

#include <windows.h>

#include "CheckedCopy.h"
#include "FileBytes.h"
#include "ProfileCheck.h"
#include "TargetFacts.h"
#include "WorkingNames.h"

namespace profile {

namespace {

constexpr ULONGLONG kSecond = 10'000'000;  // in file time ticks
constexpr ULONGLONG kBeforeStamp = 2 * kSecond;
constexpr ULONGLONG kAfterStamp = 30 * kSecond;

// Whether the file was last written during the write in place that began
// when the copy was stamped.
bool WrittenSinceStamp(const Target& file, const Target& copy) {
    const ULONGLONG written = Ticks(file.lastWrite), stamp = Ticks(copy.lastWrite);
    return written + kBeforeStamp >= stamp && written <= stamp + kAfterStamp;
}

void RecoverFrom(const Target& target, const std::string& checked, bool replace, const char* section) {
    if (::GetFileAttributesA(checked.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    // A folder, a link or a file with other names is nothing a save made.
    if (!IsPlainFileOfItsOwn(checked) || !HasSection(checked, section)) return;
    const std::optional<std::string> bytes = ReadBytes(checked);
    if (!bytes) return;
    const Target copy = InspectTarget(checked);
    if (!WrittenSinceStamp(target, copy) || ReadBytes(target.file) == bytes) {
        ::DeleteFileA(checked.c_str());
        return;
    }
    if (replace) {
        TakeOnKeptAttributes(checked, target);
        if (DurableRename(checked, target.file, true)) {
            ForgetCachedProfile(target.file);
            return;
        }
    }
    const InPlace result = WriteBytesInPlace(target.file, *bytes);
    ForgetCachedProfile(target.file);
    // A file that still cannot be written keeps the copy for the next start.
    if (result == InPlace::Written) ::DeleteFileA(checked.c_str());
}

}  // namespace

void RecoverInterruptedSave(const std::string& path, const char* section) {
    const Target target = InspectTarget(path);
    if (!target.fits || !target.opened || !target.plainFile) return;
    const bool replaceable = target.sameFile && !target.readOnly && target.links == 1;
    RecoverFrom(target, BesideFile(target).checked, replaceable, section);
    if (const std::optional<WorkingNames> temp = InTemporaryFolder(target)) RecoverFrom(target, temp->checked, false, section);
}

}  // namespace profile
