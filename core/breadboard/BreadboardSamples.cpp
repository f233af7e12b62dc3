// The ready-made sample circuits, fitted to the board the breadboard is attached to.

#include "breadboard/BreadboardCircuit.h"

#include "Uuid.h"

namespace tarvik {

namespace {

using Hole = BreadboardHole;
using Kind = ComponentKind;

// Shorthands for the holes of rows A to E. The samples count on the holes of one column being
// connected: a cable in a(8) feeds a resistor that starts in b(8).
Hole a(std::int64_t column) {
    return Hole::row("A", column);
}
Hole b(std::int64_t column) {
    return Hole::row("B", column);
}
Hole c(std::int64_t column) {
    return Hole::row("C", column);
}
Hole d(std::int64_t column) {
    return Hole::row("D", column);
}
Hole e(std::int64_t column) {
    return Hole::row("E", column);
}

/// Collects a sample's parts and cables, each with a fresh id.
struct Sample {
    std::vector<PlacedComponent> parts;
    std::vector<PlcCable> cables;

    // The reference points into parts and may dangle once another part is added, so callers use it
    // within the same statement, as in part(...).resistanceIndex = 6.
    PlacedComponent& part(Kind kind, Hole pin1, Hole pin2,
                          std::optional<Hole> pin3 = std::nullopt) {
        parts.push_back(PlacedComponent::make(newUuidText(), kind, std::move(pin1), std::move(pin2),
                                              std::move(pin3)));
        return parts.back();
    }
    void wire(Hole from, Hole to, JumperColor color) {
        // A jumper between two holes is a component and goes into parts; cables holds only the
        // connections from a board pin to a hole.
        part(Kind::wire, std::move(from), std::move(to)).wireColor = color;
    }
    void cable(PlcPinSource source, Hole hole, JumperColor color) {
        cables.push_back(PlcCable::make(newUuidText(), source, std::move(hole), color));
    }
    /// The supply on the upper plus rail and ground on the upper minus rail, at column 1.
    void rails() {
        cable(PlcPinSource::vcc(), Hole::topPlus(1), JumperColor::red);
        cable(PlcPinSource::gnd(), Hole::topMinus(1), JumperColor::black);
    }
};

} // namespace

std::int64_t BreadboardCircuit::exampleOutputPin() const {
    if (pinout.name == BoardPinout::esp32().name || pinout.name == BoardPinout::esp8266().name) {
        return 16;
    }
    // Looks for the pin that carries dout 4 and returns its board number, which may differ from 4.
    // Without such a pin the result is 4 itself.
    for (const BoardPinout::Pin& pin : pinout.pins) {
        if (pin.dout == 4) {
            return pin.number;
        }
    }
    return 4;
}

std::int64_t BreadboardCircuit::exampleServoPin() const {
    const std::string& name = pinout.name;
    if (name == BoardPinout::esp32().name) {
        return 23;
    }
    if (name == BoardPinout::esp8266().name) {
        return 16;
    }
    if (name == BoardPinout::zariZez().name) {
        return 6;
    }
    if (name == BoardPinout::microbit().name) {
        return 8;
    }
    return 3;
}

std::int64_t BreadboardCircuit::exampleDallasPin() const {
    const std::string& name = pinout.name;
    if (name == BoardPinout::esp32().name) {
        return 4;
    }
    if (name == BoardPinout::esp8266().name) {
        return 14;
    }
    if (name == BoardPinout::zariZez().name) {
        return 7;
    }
    // Boards without a case above end up here, the micro:bit among them, although exampleServoPin
    // treats it separately.
    return 2;
}

// Where channel 0 shares a digital pin, the cable has to start from that pin. The solver still
// reports its voltage under the analog input, through sharedAnalogPins, as long as the pin is not
// driven as an output.
PlcPinSource BreadboardCircuit::analogInput0Source() const {
    for (const auto& [pin, channel] : pinout.sharedAnalogPins) {
        if (channel == 0) {
            return PlcPinSource::dio(pin);
        }
    }
    return PlcPinSource::ai(0);
}

void BreadboardCircuit::replaceLayout(std::vector<PlacedComponent> parts,
                                      std::vector<PlcCable> wires) {
    components = std::move(parts);
    cables = std::move(wires);
    // These hold values computed for the parts just replaced, so they go together with them.
    componentVolts.clear();
    ledCurrents.clear();
    transistorStates.clear();
}

// The output pin charges the capacitor through the resistor, and the analog input measures column
// 14 between them. The parts keep their starting values, 10 kΩ and 100 µF, which gives a time
// constant of 1 s. No supply cable is needed, as the output pin is the source.
void BreadboardCircuit::loadRCExample() {
    Sample s;
    s.cable(PlcPinSource::gnd(), Hole::topMinus(1), JumperColor::black);
    s.cable(PlcPinSource::dio(exampleOutputPin()), a(8), JumperColor::green);
    s.cable(analogInput0Source(), c(14), JumperColor::purple);
    s.part(Kind::resistor, b(8), b(14));
    s.part(Kind::capacitor, d(14), d(19));
    s.wire(e(19), Hole::topMinus(19), JumperColor::black);
    replaceLayout(std::move(s.parts), std::move(s.cables));
}

// The current runs from the plus rail through the button (columns 8 to 12), the resistor (12 to
// 17) and the LED (17 to 21) to ground. Index 6 is 220 Ω. The LED's first pin has to be the one
// towards the supply, since the solver takes pin1 as the anode.
void BreadboardCircuit::loadLedButtonExample() {
    Sample s;
    s.rails();
    s.wire(Hole::topPlus(8), a(8), JumperColor::red);
    s.part(Kind::button, b(8), b(12));
    s.part(Kind::resistor, c(12), c(17)).resistanceIndex = 6;
    s.part(Kind::led, d(17), d(21));
    s.wire(e(21), Hole::topMinus(21), JumperColor::black);
    replaceLayout(std::move(s.parts), std::move(s.cables));
}

// The output pin drives the middle pin through 1 kΩ (index 0). Once the transistor is on, the
// solver joins columns 11 and 13, so the 220 Ω resistor between the supply and column 11 is what
// keeps the two rails from being shorted: at 5 V about 22 mA flow.
void BreadboardCircuit::loadTransistorExample() {
    Sample s;
    s.rails();
    s.cable(PlcPinSource::dio(exampleOutputPin()), a(6), JumperColor::green);
    s.part(Kind::resistor, b(6), b(12)).resistanceIndex = 0;
    s.part(Kind::transistor, c(11), c(12), c(13));
    s.wire(Hole::topPlus(7), a(7), JumperColor::red);
    s.part(Kind::resistor, b(7), b(11)).resistanceIndex = 6;
    s.wire(d(13), Hole::topMinus(13), JumperColor::black);
    replaceLayout(std::move(s.parts), std::move(s.cables));
}

void BreadboardCircuit::loadTMP36Example() {
    Sample s;
    s.rails();
    s.cable(analogInput0Source(), a(15), JumperColor::purple);
    // Pin order matters to the solver: supply on the first pin, output on the second, ground on
    // the third. At 25 °C the analog input sees about 0.75 V.
    s.part(Kind::temperature, b(14), b(15), b(16));
    s.wire(Hole::topPlus(14), a(14), JumperColor::red);
    s.wire(c(16), Hole::topMinus(16), JumperColor::black);
    replaceLayout(std::move(s.parts), std::move(s.cables));
}

void BreadboardCircuit::loadServoExample() {
    Sample s;
    s.rails();
    s.cable(PlcPinSource::dio(exampleServoPin()), a(10), JumperColor::orange);
    // The signal goes to the first pin, the supply to the second and ground to the third, the
    // order in which the solver checks a servo's power.
    s.part(Kind::servo, c(10), c(11), c(12));
    s.wire(Hole::topPlus(11), a(11), JumperColor::red);
    s.wire(a(12), Hole::topMinus(12), JumperColor::black);
    replaceLayout(std::move(s.parts), std::move(s.cables));
}

void BreadboardCircuit::loadDallasExample() {
    Sample s;
    s.rails();
    s.cable(PlcPinSource::dio(exampleDallasPin()), a(15), JumperColor::yellow);
    s.part(Kind::dallas, c(14), c(15), c(16));
    s.wire(a(14), Hole::topMinus(14), JumperColor::black);
    s.wire(a(16), Hole::topPlus(16), JumperColor::red);
    // Index 1 is 4.7 kΩ, from the data column 15 up to the plus rail by way of column 20. Without
    // it the solver finds no pull-up on the data line. Unlike the temperature sensor above, this
    // part has ground on its first pin and the supply on its third.
    s.part(Kind::resistor, d(15), d(20)).resistanceIndex = 1;
    s.wire(e(20), Hole::topPlus(20), JumperColor::red);
    replaceLayout(std::move(s.parts), std::move(s.cables));
}

void BreadboardCircuit::clear() {
    replaceLayout({}, {});
}

} // namespace tarvik
