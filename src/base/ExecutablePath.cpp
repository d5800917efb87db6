#include "ExecutablePath.h"

namespace base {

std::string ExecutableFullPath() {
    // A return value equal to the buffer's size means the path was cut.
    for (DWORD size = MAX_PATH; size <= 32768; size *= 8) {
        std::string path(size, '\0');
        const DWORD length = ::GetModuleFileNameA(nullptr, path.data(), size);
        if (length < size) {
            path.resize(length);
            return path;
        }
    }
    return {};
}

std::vector<wchar_t> ExecutableFullPathWide() {
    for (DWORD size = MAX_PATH; size <= 32768; size *= 8) {
        std::vector<wchar_t> path(size);
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), size);
        if (length < size) {
            path.resize(length);
            return path;
        }
    }
    return {};
}

}  // namespace base
