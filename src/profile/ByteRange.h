// The bytes a write in place changes: a new file's bytes differ from the
// old ones only from the page where they part, and, where both have one
// length, up to the page where they meet again; what lies outside is never
// written, so a cut write cannot harm it and the next start can take it
// from the file.
#pragma once

#include <cstddef>
#include <string_view>

namespace profile {

struct ByteRange {
    std::size_t at = 0;       // the first byte written
    std::size_t oldEnd = 0;   // the old bytes [at, oldEnd) are replaced ...
    std::size_t newEnd = 0;   // ... by the new bytes [at, newEnd)
    std::size_t tail = 0;     // at one length: the bytes after the pieces, the same in both
};

// The range in whole pages of the disk (the last one where the file ends).
constexpr std::size_t kWritePage = 4096;
ByteRange RangeToWrite(std::string_view before, std::string_view after);

}  // namespace profile
