// The two sets of values the saver writes by turns, told apart by a letter.
#pragma once

#include <string>
#include <vector>

#include "../../src/profile/SafeProfileSave.h"

namespace saver {

// The 24 keys of the launcher; the paths of set 'b' are longer, so the file
// grows and shrinks from one save to the next.
inline std::vector<profile::ProfileValue> Values(char set) {
    static const char* const kKeys[] = {"Edit1",  "Edit2",  "Edit3",  "Edit4",  "Edit5",  "Edit6",
                                        "Edit7",  "Edit8",  "Edit9",  "Edit10", "Edit11", "Edit12",
                                        "check1", "check2", "check3", "check4", "check5", "check6",
                                        "check7", "check8", "check9", "check10", "check11", "check12"};
    std::vector<profile::ProfileValue> values;
    for (int i = 0; i < 24; ++i) {
        const std::string n = std::to_string(i % 12 + 1);
        if (i < 12) {
            values.push_back({kKeys[i], set == 'a' ? "C:\\a\\bot" + n + ".exe"
                                                   : "D:\\" + std::string(40, 'b') + "\\bot" + n + ".exe"});
        } else {
            values.push_back({kKeys[i], set == 'a' ? "1" : "0"});
        }
    }
    return values;
}

}  // namespace saver
