// The text of the error box. A pure function.
#pragma once

#include <string>

namespace base {

// An error message as the error box shows it: a full stop is appended when
// the text is not empty and its last character comes after '.' in code order.
std::string WithFullStop(std::string message);

}  // namespace base
