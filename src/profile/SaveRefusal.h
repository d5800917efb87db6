// The one way a save that cannot complete ends.
#pragma once

#include <string>

namespace profile {

// Raises Error("Unable to write to <path>").
[[noreturn]] void RefuseWrite(const std::string& path);

}  // namespace profile
