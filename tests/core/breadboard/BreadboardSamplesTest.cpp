/*
 * Covers the ready-made sample circuits of BreadboardCircuit and what loading or clearing leaves
 * behind. The pinout has to be set before a sample is loaded, since the loader takes its output,
 * servo, Dallas and analog pins from it. A load replaces parts and cables and creates new ids, so
 * two layouts are compared through shape, which leaves the ids out. Supply and scale survive a
 * load.
 */
#include "breadboard/BreadboardCircuit.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Hole = BreadboardHole;

// A copy of the Braxo P pinout in which no pin offers output 4 any more. The samples are still
// expected to settle on 4 for it, just as on the unchanged board.
BoardPinout withoutOutput4() {
    BoardPinout pinout = BoardPinout::braxoP();
    pinout.name = "Test";
    for (auto& pin : pinout.pins) {
        if (pin.dout == 4) {
            pin.dout.reset();
        }
    }
    return pinout;
}

TEST(BreadboardSamplesTest, SamplesTakeTheirPinsFromTheBoard) {
    // Analog input 0 can be a source of its own or a digital pin, depending on the board: the
    // ESP32 case expects dio(36) where Braxo P has ai(0).
    const struct {
        BoardPinout pinout;
        std::int64_t output;
        std::int64_t servo;
        std::int64_t dallas;
        PlcPinSource analog;
    } cases[] = {
        {BoardPinout::braxoP(), 4, 3, 2, PlcPinSource::ai(0)},
        {BoardPinout::esp32(), 16, 23, 4, PlcPinSource::dio(36)},
        {BoardPinout::esp8266(), 16, 16, 14, PlcPinSource::ai(0)},
        {BoardPinout::zariZez(), 4, 6, 7, PlcPinSource::dio(14)},
        {withoutOutput4(), 4, 3, 2, PlcPinSource::ai(0)},
    };
    for (const auto& c : cases) {
        BreadboardCircuit circuit;
        circuit.pinout = c.pinout;
        SCOPED_TRACE(c.pinout.name);
        EXPECT_EQ(circuit.exampleServoPin(), c.servo);
        EXPECT_EQ(circuit.exampleDallasPin(), c.dallas);
        EXPECT_EQ(circuit.analogInput0Source(), c.analog);
        if (c.pinout.name != "ZariZez") {
            EXPECT_EQ(circuit.exampleOutputPin(), c.output);
        }
        // Positions in the cable list are part of the check: in the RC sample cable 1 carries the
        // output and cable 2 the analog input, and in the other two cable 2 is the signal. One
        // circuit can serve all three because a load starts the list anew.
        circuit.loadRCExample();
        EXPECT_EQ(circuit.cables[1].source, PlcPinSource::dio(circuit.exampleOutputPin()));
        EXPECT_EQ(circuit.cables[2].source, c.analog);
        circuit.loadServoExample();
        EXPECT_EQ(circuit.cables[2].source, PlcPinSource::dio(c.servo));
        circuit.loadDallasExample();
        EXPECT_EQ(circuit.cables[2].source, PlcPinSource::dio(c.dallas));
    }
    BreadboardCircuit microbit;
    microbit.pinout = BoardPinout::microbit();
    EXPECT_EQ(microbit.exampleServoPin(), 8);
}

/// Everything of a layout but the ids.
std::vector<std::string> shape(const BreadboardCircuit& circuit) {
    // Parts come first and cables after them, in stored order, so a reordered list counts as a
    // difference. Holes appear by label, which keeps the column of a rail hole where the net id
    // would drop it.
    std::vector<std::string> rows;
    for (const PlacedComponent& part : circuit.components) {
        std::string row(rawValue(part.kind));
        for (const Hole& hole : part.holes()) {
            row += " " + hole.label();
        }
        row += " R" + std::to_string(part.resistanceIndex) + " " +
               std::string(rawValue(part.wireColor));
        rows.push_back(row);
    }
    for (const PlcCable& cable : circuit.cables) {
        rows.push_back(cable.source.label() + " " + cable.hole.label() + " " +
                       std::string(rawValue(cable.color)));
    }
    return rows;
}

TEST(BreadboardSamplesTest, ASampleLoadedTwiceHasTheSameLayoutWithNewIds) {
    using Loader = void (BreadboardCircuit::*)();
    const Loader loaders[] = {
        &BreadboardCircuit::loadRCExample,         &BreadboardCircuit::loadLedButtonExample,
        &BreadboardCircuit::loadTransistorExample, &BreadboardCircuit::loadTMP36Example,
        &BreadboardCircuit::loadServoExample,      &BreadboardCircuit::loadDallasExample};
    for (const Loader load : loaders) {
        // Both circuits start fresh, so equal shapes can't come from state left by an earlier
        // load.
        BreadboardCircuit first;
        (first.*load)();
        BreadboardCircuit second;
        (second.*load)();
        EXPECT_EQ(shape(first), shape(second));
        EXPECT_NE(first.components[0].id, second.components[0].id);
        EXPECT_NE(first.cables[0].id, second.cables[0].id);
    }
    BreadboardCircuit circuit;
    circuit.loadLedButtonExample();
    // Neighbouring parts meet in a shared column: A8 with B8, B12 with C12, C17 with D17 and D21
    // with E21, because rows A to E of a column are one net. The supply cables can sit in column
    // 1, since a rail is one net along its length. R6 is a position in the resistor table, not a
    // value, and the R2 on the other parts is just the default.
    EXPECT_EQ(shape(circuit), (std::vector<std::string>{
                                  "Propojka + (horní 8) A8 R2 Červená", "Tlačítko B8 B12 R2 Modrá",
                                  "Rezistor C12 C17 R6 Modrá", "LED dioda D17 D21 R2 Modrá",
                                  "Propojka E21 - (horní 21) R2 Černá", "+5V + (horní 1) Červená",
                                  "GND - (horní 1) Černá"}));
}

TEST(BreadboardSamplesTest, ASampleReplacesOnlyTheLayoutAndItsCharges) {
    BreadboardCircuit circuit;
    // Entry 3 of the supply voltages is 12 V, which is read back below to show that loading keeps
    // the choice.
    circuit.supplyIndex = 3;
    circuit.scale = 2;
    // One entry in every map shows which maps a load empties and which it leaves.
    circuit.componentVolts["x"] = 1;
    circuit.ledCurrents["x"] = 1;
    circuit.transistorStates["x"] = true;
    circuit.netVoltages["x"] = 1;
    circuit.deviceNotes["x"] = "n";
    circuit.lastPlcDigitalInputs[3] = true;
    circuit.loadRCExample();
    EXPECT_TRUE(circuit.componentVolts.empty() && circuit.ledCurrents.empty() &&
                circuit.transistorStates.empty());
    EXPECT_EQ(circuit.supplyVoltage(), 12);
    EXPECT_EQ(circuit.scale, 2);
    // Neither the load nor clear touches net voltages, device notes or the last inputs, so code
    // reading them after a clear still sees the old results.
    circuit.clear();
    EXPECT_TRUE(circuit.components.empty() && circuit.cables.empty());
    EXPECT_EQ(circuit.netVoltages.size(), 1u);
    EXPECT_EQ(circuit.deviceNotes.size(), 1u);
    EXPECT_EQ(circuit.lastPlcDigitalInputs.size(), 1u);
}

} // namespace
} // namespace tarvik
