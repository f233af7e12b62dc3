#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik {

/// The forms of a Czech noun after a number: "blok" (1), "bloky" (2–4), "bloků" (0, 5 and more).
struct CzechNoun {
    std::string_view one;
    std::string_view few;
    std::string_view many;

    /// The form that follows the count.
    std::string_view after(std::int64_t count) const;
    /// The count and its noun, "3 bloky".
    std::string counted(std::int64_t count) const;
};

// The nouns the program counts in several places.
inline constexpr CzechNoun blockNoun{"blok", "bloky", "bloků"};
inline constexpr CzechNoun pageNoun{"list", "listy", "listů"};
inline constexpr CzechNoun macroNoun{"makro", "makra", "maker"};
inline constexpr CzechNoun wireNoun{"spoj", "spoje", "spojů"};
inline constexpr CzechNoun projectNoun{"projekt", "projekty", "projektů"};

} // namespace tarvik
