// A profile (INI) file, read one value at a time through the system's
// profile functions; SafeProfileSave.h writes it. No handle stays open
// between calls.
#pragma once

#include <windows.h>

#include <string>

namespace profile {

class IniFile {
public:
    explicit IniFile(std::string path) : path_(std::move(path)) {}

    const std::string& Path() const { return path_; }

    // At most 2047 characters of a value arrive.
    static constexpr std::size_t kLongestValue = 2047;
    std::string ReadString(const char* section, const char* key, const char* fallback) const;
    // The value read as ParseInteger reads it; the fallback when not a number.
    int ReadInteger(const char* section, const char* key, int fallback) const;

private:
    std::string path_;
};

}  // namespace profile
