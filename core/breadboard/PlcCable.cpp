/*
 * Names and colours the board end of a breadboard cable, and builds cables that fall back to the
 * colour of their source.
 */
#include "breadboard/PlcCable.h"

namespace tarvik {

std::string PlcPinSource::label() const {
    switch (kind) {
    case Kind::dio:
        return "DIO" + std::to_string(number);
    case Kind::ai:
        return "AI" + std::to_string(number);
    case Kind::vcc:
        return "+5V";
    case Kind::gnd:
        break;
    }
    // Ground breaks out of the switch to here.
    return "GND";
}

JumperColor PlcPinSource::defaultCableColor() const {
    static constexpr JumperColor byPin[] = {JumperColor::green,  JumperColor::yellow,
                                            JumperColor::orange, JumperColor::blue,
                                            JumperColor::purple, JumperColor::white};
    switch (kind) {
    case Kind::dio: {
        // In C++ the remainder of a negative number is negative, so 6 is added to keep the index
        // in 0 to 5: pin 7 gives 1 (yellow), pin -1 gives 5 (white).
        const std::int64_t index = ((number % 6) + 6) % 6;
        return byPin[index];
    }
    case Kind::ai:
        return JumperColor::purple;
    case Kind::vcc:
        return JumperColor::red;
    case Kind::gnd:
        break;
    }
    return JumperColor::black;
}

PlcCable PlcCable::make(std::string id, PlcPinSource source, BreadboardHole hole,
                        std::optional<JumperColor> color) {
    const JumperColor drawn = color.value_or(source.defaultCableColor());
    return {std::move(id), source, std::move(hole), drawn};
}

} // namespace tarvik
