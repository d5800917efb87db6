// One value a save writes: its key in the section, and its text.
#pragma once

#include <string>

namespace profile {

struct ProfileValue {
    const char* key;
    std::string value;
};

// The value that a profile read gives back for a written one: blanks around
// it and one pair of matching quotes taken off.
std::string ProfileReadBack(const std::string& written);

}  // namespace profile
