// The window layer's one error boundary. Every message the system hands to a
// window of the layer (WindowProcedure) and every event handler a form runs
// (Form::Invoke) goes through Guarded: whatever is thrown there is shown in
// the host's error box, as far as it can be shown, and goes no further,
// neither into the system's message dispatch nor to std::terminate. The
// program carries on.
#pragma once

#include <type_traits>

#include "FormHost.h"

namespace winui {

// Only inside a catch block: shows the exception being handled in the error
// box, the message of one of the std::exception family, "Unexpected error"
// for anything else. While its box is up, the same message thrown again (a
// fault that recurs from the box's own message loop) shows no second box.
void ShowCaughtError(const FormHost& host) noexcept;

// Runs `body` and gives what it returns; when it throws, shows the error and
// gives a value-initialised result instead (0 for a window procedure).
template <typename Body>
auto Guarded(const FormHost& host, Body&& body) noexcept -> std::invoke_result_t<Body&> {
    try {
        return body();
    } catch (...) {
        ShowCaughtError(host);
    }
    if constexpr (!std::is_void_v<std::invoke_result_t<Body&>>) return {};
}

}  // namespace winui
