/*
 * Records what was on screen for a failure message. The running test's name becomes a file name,
 * and the window tree is read once, so the saved text and the returned message agree.
 */
#include "Evidence.h"

#include <gtest/gtest.h>

#include "../../common/Files.h"
#include "Screen.h"

namespace e2e {

std::string EvidenceFolder() {
    const std::string wanted = testing_support::ProgramFolder() + "..\\test-evidence\\";
    char full[MAX_PATH + 1] = {};
    const DWORD length = ::GetFullPathNameA(wanted.c_str(), sizeof full, full, nullptr);
    // A result of 0 means failure and one beyond the buffer is the size needed; both fall back to
    // the unresolved path.
    const std::string folder = length && length < sizeof full ? std::string(full, length) : wanted;
    ::CreateDirectoryA(folder.c_str(), nullptr);
    return folder;
}

std::string SaveEvidence(DWORD pid, const std::string& tag) {
    std::string name = "no-test";
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        name = std::string(test->test_suite_name()) + "." + test->name();
    if (!tag.empty()) name += "-" + tag;
    // Parameterised tests have slashes in their names: "All/Suite.Case/0" becomes
    // "All_Suite.Case_0".
    for (char& c : name) {
        if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|' ||
            c == ' ')
            c = '_';
    }
    const std::string base = EvidenceFolder() + name;
    const std::string tree = pid ? DescribeWindows(pid) : std::string("(not started)\n");
    SaveScreenshot(base + ".bmp");
    testing_support::WriteFileBytes(base + ".txt", tree);
    return "\non screen:\n" + tree + "screenshot: " + base + ".bmp\nwindow tree: " + base + ".txt\n";
}

}  // namespace e2e
