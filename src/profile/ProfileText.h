// placeholder until the byte-for-byte editor lands
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ProfileValue.h"

namespace profile {

inline std::optional<std::string> WithValuesSet(std::string_view, const char*, const std::vector<ProfileValue>&) {
    return std::nullopt;
}

}  // namespace profile
