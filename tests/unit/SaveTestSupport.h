// What the tests of the settings save share: waiting for a condition, and
// the message of what a save raised.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "../../src/profile/SafeProfileSave.h"

namespace save_test {

// Polls the condition for up to 10 s; its last answer.
inline bool WaitFor(const std::function<bool()>& condition) {
    for (const DWORD start = ::GetTickCount(); ::GetTickCount() - start < 10000; ::Sleep(20)) {
        if (condition()) return true;
    }
    return condition();
}

// The message of whatever the save raised, or "" when it saved.
inline std::string SaveErrorOf(const std::string& path, const std::vector<profile::ProfileValue>& values) {
    try {
        profile::SaveProfileValues(path, "tools", values);
        return {};
    } catch (const std::exception& error) {
        return error.what();
    }
}

}  // namespace save_test
