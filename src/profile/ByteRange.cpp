#include "ByteRange.h"

#include <algorithm>

namespace profile {

ByteRange RangeToWrite(std::string_view before, std::string_view after) {
    const std::size_t shorter = std::min(before.size(), after.size());
    std::size_t at = 0;
    while (at < shorter && before[at] == after[at]) ++at;
    // Whole pages: a page the write touches may be lost whole, so every byte
    // of it is the write's (and the journal's), none taken from the file.
    at = at / kWritePage * kWritePage;
    ByteRange range{at, before.size(), after.size(), 0};
    // At one length the tail that stays is left out too; at another length
    // every byte after the first change moves, and is written.
    if (before.size() == after.size()) {
        std::size_t end = before.size();
        while (end > at && before[end - 1] == after[end - 1]) --end;
        end = std::min(before.size(), (end + kWritePage - 1) / kWritePage * kWritePage);
        range.oldEnd = range.newEnd = end;
        range.tail = before.size() - end;
    }
    return range;
}

}  // namespace profile
