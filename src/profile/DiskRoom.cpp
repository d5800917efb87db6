#include "DiskRoom.h"

#include <cstring>

#include "../base/Paths.h"

namespace profile {

std::optional<ULONGLONG> FreeBytesBeyondOneCluster(const std::string& folder) {
    ULARGE_INTEGER available{}, total{}, free{};
    if (!::GetDiskFreeSpaceExA(folder.c_str(), &available, &total, &free)) return std::nullopt;
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    ULONGLONG cluster = 4096;
    // The cluster size is asked of the volume's root ("C:\\", "\\\\server\\share\\",
    // a mounted folder): the folder's first three characters are none of
    // those for a share or a relative path.
    char root[MAX_PATH + 1];
    if (::GetVolumePathNameA(folder.c_str(), root, sizeof root) &&
        ::GetDiskFreeSpaceA(root, &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        cluster = ULONGLONG{sectorsPerCluster} * bytesPerSector;
    return available.QuadPart > cluster ? available.QuadPart - cluster : 0;
}

ULONGLONG Growth(const char* section, const std::vector<ProfileValue>& values) {
    // Brackets and line end make 4, "=" and line end 3: section "A" with K=12 gives 5 + 6, doubled
    // 22.
    ULONGLONG bytes = std::strlen(section) + 4;
    for (const ProfileValue& v : values) bytes += std::strlen(v.key) + v.value.size() + 3;
    return 2 * bytes;
}

bool HasRoomBeside(const std::string& path, ULONGLONG bytes) {
    const std::optional<ULONGLONG> room = FreeBytesBeyondOneCluster(base::FolderToOpen(path, CP_ACP));
    return !room || *room >= bytes;
}

}  // namespace profile
