// Reads what the recorder wrote: one record per program start.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct StartRecord {
    std::map<std::string, std::string> fields;  // exe, cmd, argc, arg0.., cwd, flags, show, priority, created, pid, bits, wow64

    const std::string& operator[](const std::string& key) const;
    std::vector<std::string> Args() const;
};

// The records of a log file, in the order the processes were created.
// A missing file has none.
std::vector<StartRecord> ReadStartRecords(const std::string& logPath);

}  // namespace testing_support
