/*
 * Compares the whole count, not its last digit, so 22 takes `many` just as 5 does, and so do
 * negative counts.
 */
#include "CzechNoun.h"

namespace tarvik {

std::string_view CzechNoun::after(std::int64_t count) const {
    if (count == 1) {
        return one;
    }
    if (count >= 2 && count <= 4) {
        return few;
    }
    return many;
}

std::string CzechNoun::counted(std::int64_t count) const {
    std::string text = std::to_string(count);
    text += ' ';
    text += after(count);
    return text;
}

} // namespace tarvik
