// What the tests of the settings save share: waiting for a condition, a
// link made from the Unix side, and the message of what a save raised.
#pragma once

#include <windows.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../../src/profile/SafeProfileSave.h"
#include "../../src/profile/TargetFacts.h"
#include "../../src/profile/WorkingNames.h"
#include "../common/UnixSide.h"

namespace save_test {

// Polls the condition for up to 10 s; its last answer.
inline bool WaitFor(const std::function<bool()>& condition) {
    for (const DWORD start = ::GetTickCount(); ::GetTickCount() - start < 10000; ::Sleep(20)) {
        if (condition()) return true;
    }
    return condition();
}

// A link made from the Unix side, removed however the test ends, and
// waited for until the system no longer sees it.
class UnixLink {
public:
    UnixLink(std::string unixLink, std::function<bool()> gone) : unixLink_(std::move(unixLink)), gone_(std::move(gone)) {}
    UnixLink(const UnixLink&) = delete;
    UnixLink& operator=(const UnixLink&) = delete;
    ~UnixLink() {
        testing_support::StartUnixCommand("/bin/rm -f " + unixLink_);
        WaitFor(gone_);
    }

private:
    std::string unixLink_;
    std::function<bool()> gone_;
};

// The system's file operations, every call passed on: a test overrides
// only the calls it changes or watches.
class ForwardingOps : public profile::FileOps {
public:
    std::optional<std::string> ReadUpTo(const std::string& path, unsigned long long largest) override {
        return system_.ReadUpTo(path, largest);
    }
    bool CreateNew(const std::string& path, const std::string& bytes) override { return system_.CreateNew(path, bytes); }
    profile::InPlace WriteInPlace(const std::string& path, const std::string& expected,
                                  const std::string& wanted) override {
        return system_.WriteInPlace(path, expected, wanted);
    }
    bool Flush(const std::string& path) override { return system_.Flush(path); }
    bool Rename(const std::string& from, const std::string& to, profile::Existing existing) override {
        return system_.Rename(from, to, existing);
    }
    bool Delete(const std::string& path) override { return system_.Delete(path); }
    bool FlushFolder(const std::string& folder) override { return system_.FlushFolder(folder); }

private:
    profile::FileOps& system_ = profile::SystemFileOps();
};

// The working names a save of the file uses in the temporary folder.
inline std::optional<profile::WorkingNames> TemporaryNamesOf(const std::string& file) {
    const profile::Target target = profile::InspectTarget(file);
    return profile::InTemporaryFolder(target.file, target.index);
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
