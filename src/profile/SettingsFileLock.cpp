#include "SettingsFileLock.h"

#include <cstdint>

namespace profile {

namespace {

// Object names are at most 260 characters in all.
constexpr std::size_t kMaxName = MAX_PATH - 1;

std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    const DWORD length = ::GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : path;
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
        std::uint64_t digest = 14695981039346656037ull;  // FNV-1a
        for (const char c : name) digest = (digest ^ static_cast<unsigned char>(c)) * 1099511628211ull;
        char hex[17];
        for (int i = 15; i >= 0; --i, digest >>= 4) hex[i] = "0123456789abcdef"[digest & 15];
        hex[16] = '\0';
        // The end of the path stays readable after the digest.
        name = std::string(hex) + "." + name.substr(name.size() - (room - 17));
    }
    return std::string(prefix) + name;
}

SettingsFileLock::SettingsFileLock(std::string_view namePrefix, const std::string& path, DWORD waitMilliseconds)
    : mutex_(::CreateMutexA(nullptr, FALSE, SettingsMutexName(namePrefix, FullPath(path)).c_str())) {
    // Without a mutex (no name space to make it in) the copy goes on as one
    // that shares its file with nobody.
    if (!mutex_) {
        held_ = true;
        return;
    }
    const DWORD waited = ::WaitForSingleObject(mutex_.get(), waitMilliseconds);
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    if (!held_) mutex_.reset();
}

SettingsFileLock::~SettingsFileLock() {
    if (mutex_ && held_) ::ReleaseMutex(mutex_.get());
}

}  // namespace profile
