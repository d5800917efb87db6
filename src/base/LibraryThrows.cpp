// The C++ library's throw helpers (std::__throw_length_error and its kin),
// defined by the program. The library's inline string, vector and function
// code calls them when it must fail. The library's own versions build
// std::length_error and the rest from a const char*, which needs its
// copy-on-write string, whose object file also holds std::random_device,
// which brings in the out-of-line string: about 86 KB of the executable for
// errors that only carry a message. Here each throws base::Error with the
// library's own message, so the error box reads as before; those without a
// message throw the standard error the library throws (std::bad_alloc and
// the like), which costs nothing more.
//
// All fifteen helpers of the library's object file that holds them
// (functexcept.o) are here, so that file is never linked. Should another
// library call a helper that is not here, the linker brings that file in and
// stops on the fifteen defined twice; cmake/CheckLibraryThrows.cmake also
// holds this file's list against the library's after every link.
#include <bits/functexcept.h>

#include <cstdarg>
#include <cstddef>
#include <new>
#include <string>
#include <typeinfo>
#include <utility>

#include "Error.h"

namespace {

// The library's range messages are printf formats with %zu and %s only
// ("vector::_M_range_check: __n (which is %zu) >= this->size() (which is
// %zu)"); anything else is kept as written.
std::string FormatRangeMessage(const char* format, std::va_list arguments) {
    std::string text;
    for (const char* at = format; *at; ++at) {
        if (at[0] == '%' && at[1] == 's') {
            text += va_arg(arguments, const char*);
            ++at;
        } else if (at[0] == '%' && at[1] == 'z' && at[2] == 'u') {
            text += std::to_string(va_arg(arguments, std::size_t));
            at += 2;
        } else if (at[0] == '%' && at[1] == '%') {
            text += '%';
            ++at;
        } else {
            text += *at;
        }
    }
    return text;
}

}  // namespace

namespace std {

void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_exception() { throw bad_exception(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }

void __throw_logic_error(const char* message) { throw base::Error(message); }
void __throw_domain_error(const char* message) { throw base::Error(message); }
void __throw_invalid_argument(const char* message) { throw base::Error(message); }
void __throw_length_error(const char* message) { throw base::Error(message); }
void __throw_out_of_range(const char* message) { throw base::Error(message); }
void __throw_runtime_error(const char* message) { throw base::Error(message); }
void __throw_range_error(const char* message) { throw base::Error(message); }
void __throw_overflow_error(const char* message) { throw base::Error(message); }
void __throw_underflow_error(const char* message) { throw base::Error(message); }

void __throw_out_of_range_fmt(const char* format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string message;
    try {
        message = FormatRangeMessage(format, arguments);
    } catch (...) {
        va_end(arguments);
        throw;
    }
    va_end(arguments);
    throw base::Error(std::move(message));
}

}  // namespace std

// From GCC 13 on, the inline string code calls one member of std::string out
// of line: _M_replace_cold, replace's case of a source that overlaps the
// string. The library declares that member extern, so the call alone would
// bring in its whole out-of-line string (string-inst.o, about 29 KB, and the
// executable over its size). Instantiated here from the library's own
// template, it is made like every other string member the program uses.
#if defined(_GLIBCXX_RELEASE) && _GLIBCXX_RELEASE >= 13
template void std::__cxx11::basic_string<char>::_M_replace_cold(char*, size_type, const char*, const size_type,
                                                               const size_type);
#endif
