// Tiny owners for kernel handles: each frees what it holds when it goes out
// of scope, so no code path has to remember to. The window layer adds its
// own for menus, fonts and device contexts (winui/WindowHandles.h).
#pragma once

#include <windows.h>

#include <utility>

namespace base {

// Traits name the handle type, its "none" value and how it is freed.
template <typename Traits>
class Owned {
public:
    using T = typename Traits::Type;

    Owned() = default;
    explicit Owned(T value) : value_(value) {}
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    Owned(Owned&& other) noexcept : value_(std::exchange(other.value_, Traits::Invalid())) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) reset(std::exchange(other.value_, Traits::Invalid()));
        return *this;
    }
    ~Owned() { reset(); }

    T get() const { return value_; }
    explicit operator bool() const { return value_ != Traits::Invalid(); }
    T release() { return std::exchange(value_, Traits::Invalid()); }
    void reset(T value = Traits::Invalid()) {
        if (value_ != Traits::Invalid()) Traits::Free(value_);
        value_ = value;
    }

private:
    T value_ = Traits::Invalid();
};

template <typename H, BOOL(WINAPI* FreeFunction)(H)>
struct NullIsNone {
    using Type = H;
    static Type Invalid() { return nullptr; }
    static void Free(Type h) { FreeFunction(h); }
};

struct FindTraits {
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Free(Type h) { ::FindClose(h); }
};

// CreateFile's handles, whose "none" is INVALID_HANDLE_VALUE.
struct FileTraits {
    using Type = HANDLE;
    static Type Invalid() { return INVALID_HANDLE_VALUE; }
    static void Free(Type h) { ::CloseHandle(h); }
};

using KernelHandle = Owned<NullIsNone<HANDLE, ::CloseHandle>>;
using FindHandle = Owned<FindTraits>;
using FileHandle = Owned<FileTraits>;

}  // namespace base
