/*
 * Tests the breadboard model: its supply and analog scaling, the edits of parts and cables, and
 * the update that solves the circuit and feeds the simulated board. An update takes a snapshot of
 * the simulator, works out the input levels and calls perform only when something has to be
 * written, so the tests count performs as well as reading the inputs. The circuit carries readings
 * and a record of driven inputs from one update to the next, which is why the order of edits and
 * updates matters in the later tests.
 */
#include "breadboard/BreadboardCircuit.h"

#include "core/breadboard/BoardSimFixture.h"
#include "core/breadboard/BreadboardFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Hole = BreadboardHole;
using Kind = ComponentKind;
using testing::BoardSim;
using testing::testId;

BreadboardCircuit circuitOn(const BoardPinout& pinout, bool braxo = false) {
    BreadboardCircuit circuit;
    circuit.pinout = pinout;
    circuit.braxo = braxo;
    return circuit;
}

// Takes everything from the school board except the name and the supply text, so the 3.3 V results
// below cannot come from different pins.
BoardPinout threeVoltBoard() {
    BoardPinout pinout = BoardPinout::braxoP();
    pinout.name = "Test 3V3";
    pinout.supply = "+3,3V";
    return pinout;
}

// The bench index counts only on the school board, where 3 gives 12 V and the unusable 7 and -1
// give 5 V. The 3.3 V board keeps its own supply even with index 3.
TEST(BreadboardCircuitTest, SupplyFollowsTheBoardAndTheBenchChoice) {
    const struct {
        BoardPinout pinout;
        std::int64_t index;
        double volts;
    } cases[] = {
        {BoardPinout::braxoP(), 0, 5}, {BoardPinout::braxoP(), 3, 12},
        {BoardPinout::braxoP(), 7, 5}, {BoardPinout::braxoP(), -1, 5},
        {threeVoltBoard(), 0, 3.3},    {threeVoltBoard(), 3, 3.3},
    };
    for (const auto& c : cases) {
        BreadboardCircuit circuit = circuitOn(c.pinout);
        circuit.supplyIndex = c.index;
        EXPECT_EQ(circuit.supplyVoltage(), c.volts) << c.pinout.name << " " << c.index;
    }
}

TEST(BreadboardCircuitTest, AnalogValuesFollowTheScale) {
    BoardPinout referenced = BoardPinout::esp32();
    // Scale 0 follows the board: 2.5 V of 5 V is 50 on the 0-100 range with braxo set, otherwise
    // 2.5 / 5 * 1023 = 511.5, rounded to 512. Scale 1 is 0-100, scale 2 is 0-1023 and scale 3 is
    // millivolts, which the unknown scale 99 also gets. An ADC reference replaces the supply as
    // divisor on scale 2: 2.5 / 3.1 * 1023 = 825.
    const struct {
        std::int64_t scale;
        bool braxo;
        std::optional<double> reference;
        double volts;
        int value;
    } cases[] = {
        {0, true, {}, 2.5, 50},    {0, false, {}, 2.5, 512}, {1, false, {}, 2.5, 50},
        {2, true, {}, 2.5, 512},   {2, true, 3.1, 2.5, 825}, {3, true, {}, 2.5, 2500},
        {99, true, {}, 2.5, 2500}, {0, true, {}, -1, 0},     {2, true, {}, -1, 0},
        {3, true, {}, -1, 0},      {3, true, {}, 40, 32767}, {1, true, {}, 1e300, 100},
        {3, true, {}, -1e300, 0},  {2, true, {}, 0.0025, 1},
    };
    // Results are held in range before they become an int: negative volts give 0, 40 V in
    // millivolts stops at the 16-bit limit 32767 and 1e300 V stops at 100. The smallest case,
    // 0.0025 V, is 0.51 of a step and rounds up to 1.
    for (const auto& c : cases) {
        BreadboardCircuit circuit;
        circuit.scale = c.scale;
        circuit.braxo = c.braxo;
        circuit.pinout.adcReference = c.reference;
        EXPECT_EQ(circuit.analogValue(c.volts), c.value) << c.scale << " " << c.volts;
    }
    BreadboardCircuit circuit;
    // The argument of analogFullScale matters only on scale 0, shown by the last check, where
    // false turns 100 into 1023.
    const std::pair<std::int64_t, int> full[] = {{0, 100}, {1, 100}, {2, 1023}, {3, 10000}};
    for (const auto& [scale, value] : full) {
        circuit.scale = scale;
        EXPECT_EQ(circuit.analogFullScale(true), value);
    }
    circuit.scale = 0;
    EXPECT_EQ(circuit.analogFullScale(false), 1023);
}

TEST(BreadboardCircuitTest, AnAnalogCableReachesThePinThatSharesTheInput) {
    // The ESP32 reads input 0 on pin 36; no micro:bit pin shares input 4.
    for (const BoardPinout* pinout : {&BoardPinout::esp32(), &BoardPinout::microbit()}) {
        // Works on addresses, so it relies on esp32() handing out the same object on each call.
        const bool esp = pinout == &BoardPinout::esp32();
        const int input = esp ? 0 : 4;
        BreadboardCircuit circuit = circuitOn(*pinout);
        circuit.cables.push_back(
            PlcCable::make(testId(1), PlcPinSource::ai(input), Hole::row("A", 3)));
        // Column 3 joins rows A and B, so this cable puts the full supply on the analog input.
        circuit.cables.push_back(PlcCable::make(testId(2), PlcPinSource::vcc(), Hole::row("B", 3)));
        BoardSim board;
        board.update(circuit);
        SCOPED_TRACE(pinout->name);
        EXPECT_EQ(circuit.isAnalogInputWired(input), esp);
        EXPECT_EQ(board.performs, esp ? 1 : 0);
        if (esp) {
            // 3.3 / 3.1 * 1023 would be 1089, so the value is held at full scale.
            EXPECT_EQ(board.sim->analogInput(0), 1023); // 3.3 V over a 3.1 V reference
        }
    }
    BreadboardCircuit braxo;
    braxo.cables.push_back(PlcCable::make(testId(1), PlcPinSource::ai(5), Hole::row("A", 3)));
    EXPECT_TRUE(braxo.isAnalogInputWired(5));
    EXPECT_FALSE(braxo.isAnalogInputWired(4));
}

// Pins count from 1 and the module keeps its four neighbouring columns. Pin 3 on column 2 would
// start it at column 0, so it is pushed to 1-4 and pin 3 ends on B3; pin 1 on column 29 would
// reach column 32, so the module stops at 27-30. A rail hole has no room for a row of pins, so
// there only the named pin moves.
TEST(BreadboardCircuitTest, MovingAModulePinMovesTheWholeModule) {
    const struct {
        Kind kind;
        int pin;
        Hole to;
        std::vector<Hole> holes;
    } cases[] = {
        {Kind::hcsr04,
         3,
         Hole::row("B", 2),
         {Hole::row("B", 1), Hole::row("B", 2), Hole::row("B", 3), Hole::row("B", 4)}},
        {Kind::lcdModule,
         1,
         Hole::row("C", 29),
         {Hole::row("C", 27), Hole::row("C", 28), Hole::row("C", 29), Hole::row("C", 30)}},
        {Kind::lcdModule,
         2,
         Hole::topPlus(9),
         {Hole::row("E", 10), Hole::topPlus(9), Hole::row("E", 12), Hole::row("E", 13)}},
    };
    for (const auto& c : cases) {
        BreadboardCircuit circuit;
        auto module = *PlacedComponent::module(c.kind, Hole::row("E", 10));
        // A value other than the default shows that the move keeps the part's settings and id
        // instead of placing a new module.
        module.temperatureCelsius = 30;
        circuit.components.push_back(module);
        circuit.movePin(module.id, c.pin, c.to);
        EXPECT_EQ(circuit.components[0].holes(), c.holes);
        EXPECT_EQ(circuit.components[0].temperatureCelsius, 30);
        EXPECT_EQ(circuit.components[0].id, module.id);
    }
}

TEST(BreadboardCircuitTest, EditsChangeOnlyWhatTheyName) {
    BreadboardCircuit circuit;
    circuit.components.push_back(
        PlacedComponent::make(testId(1), Kind::resistor, Hole::row("A", 29), Hole::row("A", 30)));
    circuit.components.push_back(
        PlacedComponent::make(testId(2), Kind::button, Hole::row("B", 1), Hole::row("B", 3)));
    circuit.cables.push_back(PlcCable::make(testId(3), PlcPinSource::dio(1), Hole::row("C", 1)));
    // Each pin is held at column 30 by itself: 29 + 3 and 30 + 3 both end there, so the shift does
    // not keep the distance between the pins.
    circuit.shiftComponent(testId(1), 3);
    EXPECT_EQ(circuit.components[0].pin1, Hole::row("A", 30));
    EXPECT_EQ(circuit.components[0].pin2, Hole::row("A", 30));
    circuit.toggleButton(testId(1)); // a resistor is no button
    EXPECT_FALSE(circuit.components[0].isPressed);
    circuit.toggleButton(testId(2));
    EXPECT_TRUE(circuit.components[1].isPressed);
    circuit.setButton(testId(2), false);
    EXPECT_FALSE(circuit.components[1].isPressed);
    circuit.moveCable(testId(3), Hole::topPlus(4));
    EXPECT_EQ(circuit.cables[0].hole, Hole::topPlus(4));

    // An edit with an unknown id must leave the whole circuit as it was, readings included, since
    // the comparison covers them too.
    const BreadboardCircuit before = circuit;
    circuit.removeComponent("nobody");
    circuit.removeCable("nobody");
    circuit.movePin("nobody", 1, Hole::topPlus(1));
    EXPECT_EQ(circuit, before);

    // Readings are kept by component id beside the components. Removing the part drops its
    // voltage, current and transistor state, but its device note stays, so a note may name a part
    // that is no longer there.
    circuit.componentVolts[testId(1)] = 1;
    circuit.ledCurrents[testId(1)] = 1;
    circuit.transistorStates[testId(1)] = true;
    circuit.deviceNotes[testId(1)] = "x";
    circuit.removeComponent(testId(1));
    EXPECT_TRUE(circuit.componentVolts.empty() && circuit.ledCurrents.empty() &&
                circuit.transistorStates.empty());
    EXPECT_EQ(circuit.deviceNotes.size(), 1u);
    circuit.removeCable(testId(3));
    EXPECT_TRUE(circuit.cables.empty());

    BreadboardCircuit other = circuit;
    other.pinout.supply = "+3,3V";
    EXPECT_EQ(other, circuit); // pin maps compare by name
    // A reading makes circuits unequal but is no part of the layout; the scale is, so changing it
    // breaks hasSameLayout.
    other.netVoltages["x"] = 1;
    EXPECT_NE(other, circuit);
    EXPECT_TRUE(other.hasSameLayout(circuit));
    other.scale = 2;
    EXPECT_FALSE(other.hasSameLayout(circuit));
}

/// A push button from pin 5 (an active-low input of the test board) to ground.
BreadboardCircuit buttonToGround(bool pressed) {
    BoardPinout pinout = BoardPinout::braxoP();
    pinout.name = "Test active-low";
    pinout.activeLowInputs = {5};
    BreadboardCircuit circuit = circuitOn(pinout, true);
    circuit.cables.push_back(PlcCable::make(testId(1), PlcPinSource::dio(5), Hole::row("A", 3)));
    circuit.cables.push_back(PlcCable::make(testId(2), PlcPinSource::gnd(), Hole::topMinus(1)));
    // The button joins column 3, where the cable from pin 5 ends, to the minus rail fed by the
    // ground cable. Pressed, it pulls the input to ground.
    auto button =
        PlacedComponent::make(testId(3), Kind::button, Hole::row("B", 3), Hole::topMinus(3));
    button.isPressed = pressed;
    circuit.components.push_back(button);
    return circuit;
}

// The counter shows calls to the board, not single values. The comparison is with the simulator's
// present inputs, not just with the last level sent, so a level changed from elsewhere is noticed
// and put right.
TEST(BreadboardCircuitTest, AnUnchangedCircuitWritesNothing) {
    BoardSim board;
    BreadboardCircuit circuit = buttonToGround(true);
    board.update(circuit);
    EXPECT_EQ(board.performs, 1);
    EXPECT_EQ(board.sim->digitalInputs()[5], true); // pulled to ground reads 1
    board.performs = 0;
    board.update(circuit);
    board.update(circuit);
    EXPECT_EQ(board.performs, 0);
    // The program (or the user) changes the input: the breadboard writes its level back.
    board.sim->setDigitalInput(5, false);
    board.update(circuit);
    EXPECT_EQ(board.performs, 1);
    EXPECT_EQ(board.sim->digitalInputs()[5], true);
}

TEST(BreadboardCircuitTest, AnUnpluggedActiveLowInputIsReleasedOnce) {
    BoardSim board;
    BreadboardCircuit circuit = buttonToGround(true);
    board.update(circuit);
    circuit.removeCable(testId(1));
    board.performs = 0;
    board.update(circuit);
    EXPECT_EQ(board.performs, 1);
    EXPECT_EQ(board.sim->digitalInputs()[5], false);
    // Forgetting the pin is what makes the release happen once: the next update finds no driven
    // input left and performs nothing.
    EXPECT_FALSE(circuit.lastPlcDigitalInputs.contains(5));
    board.performs = 0;
    board.update(circuit);
    EXPECT_EQ(board.performs, 0);

    // An empty circuit only releases; its readings stay.
    BreadboardCircuit empty = buttonToGround(true);
    board.update(empty);
    const auto readings = empty.netVoltages;
    // The cleared circuit has no cable to show that pin 5 was driven, so the record of driven
    // inputs must outlast clear() for the next update to release it.
    empty.clear();
    board.performs = 0;
    board.update(empty);
    EXPECT_EQ(board.performs, 1);
    EXPECT_EQ(empty.netVoltages, readings);
}

TEST(BreadboardCircuitTest, AnalogInputsAreWrittenOnlyWhenTheyDiffer) {
    BoardSim board;
    BreadboardCircuit circuit;
    circuit.loadTMP36Example();
    board.update(circuit);
    EXPECT_EQ(board.sim->analogInput(0), 15); // 0.75 V of 5 V on the 0-100 scale
    board.performs = 0;
    board.update(circuit);
    EXPECT_EQ(board.performs, 0);
    // The sensor gives 0.5 V plus 10 mV per degree: 75 °C makes 1.25 V, a quarter of 5 V, so the
    // input reads 25.
    circuit.components[0].temperatureCelsius = 75;
    board.update(circuit);
    EXPECT_EQ(board.sim->analogInput(0), 25);
}

} // namespace
} // namespace tarvik

#include "breadboard/BreadboardLayout.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace tarvik {
namespace {

// Negative pins, columns 0 and 45, the letter "K", huge indices and reals: the layout
// still solves and feeds the board.
TEST(BreadboardCircuitTest, ALayoutOffTheBoardStillSolves) {
    std::ifstream in(std::filesystem::path(TARVIK_FUZZ_CORPUS_DIR) /
                         "BreadboardLayout/offboard.json",
                     std::ios::binary);
    const auto layout = BreadboardLayout::fromJson(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    ASSERT_TRUE(layout);
    BreadboardCircuit circuit;
    circuit.components = layout->components;
    circuit.cables = layout->cables;
    circuit.supplyIndex = layout->supplyIndex;
    circuit.scale = layout->scale;
    testing::BoardSim board;
    // The time steps are as extreme as the layout: a huge one and a negative one must both come to
    // an end, and the checks look at the state after the second.
    board.update(circuit, 1e300);
    board.update(circuit, -1);
    EXPECT_EQ(circuit.supplyVoltage(), 5);
    // Voltages prove that the circuit was really solved, as an empty one would leave this map
    // untouched.
    EXPECT_FALSE(circuit.netVoltages.empty());
    EXPECT_EQ(circuit.deviceNotes.begin()->second, "Bez napájení (VCC a GND)");
}

} // namespace
} // namespace tarvik
