#include "TargetFacts.h"

#include "../base/Handles.h"
#include "../base/Paths.h"
#include "OpenFileFacts.h"
#include "WorkingNames.h"

namespace profile {


Target InspectTarget(const std::string& path) {
    Target t;
    t.file = path;
    t.fits = FitsWithWorkingNames(path);
    if (!t.fits) return t;
    const base::FileHandle file = OpenForFacts(path);
    if (!file) {
        // Something there that cannot be opened even for its facts is never written.
        t.exists = ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        return t;
    }
    t.exists = true;
    FILE_BASIC_INFO basic{};
    FILE_STANDARD_INFO standard{};
    if (!::GetFileInformationByHandleEx(file.get(), FileBasicInfo, &basic, sizeof basic) ||
        !::GetFileInformationByHandleEx(file.get(), FileStandardInfo, &standard, sizeof standard))
        return t;
    t.opened = true;
    t.attributes = basic.FileAttributes;
    t.plainFile = !standard.Directory;
    t.readOnly = basic.FileAttributes & FILE_ATTRIBUTE_READONLY;
    t.links = standard.NumberOfLinks;
    t.size = static_cast<ULONGLONG>(standard.EndOfFile.QuadPart);
    t.index = FileIndexOf(file.get());

    // A link whose target cannot be named whole is not written through a
    // name of our own making: cut, that name would be another file's.
    std::string final = FinalPathOf(file.get());
    if (final.empty() || !FitsWithWorkingNames(final)) {
        t.fits = false;
        return t;
    }
    // The system's answer is used only when it leads back to this file: a
    // drive letter gone since, for one, names nothing or something else.
    if (t.index) {
        const base::FileHandle again = OpenForFacts(final);
        if (again && FileIndexOf(again.get()) == t.index) {
            t.file = std::move(final);
            t.sameFile = true;
        }
    }
    return t;
}

std::optional<FileIdentity> IdentityOfFile(const std::string& path) {
    const base::FileHandle file = OpenForFacts(path);
    return file ? IdentityOf(file.get()) : std::nullopt;
}

bool IsPlainFileOfItsOwn(const std::string& path) {
    const Target t = InspectTarget(path);
    if (!t.opened || !t.plainFile || t.links != 1) return false;
    // The file's own path against its folder's, both as the system names
    // them now (a drive letter the system still gives after it was removed
    // is in both).
    const base::FileHandle file = OpenForFacts(path), opened = OpenForFacts(base::FolderToOpen(path, CP_ACP));
    if (!file || !opened) return false;
    const std::string final = FinalPathOf(file.get());
    std::string own = FinalPathOf(opened.get());
    if (final.empty() || own.empty()) return false;
    if (own.back() != '\\') own += '\\';
    own += base::FileNameOf(path, CP_ACP);
    // Compared as the file system compares names: ordinally, without letter case.
    return base::SameNameOrdinal(own, final);
}

}  // namespace profile
