#include "ErrorBoundary.h"

#include <cstring>
#include <exception>

namespace winui {

namespace {

// The message of the box that is up, if any (one thread shows them all).
const char* shownMessage = nullptr;

void ShowOnce(const FormHost& host, const char* message) noexcept {
    if (shownMessage && std::strcmp(shownMessage, message) == 0) return;
    const char* const outer = shownMessage;
    shownMessage = message;
    host.ShowError(message);
    shownMessage = outer;
}

}  // namespace

void ShowCaughtError(const FormHost& host) noexcept {
    try {
        throw;
    } catch (const std::exception& error) {
        ShowOnce(host, error.what());
    } catch (...) {
        ShowOnce(host, "Unexpected error");
    }
}

}  // namespace winui
