#pragma once

#include "breadboard/BreadboardHole.h"
#include "breadboard/ComponentKind.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvik {

/// The board end of a cable: a digital pin, an analog input, the supply or ground.
struct PlcPinSource {
    enum class Kind { dio, ai, vcc, gnd };

    Kind kind = Kind::gnd;
    /// The pin or input number of dio and ai; 0 otherwise.
    std::int64_t number = 0;

    static PlcPinSource dio(std::int64_t pin) { return {Kind::dio, pin}; }
    static PlcPinSource ai(std::int64_t input) { return {Kind::ai, input}; }
    static PlcPinSource vcc() { return {Kind::vcc, 0}; }
    static PlcPinSource gnd() { return {Kind::gnd, 0}; }

    bool operator==(const PlcPinSource&) const = default;

    /// "DIO3", "AI0", "+5V", "GND".
    std::string label() const;
    JumperColor defaultCableColor() const;
};

/// A cable from a board pin to a hole of the breadboard.
struct PlcCable {
    /// Upper-case UUID text.
    std::string id;
    PlcPinSource source;
    BreadboardHole hole;
    JumperColor color = JumperColor::blue;

    bool operator==(const PlcCable&) const = default;

    /// Without a colour the cable takes its source's default colour.
    static PlcCable make(std::string id, PlcPinSource source, BreadboardHole hole,
                         std::optional<JumperColor> color = std::nullopt);
};

} // namespace tarvik
