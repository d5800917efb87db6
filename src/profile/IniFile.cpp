/*
 * Reads each value afresh through the system's profile function; integers are read as text with an
 * empty fallback, so a missing key and unparsable text both yield the caller's number.
 */
#include "IniFile.h"

#include "IntegerText.h"

namespace profile {

namespace {
constexpr DWORD kValueBufferSize = IniFile::kLongestValue + 1;
}

std::string IniFile::ReadString(const char* section, const char* key, const char* fallback) const {
    char buffer[kValueBufferSize];
    const DWORD length = ::GetPrivateProfileStringA(section, key, fallback, buffer, kValueBufferSize, path_.c_str());
    return std::string(buffer, length);
}

int IniFile::ReadInteger(const char* section, const char* key, int fallback) const {
    return ParseInteger(ReadString(section, key, "")).value_or(fallback);
}

}  // namespace profile
