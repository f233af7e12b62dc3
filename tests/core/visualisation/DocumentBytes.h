#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvik::testing_support {

/// A document text as the bytes a project stores.
inline std::vector<std::uint8_t> bytes(std::string_view text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

} // namespace tarvik::testing_support
