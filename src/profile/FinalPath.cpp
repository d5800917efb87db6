#include "FinalPath.h"

namespace profile {

std::string FinalPathOf(HANDLE object) {
    char final[MAX_PATH + 8];
    // The length without the terminator, or the size needed when the buffer is too small.
    const DWORD length = ::GetFinalPathNameByHandleA(object, final, sizeof final, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= sizeof final) return {};
    std::string name(final, length);
    if (name.rfind("\\\\?\\UNC\\", 0) == 0) {
        name = "\\\\" + name.substr(8);
    } else if (name.rfind("\\\\?\\", 0) == 0) {
        name = name.substr(4);
    }
    return name.size() < MAX_PATH ? name : std::string();
}

}  // namespace profile
