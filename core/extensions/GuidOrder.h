#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik {

// Extension GUIDs compare without regard to letter case. These look them up without building
// an upper-cased copy: every placed block of a project is looked up this way.

inline constexpr char upperASCII(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string upperCasedGuid(std::string_view guid) {
    std::string result(guid);
    std::transform(result.begin(), result.end(), result.begin(), upperASCII);
    return result;
}

/// FNV-1a over the upper-cased bytes.
struct GuidHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view guid) const {
        std::uint64_t hash = 14695981039346656037ull;
        for (char c : guid) {
            hash = (hash ^ static_cast<unsigned char>(upperASCII(c))) * 1099511628211ull;
        }
        return static_cast<std::size_t>(hash);
    }
};

struct GuidEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](char x, char y) { return upperASCII(x) == upperASCII(y); });
    }
};

} // namespace tarvik
