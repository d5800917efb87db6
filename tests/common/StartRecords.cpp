/*
 * Parses a log of one line per record, made of tab-separated key=value fields, into maps that
 * answer a missing key with an empty string, and sorts the records by their "created" field.
 */
#include "StartRecords.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace testing_support {

const std::string& StartRecord::operator[](const std::string& key) const {
    static const std::string none;
    const auto found = fields.find(key);
    return found == fields.end() ? none : found->second;
}

std::vector<std::string> StartRecord::Args() const {
    std::vector<std::string> args;
    // No argc field means no arguments; text that does not begin with a number makes std::stoi
    // throw.
    const int count = std::stoi((*this)["argc"].empty() ? "0" : (*this)["argc"]);
    for (int i = 0; i < count; ++i) args.push_back((*this)["arg" + std::to_string(i)]);
    return args;
}

std::vector<StartRecord> ReadStartRecords(const std::string& logPath) {
    std::vector<StartRecord> records;
    std::ifstream in(logPath, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        StartRecord record;
        std::istringstream fields(line);
        std::string field;
        while (std::getline(fields, field, '\t')) {
            const auto equals = field.find('=');
            // Only the first '=' splits, so a value may hold more of them: arg1=a=b gives arg1 the
            // value a=b.
            if (equals != std::string::npos) record.fields[field.substr(0, equals)] = field.substr(equals + 1);
        }
        records.push_back(std::move(record));
    }
    // Records with equal times keep their order in the log.
    std::stable_sort(records.begin(), records.end(), [](const StartRecord& a, const StartRecord& b) {
        return a["created"] < b["created"];  // fixed-width hex: text order is time order
    });
    return records;
}

}  // namespace testing_support
