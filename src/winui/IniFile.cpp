/*
 * Reads and writes text and integers in one INI file through the system's private profile calls,
 * with ReadInteger built on ReadString.
 */
#include "IniFile.h"

#include "Error.h"
#include "IntegerText.h"

namespace winui {

namespace {
constexpr DWORD kValueBufferSize = 2048;
}

std::string IniFile::ReadString(const char* section, const char* key, const char* fallback) const {
    char buffer[kValueBufferSize];
    // The returned length leaves out the terminator; a longer value arrives cut to 2047 bytes.
    const DWORD length = ::GetPrivateProfileStringA(section, key, fallback, buffer, kValueBufferSize, path_.c_str());
    return std::string(buffer, length);
}

int IniFile::ReadInteger(const char* section, const char* key, int fallback) const {
    return ParseInteger(ReadString(section, key, "")).value_or(fallback);
}

void IniFile::WriteString(const char* section, const char* key, const std::string& value) const {
    if (!::WritePrivateProfileStringA(section, key, value.c_str(), path_.c_str()))
        throw Error("Unable to write to " + path_);
}

}  // namespace winui
