// The journal of a write in place: what the next start needs to finish that
// write, or to see that it finished or that someone else wrote the file
// since, from content alone. It names its file by what the system says it
// is (the volume's serial number and the file's index on it, which stay when
// a folder is renamed or a drive comes back under another letter), and holds
// only what the write changes: where the old and new bytes part, the old
// bytes from there and the new ones (ByteRange.h), the lengths and a
// checksum of each whole file. What the write never touches, the file
// itself keeps. A checksum over the journal closes it: a journal cut off
// while it was written fails it, and such a journal was never relied on
// (the write in place begins only once the journal is whole on the disk).
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "OpenFileFacts.h"

namespace profile {

// The pieces are views: into the files a journal is made of, or into the
// journal's own bytes once read (which it then holds), so that a journal
// of a large file is never copied.
struct Journal {
    FileIdentity file;
    std::uint64_t oldSize = 0, newSize = 0;
    std::uint64_t oldSum = 0, newSum = 0;  // FNV-1a of each whole file
    std::uint64_t at = 0;                  // where they part
    std::string_view oldPiece;             // the old bytes the write replaces, from `at`
    std::string_view newPiece;             // the new bytes it writes there
    std::shared_ptr<const std::string> bytes;  // what a journal read holds its pieces in
};

// The journal of the write that makes `before` into `after`, which must
// outlive it.
Journal JournalOf(const FileIdentity& file, std::string_view before, std::string_view after);

std::string EncodeJournal(const Journal& journal);
// Nothing when the bytes are no whole journal (cut off, or not one at all).
// A journal of release 0.4, which held both files whole, reads too.
std::optional<Journal> DecodeJournal(std::string bytes);

// The largest journal read: one of the largest file with every byte changed.
constexpr ULONGLONG kLargestJournal = 2 * (64ull * 1024 * 1024) + 64 * 1024;

// The old or the new file whole, from the file as it is now: the bytes the
// write never touches taken from it, the rest from the journal; nothing
// when the result is not that file (its checksum fails: bytes the write
// never touches changed).
std::optional<std::string> OldFileFrom(const std::string& fileBytes, const Journal& journal);
std::optional<std::string> NewFileFrom(const std::string& fileBytes, const Journal& journal);

// Whether the file's bytes are what a cut write of the journal's can leave:
// a length between the old one and the new one, and within the pieces'
// shorter length every byte the old one, the new one or zero (a page that
// did not reach the disk); past it, anything the disk gave. That the bytes
// outside what the write touches are the file's own is for OldFileFrom and
// NewFileFrom to tell (their checksums).
bool IsCutWrite(const std::string& fileBytes, const Journal& journal);

}  // namespace profile
