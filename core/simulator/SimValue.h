#pragma once

#include "catalog/BlockDef.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

/// Rounds to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4),
/// whatever rounding mode the process runs in.
double roundHalfEven(double value);
/// The one way a float becomes an integer: NaN gives 0, values beyond the 64-bit range give
/// its extremes, everything else is truncated toward zero. Callers keep the low bits they need.
std::int64_t saturatingInt(double value);

/// One value of the running program, tagged with its PLC data type: a bit, the 16-bit int
/// word, the 32-bit long word or the 32-bit real. The type follows the C++ type it is made
/// from: a plain `int` expression makes a long, so an int word needs a std::int16_t.
class SimValue {
public:
    constexpr SimValue() : m_type(PinDataType::boolean), m_bool(false) {}
    constexpr SimValue(bool value) : m_type(PinDataType::boolean), m_bool(value) {}
    constexpr SimValue(std::int16_t value) : m_type(PinDataType::integer), m_int(value) {}
    constexpr SimValue(std::int32_t value) : m_type(PinDataType::longInt), m_long(value) {}
    constexpr SimValue(float value) : m_type(PinDataType::floating), m_float(value) {}

    /// The zero of a pin type; `any` makes an int.
    static SimValue zero(PinDataType type);
    /// The value of a pin's VALUE text: a missing text counts as "0"; blanks and tabs around
    /// it are dropped and "," reads as "."; text that is no number gives 0. Integer types
    /// round halves away from zero (unlike run-time conversions).
    static SimValue fromText(const std::optional<std::string>& text, PinDataType type);

    /// boolean, integer, longInt or floating; never `any`.
    PinDataType type() const { return m_type; }

    /// The truth of the value exclusive-or the flag: numbers are true when not zero (both
    /// float zeros are false, a NaN is true).
    bool isTrue(bool inverted = false) const { return inverted != truth(); }
    /// As a 16-bit word: longs keep their low 16 bits; floats round half to even, saturate
    /// and keep their low 16 bits.
    std::int16_t intValue() const;
    /// As a 32-bit word: ints sign-extend; floats round half to even, saturate and keep their
    /// low 32 bits.
    std::int32_t longValue() const;
    float floatValue() const;
    /// The value as a pin of that type holds it (`any` as int).
    SimValue converted(PinDataType type) const;

    /// The text the canvas shows: "1" / "0" for bits, decimal integers, and for floats "%.0f"
    /// when whole and below 10000000 in magnitude, else "%g".
    std::string description() const;

    /// Same type and equal payload; floats compare as floats (NaN equals nothing).
    bool operator==(const SimValue& other) const;

private:
    bool truth() const;

    PinDataType m_type;
    union {
        bool m_bool;
        std::int16_t m_int;
        std::int32_t m_long;
        float m_float;
    };
};

} // namespace tarvik
