// The Unix side of Wine, for tests that need what Windows cannot do from
// inside: a symbolic link, a mount, an immutable file, a program started
// from a path longer than Windows allows.
#pragma once

#include <string>

namespace testing_support {

// The Unix name of a Windows path under Wine; empty elsewhere.
std::string UnixPathOf(const std::string& windowsPath);

// Starts a Unix program by its command line. Wine hands back no process to
// wait for (the handles it fills in are not this call's), so the caller
// waits for the program's effect instead.
bool StartUnixCommand(const std::string& commandLine);

}  // namespace testing_support
