// The journal of a write in place: what the next start needs to finish that
// write, or to see that it finished or that someone else wrote the file
// since, from content alone. It names its file fully (the path the save
// wrote, the volume's serial number, the file's index on it), holds the
// file's old bytes and its new ones, and ends with a checksum over all of
// it: a journal cut off while it was written fails the checksum, and such a
// journal was never relied on (the write in place begins only once the
// journal is whole on the disk).
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace profile {

struct FileIdentity {
    std::string path;  // as the save used it
    DWORD volumeSerial = 0;
    ULONGLONG index = 0;
};

struct Journal {
    FileIdentity file;
    std::string oldBytes;
    std::string newBytes;
};

std::string EncodeJournal(const Journal& journal);
// Nothing when the bytes are no whole journal (cut off, or not one at all).
std::optional<Journal> DecodeJournal(const std::string& bytes);

// Whether the identity names the same file: the same volume and index, and
// the same path but for letter case.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

enum class FileState {
    New,    // the write in place finished
    Torn,   // the old bytes, or any mix a torn write of the new ones leaves
    Other,  // written since by someone else
};

// What the file's bytes are, against the journal: torn means a length
// between the old and the new one, and every byte the old one or the new
// one at its offset.
FileState StateOf(const std::string& fileBytes, const Journal& journal);

}  // namespace profile
