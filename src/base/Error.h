// The error type for a failure the user is to be told of, such as a settings
// file that cannot be written. Whoever runs an event handler catches it and
// shows it in the error box (the window layer's error boundary); the
// program's start-up shows what escapes it in a message box of its own.
//
// It derives from std::exception alone, and the program throws no
// std::runtime_error or std::logic_error: those carry the C++ library's
// copy-on-write string, which brings about 75 KB of the library into the
// executable (see LibraryThrows.cpp for the library's own throws).
#pragma once

#include <exception>
#include <string>
#include <utility>

namespace base {

class Error : public std::exception {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}
    explicit Error(const char* message) : message_(message) {}

    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// A form or menu description that cannot be right (a parent that is not
// there, a page outside a notebook): the program's own mistake, found before
// anything is made.
class DescriptionError : public Error {
public:
    using Error::Error;
};

}  // namespace base
