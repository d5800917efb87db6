// What a failing case leaves behind: the window tree of the launcher and a
// screenshot, kept in the build tree (build\test-evidence\), named after the
// running test, so that the file a failure message names is still there
// after the test's temporary folder is gone.
#pragma once

#include <windows.h>

#include <string>

namespace e2e {

// The folder the evidence goes to, ending with '\'; made when missing.
std::string EvidenceFolder();
// Saves the screenshot and the window tree of process `pid` (none when 0)
// as "<suite>.<test>[-tag].bmp" and ".txt" and returns text for a failure
// message: the tree and the two files' paths.
std::string SaveEvidence(DWORD pid, const std::string& tag = {});

}  // namespace e2e
