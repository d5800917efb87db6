#include "ErrorBoundary.h"

#include <exception>

namespace winui {

void ShowCaughtError(const FormHost& host) noexcept {
    try {
        throw;
    } catch (const std::exception& error) {
        host.ShowError(error.what());
    } catch (...) {
        host.ShowError("Unexpected error");
    }
}

}  // namespace winui
