#pragma once

#include "catalog/BlockDef.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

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
    constexpr SimValue() : m_type(PinDataType::boolean), m_bits(0) {}
    constexpr SimValue(bool value) : m_type(PinDataType::boolean), m_bits(value ? 1 : 0) {}
    constexpr SimValue(std::int16_t value)
        : m_type(PinDataType::integer), m_bits(static_cast<std::uint16_t>(value)) {}
    constexpr SimValue(std::int32_t value)
        : m_type(PinDataType::longInt), m_bits(static_cast<std::uint32_t>(value)) {}
    constexpr SimValue(float value)
        : m_type(PinDataType::floating), m_bits(std::bit_cast<std::uint32_t>(value)) {}

    /// The zero of a pin type; `any` makes an int.
    static constexpr SimValue zero(PinDataType type);
    /// The value of a pin's VALUE text: a missing text counts as "0"; blanks and tabs around
    /// it are dropped and "," reads as "."; text that is no number gives 0. Integer types
    /// round halves away from zero (unlike run-time conversions).
    static SimValue fromText(const std::optional<std::string>& text, PinDataType type);

    /// boolean, integer, longInt or floating; never `any`.
    PinDataType type() const { return m_type; }

    // The reads below run for every pin of every block on every tick, so they live here
    // where the behaviours can inline them.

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
    /// The value as a number for graphs and scales: bits 1 or 0, integers exact (never
    /// through a float), floats widened.
    double number() const;
    /// The value as a pin of that type holds it (`any` as int).
    SimValue converted(PinDataType type) const;
    /// The value, which is known to be of `type` (not `any`), tagged so at compile time: its
    /// reads then compile to plain reads of the payload, with no look at the type.
    template <PinDataType type> SimValue known() const {
        static_assert(type != PinDataType::any);
        assert(m_type == type);
        SimValue value;
        value.m_type = type;
        value.m_bits = m_bits;
        if (type == PinDataType::boolean && m_bits > 1) {
            // Only the bool constructor makes bits, and it gives them 1 or 0.
            __builtin_unreachable();
        }
        return value;
    }
    /// Takes the payload of a value known to be of this one's type, leaving the type as it is.
    void takePayload(const SimValue& sameType) {
        assert(m_type == sameType.m_type);
        m_bits = sameType.m_bits;
    }

    /// The text the canvas shows: "1" / "0" for bits, decimal integers, and for floats "%.0f"
    /// when whole and below 10000000 in magnitude, else "%g".
    std::string description() const;

    /// Same type and equal payload; floats compare as floats (NaN equals nothing).
    bool operator==(const SimValue& other) const;

private:
    bool truth() const;
    /// A float as the integer types take it: rounded half to even, then saturated. Out of line
    /// and cold, so that the integer reads inlined into the blocks stay short: the integer
    /// pins of a running program almost always meet integers.
    [[gnu::cold]] static std::int64_t roundedFloat(float value);

    // The payload as plain bits rather than a union: the compiler then keeps values that are
    // passed around by value in registers.
    constexpr bool asBool() const { return m_bits != 0; }
    constexpr std::int16_t asInt() const {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(m_bits));
    }
    constexpr std::int32_t asLong() const { return static_cast<std::int32_t>(m_bits); }
    constexpr float asFloat() const { return std::bit_cast<float>(m_bits); }
    /// Floats and, like them, the type that is never stored.
    constexpr bool isFloat() const {
        return m_type == PinDataType::floating || m_type == PinDataType::any;
    }

    PinDataType m_type;
    std::uint32_t m_bits;
};

/// The type of a SimValue made from a T (bool, std::int16_t, std::int32_t or float).
template <typename T> constexpr PinDataType pinTypeOf() {
    if constexpr (std::is_same_v<T, bool>) {
        return PinDataType::boolean;
    } else if constexpr (std::is_same_v<T, std::int16_t>) {
        return PinDataType::integer;
    } else if constexpr (std::is_same_v<T, std::int32_t>) {
        return PinDataType::longInt;
    } else {
        static_assert(std::is_same_v<T, float>);
        return PinDataType::floating;
    }
}

constexpr SimValue SimValue::zero(PinDataType type) {
    switch (type) {
    case PinDataType::boolean:
        return SimValue(false);
    case PinDataType::longInt:
        return SimValue(std::int32_t{0});
    case PinDataType::floating:
        return SimValue(0.0f);
    case PinDataType::integer:
    case PinDataType::any:
        break;
    }
    return SimValue(std::int16_t{0});
}

// The payload of a bit, an int and a long is zero exactly when the value is, and its low 16
// bits are the int word of each; only floats need a conversion.

inline bool SimValue::truth() const {
    // A float is zero when all but its sign bit are; NaN has some set. Without a float
    // comparison this stays one masked test, for every type.
    const std::uint32_t significant = isFloat() ? 0x7FFFFFFFu : 0xFFFFFFFFu;
    return (m_bits & significant) != 0;
}

inline std::int16_t SimValue::intValue() const {
    if (isFloat()) {
        return static_cast<std::int16_t>(roundedFloat(asFloat()));
    }
    return asInt();
}

inline std::int32_t SimValue::longValue() const {
    if (m_type == PinDataType::integer) {
        return asInt();
    }
    if (isFloat()) {
        return static_cast<std::int32_t>(roundedFloat(asFloat()));
    }
    return asLong();
}

inline float SimValue::floatValue() const {
    switch (m_type) {
    case PinDataType::boolean:
        return asBool() ? 1.0f : 0.0f;
    case PinDataType::integer:
        return static_cast<float>(asInt());
    case PinDataType::longInt:
        return static_cast<float>(asLong());
    case PinDataType::floating:
    case PinDataType::any:
        break;
    }
    return asFloat();
}

inline double SimValue::number() const {
    switch (m_type) {
    case PinDataType::integer:
        return asInt();
    case PinDataType::longInt:
        return asLong();
    case PinDataType::boolean:
    case PinDataType::floating:
    case PinDataType::any:
        break;
    }
    return floatValue();
}

inline bool SimValue::operator==(const SimValue& other) const {
    if (m_type != other.m_type) {
        return false;
    }
    switch (m_type) {
    case PinDataType::boolean:
        return asBool() == other.asBool();
    case PinDataType::integer:
        return asInt() == other.asInt();
    case PinDataType::longInt:
        return asLong() == other.asLong();
    case PinDataType::floating:
    case PinDataType::any:
        break;
    }
    return asFloat() == other.asFloat();
}

} // namespace tarvik
