// The error type for a failure the user is to be told of, such as a settings
// file that cannot be written. Event handlers run inside their form's error
// boundary (Form::Invoke, and every window procedure of the layer), which
// shows any std::exception in the error box; the program's start-up shows
// what escapes it in a message box of its own.
#pragma once

#include <stdexcept>
#include <string>

namespace winui {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace winui
