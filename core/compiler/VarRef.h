#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace tarvik {

/// The address of one board variable: a bit of an int RAM word, an int word, a long or a float.
/// Eight bytes: a large program keeps one for every output of every block.
struct VarRef {
    enum class Kind : std::uint8_t { bit, integer, longInt, floating };

    Kind kind = Kind::integer;
    /// 0-15 for a bit, 0 otherwise; a bit asked for outside 0-15 stays outside, as -1 or 16.
    std::int16_t bit = 0;
    /// The word of a bit, else the variable number in its area.
    int index = 0;

    static VarRef bitOf(int word, int bit) {
        return {.kind = Kind::bit,
                .bit = static_cast<std::int16_t>(std::clamp(bit, -1, 16)),
                .index = word};
    }
    static VarRef intWord(int index) { return {.kind = Kind::integer, .index = index}; }
    static VarRef longSlot(int index) { return {.kind = Kind::longInt, .index = index}; }
    static VarRef floatSlot(int index) { return {.kind = Kind::floating, .index = index}; }

    /// The operand word naming this variable: word + 256 x bit for a bit, else 0x1000, 0x2000
    /// or 0x3000 plus the index.
    std::uint16_t operand() const;

    auto operator<=>(const VarRef&) const = default;
};

} // namespace tarvik

template <> struct std::hash<tarvik::VarRef> {
    std::size_t operator()(const tarvik::VarRef& ref) const noexcept {
        return std::hash<long long>()((static_cast<long long>(ref.kind) << 40) ^
                                      (static_cast<long long>(ref.index) << 8) ^ ref.bit);
    }
};
