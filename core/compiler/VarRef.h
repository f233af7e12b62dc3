#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace tarvik {

/// The address of one board variable: a bit of an int RAM word, an int word, a long or a float.
struct VarRef {
    enum class Kind { bit, integer, longInt, floating };

    Kind kind = Kind::integer;
    /// The word of a bit, else the variable number in its area.
    int index = 0;
    /// 0-15 for a bit, 0 otherwise.
    int bit = 0;

    static VarRef bitOf(int word, int bit) { return {Kind::bit, word, bit}; }
    static VarRef intWord(int index) { return {Kind::integer, index, 0}; }
    static VarRef longSlot(int index) { return {Kind::longInt, index, 0}; }
    static VarRef floatSlot(int index) { return {Kind::floating, index, 0}; }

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
