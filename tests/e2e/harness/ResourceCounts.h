// What the launcher holds, as far as each can be counted from outside.
// Wine implements neither GetGuiResources nor GetProcessHandleCount (both
// give 0), so the counts come from elsewhere: GDI objects from the
// process's GDI handle table, kernel handles from the system's handle list,
// USER objects only as the number of windows. Where the system's own
// figures are not zero they are kept too.
#pragma once

#include <windows.h>

#include <string>

#include "Process.h"

namespace e2e {

struct ResourceCounts {
    long gdiObjects = -1;    // in-use entries of its GDI handle table
    long kernelHandles = -1; // its entries of the system's handle list
    long windows = -1;       // its top-level and child windows
    DWORD guiGdi = 0, guiUser = 0, handleCount = 0;  // what GetGuiResources and GetProcessHandleCount say
};
ResourceCounts CountResources(const Launcher& launcher);
std::string DescribeCounts(const ResourceCounts& counts);

}  // namespace e2e
