#include "SettingsFileLock.h"

#include <cstdint>

namespace winui {

namespace {

// Object names in the session's own namespace; 260 characters in all.
constexpr wchar_t kPrefix[] = L"Local\\Kestrum.Settings.";
constexpr std::size_t kMaxName = MAX_PATH - 1;

std::wstring FullPath(const std::string& path) {
    std::wstring wide(path.size() + 1, L'\0');
    wide.resize(::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), static_cast<int>(wide.size())));
    if (!wide.empty()) wide.pop_back();  // the terminator
    const DWORD needed = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return wide;
    std::wstring full(needed, L'\0');
    const DWORD length = ::GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed) return wide;
    full.resize(length);
    return full;
}

}  // namespace

std::wstring SettingsMutexName(std::wstring_view fullPath) {
    std::wstring name(fullPath);
    if (!name.empty()) ::CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
    for (wchar_t& c : name) {
        if (c == L'\\' || c == L'/') c = L'|';
    }
    const std::size_t room = kMaxName - (std::size(kPrefix) - 1);
    if (name.size() > room) {
        std::uint64_t digest = 14695981039346656037ull;  // FNV-1a
        for (const wchar_t c : name) {
            digest = (digest ^ static_cast<std::uint16_t>(c)) * 1099511628211ull;
        }
        wchar_t hex[17];
        for (int i = 15; i >= 0; --i, digest >>= 4) hex[i] = L"0123456789abcdef"[digest & 15];
        hex[16] = L'\0';
        // The file's own name stays readable at the end.
        name = std::wstring(hex) + L"." + name.substr(name.size() - (room - 17));
    }
    return kPrefix + name;
}

SettingsFileLock::SettingsFileLock(const std::string& path, DWORD waitMilliseconds)
    : mutex_(::CreateMutexW(nullptr, FALSE, SettingsMutexName(FullPath(path)).c_str())) {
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

}  // namespace winui
