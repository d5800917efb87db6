/*
 * Counts the GDI objects, kernel handles and windows that a launched program holds, from outside
 * it. The first two are counted from system tables reached through ntdll, with -1 for a table that
 * could not be read. CountResources sets them beside the figures of the ordinary Windows calls,
 * and DescribeCounts prints both kinds in one line.
 */
#include "ResourceCounts.h"

#include <winternl.h>

#include "WindowReads.h"

namespace e2e {

namespace {

// A function looked up at run time; the detour through void (*)() is how a
// FARPROC becomes a pointer of another type without a warning.
template <typename Function>
Function Lookup(const char* module, const char* name) {
    // GetModuleHandleA finds only modules already loaded, which ntdll is in every process. An
    // unknown name gives null, which the callers test.
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA(module), name)));
}

}  // namespace

namespace {

using QueryInformationProcess = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
using QuerySystemInformation = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);

// The process's GDI handle table, which its PEB points to (Wine fills it
// as Windows does): 0x10000 entries of 24 bytes, the object type at byte 14,
// zero for a free entry.
long GdiObjectsOf(HANDLE process) {
    const auto query = Lookup<QueryInformationProcess>("ntdll", "NtQueryInformationProcess");
    PROCESS_BASIC_INFORMATION basic{};
    if (!query || query(process, 0 /* ProcessBasicInformation */, &basic, sizeof basic, nullptr) != 0) return -1;
    // Four bytes wide, the size of a pointer in a 32-bit process.
    DWORD table = 0;
    SIZE_T read = 0;
    if (!::ReadProcessMemory(process, static_cast<const char*>(static_cast<void*>(basic.PebBaseAddress)) + 0x94,
                             &table, sizeof table, &read) ||
        !table)
        return -1;
    constexpr std::size_t kEntries = 0x10000, kEntrySize = 24;
    // Takes 65536 * 24 = 1572864 bytes in one read; a short read gives -1 rather than a count that
    // is too low.
    std::string entries(kEntries * kEntrySize, '\0');
    if (!::ReadProcessMemory(process, reinterpret_cast<const void*>(static_cast<UINT_PTR>(table)), entries.data(),
                             entries.size(), &read) ||
        read != entries.size())
        return -1;
    long inUse = 0;
    // Each comparison adds 0 or 1. For entry 2 the type is at 2 * 24 + 14 = 62.
    for (std::size_t i = 0; i < kEntries; ++i) inUse += entries[i * kEntrySize + 14] != 0;
    return inUse;
}

// Overlays the records the query writes, so the order and width of the fields must not change. In
// a 32-bit build one record takes 4 + 1 + 1 + 2 + 4 + 4 = 16 bytes.
struct SystemHandle {
    ULONG ownerPid;
    UCHAR objectType;
    UCHAR flags;
    USHORT value;
    PVOID object;
    ULONG access;
};

long KernelHandlesOf(DWORD pid) {
    const auto query = Lookup<QuerySystemInformation>("ntdll", "NtQuerySystemInformation");
    if (!query) return -1;
    std::string buffer(1 << 16, '\0');
    for (;;) {
        ULONG needed = 0;
        const LONG status = query(16 /* SystemHandleInformation */, buffer.data(), static_cast<ULONG>(buffer.size()), &needed);
        // The list grows with the whole system, so the buffer doubles from 64 KiB until it fits.
        // At 64 MiB a further mismatch falls through to -1, which keeps the loop finite.
        if (status == static_cast<LONG>(0xC0000004) /* STATUS_INFO_LENGTH_MISMATCH */ && buffer.size() < (64u << 20)) {
            buffer.assign(buffer.size() * 2, '\0');
            continue;
        }
        if (status != 0) return -1;
        const ULONG count = *reinterpret_cast<const ULONG*>(buffer.data());
        // The records start at pointer alignment after the count: offset 4 in a 32-bit build, 8 in
        // a 64-bit one.
        const auto* handles = reinterpret_cast<const SystemHandle*>(buffer.data() + sizeof(ULONG_PTR));
        long own = 0;
        for (ULONG i = 0; i < count; ++i) own += handles[i].ownerPid == pid;
        return own;
    }
}

}  // namespace

// The figures are taken one after another, so a program that is still busy may change between
// them.
ResourceCounts CountResources(const Launcher& launcher) {
    ResourceCounts counts;
    counts.gdiObjects = GdiObjectsOf(launcher.Process());
    counts.kernelHandles = KernelHandlesOf(launcher.ProcessId());
    // Two top-level windows with 3 children and none give 4 + 1 = 5.
    long windows = 0;
    for (HWND top : launcher.AllWindows()) windows += 1 + static_cast<long>(Children(top).size());
    counts.windows = windows;
    // GetGuiResources returns 0 on failure, so here a zero can also mean that the call failed.
    counts.guiGdi = ::GetGuiResources(launcher.Process(), GR_GDIOBJECTS);
    counts.guiUser = ::GetGuiResources(launcher.Process(), GR_USEROBJECTS);
    ::GetProcessHandleCount(launcher.Process(), &counts.handleCount);
    return counts;
}

std::string DescribeCounts(const ResourceCounts& c) {
    return "GDI table entries " + std::to_string(c.gdiObjects) + ", kernel handles " + std::to_string(c.kernelHandles) +
           ", windows " + std::to_string(c.windows) + ", GetGuiResources GDI " + std::to_string(c.guiGdi) + " USER " +
           std::to_string(c.guiUser) + ", GetProcessHandleCount " + std::to_string(c.handleCount);
}

}  // namespace e2e
