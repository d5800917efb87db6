// The error type for a failure the user is to be told of, such as a settings
// file that cannot be written. Whoever runs an event handler catches it and
// shows it in the error box (the window layer's error boundary); the
// program's start-up shows what escapes it in a message box of its own.
#pragma once

#include <stdexcept>
#include <string>

namespace base {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace base
