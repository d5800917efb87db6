#include "SettingsFileLock.h"

#include <cstdint>
#include <string>

#include "../base/Paths.h"
#include "Checksum.h"
#include "IntegerText.h"
#include "OpenFileFacts.h"

namespace profile {

namespace {

// Object names are at most 260 characters in all.
constexpr std::size_t kMaxName = MAX_PATH - 1;

std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    const DWORD length = ::GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
}

// The index of a folder on its volume, links followed; empty when the
// system cannot tell. The volume's serial number is left out: Wine gives
// one folder another serial once a second drive letter reaches it. Two
// folders of two volumes with one index then share a lock, which costs
// nothing but a wait; one folder with two lock names would cost a file.
std::string IdentityOf(const std::string& folder) {
    const base::FileHandle object = OpenForFacts(folder);
    const std::optional<ULONGLONG> index = object ? FileIndexOf(object.get()) : std::nullopt;
    if (!index) return {};
    return HexDigits(*index);
}

// One name for one file however it is reached (a link to it or to its
// folder, a drive letter, another spelling): the index of the folder that
// holds it and its name there. The folder's, not the file's own, so
// the name is the same before the file is made and after. The full path
// where the system cannot tell.
std::string FileKey(const std::string& path) {
    std::string file = FullPath(path);
    const base::FileHandle object = OpenForFacts(file);
    if (object) {
        if (std::string final = FinalPathOf(object.get()); !final.empty()) file = std::move(final);
    }
    const std::string identity = IdentityOf(base::FolderToOpen(file, CP_ACP));
    if (identity.empty()) return file;
    std::string key = "in.";
    key.append(identity).append(".").append(base::FileNameOf(file, CP_ACP));
    return key;
}

// The file's own index, where it exists: two folders can hold one file
// (hard links), and copies that reach it through either take this lock too.
std::string FileIndexKey(const std::string& path) {
    const base::FileHandle object = OpenForFacts(path);
    const std::optional<ULONGLONG> index = object ? FileIndexOf(object.get()) : std::nullopt;
    if (!index) return {};
    return "file." + HexDigits(*index);
}

// The mutex of that name, made or opened. A mutex another user's copy made
// (an elevated one) cannot be made again but can be opened for waiting and
// releasing. Nothing when neither works: a name that another kind of object
// holds, say. That is never taken for the lock; the reason goes to the
// debugger's output.
base::KernelHandle MutexNamed(const std::string& name) {
    base::KernelHandle mutex(::CreateMutexA(nullptr, FALSE, name.c_str()));
    if (!mutex && ::GetLastError() == ERROR_ACCESS_DENIED)
        mutex.reset(::OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str()));
    if (!mutex) {
        const DWORD error = ::GetLastError();
        const std::string note = "settings lock " + name + " not had: error " + std::to_string(error) + "\n";
        ::OutputDebugStringA(note.c_str());
    }
    return mutex;
}

bool Take(base::KernelHandle& mutex, DWORD waitMilliseconds) {
    const DWORD waited = ::WaitForSingleObject(mutex.get(), waitMilliseconds);
    if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return true;
    mutex.reset();
    return false;
}

}  // namespace

std::string SettingsMutexName(std::string_view prefix, std::string_view fullPath) {
    std::string name(fullPath);
    if (!name.empty()) ::CharLowerBuffA(name.data(), static_cast<DWORD>(name.size()));
    // '|' can be in no file name, so no two paths give one name.
    for (char& c : name) {
        if (c == '\\' || c == '/') c = '|';
    }
    const std::size_t room = kMaxName - prefix.size();
    if (name.size() > room) {
        const std::uint64_t digest = Fnv1a(name);
        // The end of the path stays readable after the digest.
        name.replace(0, name.size() - (room - 17), HexDigits(digest).append("."));
    }
    name.insert(0, prefix);
    return name;
}

std::vector<std::string> SettingsLockNames(std::string_view prefix, const std::string& path) {
    std::vector<std::string> names{SettingsMutexName(prefix, FileKey(path))};
    if (const std::string fileKey = FileIndexKey(path); !fileKey.empty()) names.push_back(SettingsMutexName(prefix, fileKey));
    return names;
}

SettingsFileLock::SettingsFileLock(std::string_view namePrefix, const std::string& path, DWORD waitMilliseconds)
    : mutex_(MutexNamed(SettingsMutexName(namePrefix, FileKey(path)))) {
    if (!mutex_) return;
    const DWORD started = ::GetTickCount();
    held_ = Take(mutex_, waitMilliseconds);
    // Always after the folder's lock, so two copies never wait for each other's.
    const std::string fileKey = held_ ? FileIndexKey(path) : std::string();
    if (fileKey.empty()) return;
    fileMutex_ = MutexNamed(SettingsMutexName(namePrefix, fileKey));
    const DWORD spent = ::GetTickCount() - started;
    if (!fileMutex_ || !Take(fileMutex_, spent < waitMilliseconds ? waitMilliseconds - spent : 0)) {
        ::ReleaseMutex(mutex_.get());
        mutex_.reset();
        held_ = false;
    }
}

SettingsFileLock::~SettingsFileLock() {
    if (fileMutex_ && held_) ::ReleaseMutex(fileMutex_.get());
    if (mutex_ && held_) ::ReleaseMutex(mutex_.get());
}

}  // namespace profile
