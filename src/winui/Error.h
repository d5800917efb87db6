// The error type that event handlers raise. The layer catches it at the edge
// of every window procedure and shows it in the error box; nothing else does.
#pragma once

#include <stdexcept>
#include <string>

namespace winui {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace winui
