// The one checksum of the program's own files and names: FNV-1a, 64 bits.
#pragma once

#include <cstdint>
#include <string_view>

namespace profile {

inline std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t sum = 14695981039346656037ull) {
    for (const char c : bytes) sum = (sum ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return sum;
}

}  // namespace profile
