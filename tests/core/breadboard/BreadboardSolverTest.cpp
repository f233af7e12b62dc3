/*
 * Builds small breadboard layouts in code, solves them, and compares net voltages, currents and
 * part states with values worked out by hand. A TestLayout collects cables from board pins and
 * parts on holes; a TestSolve holds the board's side, such as output levels, pull-ups and
 * capacitor voltages, and is called with the layout. Values are picked out of the result by net
 * name, such as col_top_5, by part id or by pin number. Tests that run several ticks copy the
 * capacitor voltages from each result back into the TestSolve. Expected numbers include the source
 * resistances: 35 Ω for an output, 2 Ω each for supply and ground.
 */
#include "breadboard/BreadboardSolver.h"
#include "breadboard/BreadboardGeometry.h"
#include "breadboard/BreadboardParts.h"

#include "core/breadboard/BreadboardFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace tarvik {
namespace {

using Hole = BreadboardHole;
using Kind = ComponentKind;
using testing::TestLayout;
using testing::TestSolve;

// Nets that nothing touches are still listed and read exactly 0, so a caller can look one up
// without checking for it first. The voltage stored for X, an id that no part of the layout has,
// must come back unchanged instead of being dropped.
TEST(BreadboardSolverTest, AnEmptyLayoutHasItsSixtyFourNetsAtZero) {
    TestSolve solve;
    solve.capVoltages = {{"X", 1.5}};
    const auto result = solve(TestLayout{});
    EXPECT_EQ(result.netVoltages.size(), 64u);
    for (const auto& [id, volts] : result.netVoltages) {
        EXPECT_EQ(volts, 0) << id;
    }
    EXPECT_EQ(result.capVoltages, solve.capVoltages);
    EXPECT_TRUE(result.ledCurrents.empty() && result.devices.empty() && result.aiVoltages.empty());
    EXPECT_TRUE(result.settled);
}

TEST(BreadboardSolverTest, AnOutputDrivesAnLedThroughTwoHundredTwentyOhms) {
    TestLayout layout;
    layout.cable(PlcPinSource::dio(4), Hole::row("A", 1));
    layout.add(Kind::resistor, Hole::row("B", 1), Hole::row("B", 5)).resistanceIndex = 6;
    layout.add(Kind::led, Hole::row("C", 5), Hole::topMinus(5));
    layout.cable(PlcPinSource::gnd(), Hole::topMinus(1));
    TestSolve solve;
    solve.dout[4] = true;
    const auto result = solve(layout);
    EXPECT_NEAR(result.netVoltages.at("col_top_1"), 4.603, 0.001);
    EXPECT_NEAR(result.netVoltages.at("col_top_5"), 2.106, 0.001);
    EXPECT_NEAR(result.netVoltages.at("rail_top_minus"), 0.023, 0.001);
    // Ids count the parts in the order they were added, leaving out the cables, so the LED is
    // number 2. It reads 25/40 of the loop current: 0.625 × 11.35 mA = 7.09 mA.
    EXPECT_NEAR(result.ledCurrents.at(testing::testId(2)), 0.00709, 0.00001);
    EXPECT_TRUE(result.settled);
    EXPECT_TRUE(result.diStates.empty()); // pin 4 is an output
}

// From the supply rail through R and an LED to the grounded rail, the passes alone swing; the
// settled circuit carries (V - Vf) / (2 + R + 25 + 2) and the LED reads 25/40 of it.
TEST(BreadboardSolverTest, AnLedBehindAResistorFromTheRailLightsForEveryColourAndResistor) {
    for (LedColor color : allLedColors()) {
        for (std::size_t r = 0; r < BreadboardParts::resistors().size(); ++r) {
            TestLayout layout;
            layout.cable(PlcPinSource::vcc(), Hole::topPlus(1));
            layout.cable(PlcPinSource::gnd(), Hole::topMinus(1));
            layout.add(Kind::resistor, Hole::topPlus(3), Hole::row("A", 3)).resistanceIndex =
                static_cast<std::int64_t>(r);
            layout.add(Kind::led, Hole::row("B", 3), Hole::topMinus(3)).ledColor = color;
            const auto result = TestSolve{}(layout);
            const double ohms = BreadboardParts::resistors()[r].second;
            // With a forward voltage of 1.8 V and 220 Ω this gives 0.625 × 3.2 / 249 = 8.03 mA.
            const double expected = 0.625 * (5 - forwardVoltage(color)) / (2 + ohms + 25 + 2);
            SCOPED_TRACE(::testing::Message() << rawValue(color) << " " << ohms);
            EXPECT_TRUE(result.settled);
            // The tolerance is relative because the current shrinks as the resistor grows; one
            // fixed margin would be too loose for the large resistors or too tight for the small
            // ones.
            EXPECT_NEAR(result.ledCurrents.at(testing::testId(2)), expected, expected * 1e-6);
        }
    }
}

// Tries every ordered pair of resistors, so both a large value above a small one and the reverse
// are solved. The supply's 2 Ω counts with the upper resistor and the ground's 2 Ω with the lower
// one, which is where the 4 in the divisor comes from. Two equal resistors give 2.5 V exactly,
// whatever their size.
TEST(BreadboardSolverTest, ADividerFromTheRailSplitsTheSupply) {
    for (std::size_t a = 0; a < BreadboardParts::resistors().size(); ++a) {
        for (std::size_t b = 0; b < BreadboardParts::resistors().size(); ++b) {
            TestLayout layout;
            layout.cable(PlcPinSource::vcc(), Hole::topPlus(1));
            layout.cable(PlcPinSource::gnd(), Hole::topMinus(1));
            layout.add(Kind::resistor, Hole::topPlus(5), Hole::row("A", 5)).resistanceIndex =
                static_cast<std::int64_t>(a);
            layout.add(Kind::resistor, Hole::row("B", 5), Hole::topMinus(5)).resistanceIndex =
                static_cast<std::int64_t>(b);
            const double r1 = BreadboardParts::resistors()[a].second;
            const double r2 = BreadboardParts::resistors()[b].second;
            const auto result = TestSolve{}(layout);
            EXPECT_NEAR(result.netVoltages.at("col_top_5"), 5 * (r2 + 2) / (r1 + r2 + 4), 1e-6)
                << r1 << " " << r2;
        }
    }
}

// One pin and one button to ground serve all the cases; only the way the pin is driven and the
// button's state change. A pin with an output level counts as an output and reports no digital
// state, while a pin without one is an input and does.
TEST(BreadboardSolverTest, BoardPinsDriveByOutputAnalogOutputOrPullUp) {
    const struct {
        const char* what;
        // Empty makes the pin an input, which is not the same as false, an output driven low.
        std::optional<bool> out;
        std::optional<double> dac;
        bool pullUp;
        bool pressed;
        // For the pressed pull-up this is a divider of 13 kΩ above the ground's 2 Ω: 5 × 2 / 13002
        // = 0.77 mV. It is not exactly 0, and the 1e-9 tolerance below would notice if the ground
        // resistance were left out.
        double volts;
        // Empty means that the pin must have no entry in diStates at all, not that its state is
        // ignored.
        std::optional<bool> state;
    } cases[] = {
        {"output high", true, {}, false, false, 5, {}},
        {"output low", false, {}, false, false, 0, {}},
        {"analog output wins", true, 1.25, false, false, 1.25, {}},
        {"pull-up released", {}, {}, true, false, 5, true},
        {"pull-up pressed to ground", {}, {}, true, true, 5.0 * 2 / 13002, false},
        {"floating input", {}, {}, false, false, 0, false},
    };
    for (const auto& c : cases) {
        TestLayout layout;
        layout.cable(PlcPinSource::dio(7), Hole::row("A", 10));
        layout.add(Kind::button, Hole::row("B", 10), Hole::topMinus(10)).isPressed = c.pressed;
        layout.cable(PlcPinSource::gnd(), Hole::topMinus(1));
        TestSolve solve;
        solve.dout[7] = c.out;
        if (c.dac) {
            solve.dacVolts[7] = *c.dac;
        }
        if (c.pullUp) {
            solve.pullUpPins = {7};
        }
        // Ties digital pin 7 to analog input 2, so the input cases can check that the same column
        // voltage also arrives as an analog reading without a cable of its own.
        solve.sharedAnalogPins = {{7, 2}};
        const auto result = solve(layout);
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(result.netVoltages.at("col_top_10"), c.volts, 1e-9);
        if (c.state) {
            EXPECT_EQ(result.diStates.at(7), *c.state);
            EXPECT_NEAR(result.aiVoltages.at(2), c.volts, 1e-9);
        } else {
            EXPECT_FALSE(result.diStates.contains(7));
        }
    }
}

// Puts several independent wirings on one board and checks the link reported for each device. The
// top rails are fed by cable and the bottom rails get their supply only through the two wires at
// column 29. The parts share no signal columns except where a comment says so.
TEST(BreadboardSolverTest, SensorsAndServosReportHowTheyAreWired) {
    TestLayout layout;
    layout.cable(PlcPinSource::vcc(), Hole::topPlus(1));
    layout.cable(PlcPinSource::gnd(), Hole::topMinus(1));
    // A DS18B20 with its data on pin 2 and a 10 kΩ pull-up to the 5 V rail.
    layout.cable(PlcPinSource::dio(2), Hole::row("A", 5));
    // The legs are given as ground, data and supply, so the data leg joins the pin's cable in
    // column 5.
    layout.add(Kind::dallas, Hole::topMinus(4), Hole::row("B", 5), Hole::topPlus(6));
    layout.add(Kind::resistor, Hole::row("C", 5), Hole::topPlus(5));
    // A second one whose pull-up goes to a 2.9 V net: no pull-up.
    layout.cable(PlcPinSource::dio(3), Hole::row("A", 12));
    layout.add(Kind::dallas, Hole::topMinus(11), Hole::row("B", 12), Hole::topPlus(13));
    // Runs to column 20, where the temperature sensor's output sits, and not to a rail. This is
    // the only difference that matters between the two DS18B20s, and it turns the third field of
    // the link from true to false.
    layout.add(Kind::resistor, Hole::row("C", 12), Hole::row("C", 20));
    layout.cable(PlcPinSource::ai(0), Hole::row("A", 20)); // measuring only
    layout.add(Kind::temperature, Hole::topPlus(20), Hole::row("B", 20), Hole::topMinus(20))
        .temperatureCelsius = 240; // 2.9 V
    // A servo on pin 9, powered; an HC-SR04 on one row, TRIG on pin 5, no ECHO cable.
    layout.cable(PlcPinSource::dio(9), Hole::row("F", 3));
    layout.add(Kind::servo, Hole::row("G", 3), Hole::bottomPlus(3), Hole::bottomMinus(3));
    layout.add(Kind::wire, Hole::topPlus(29), Hole::bottomPlus(29));
    layout.add(Kind::wire, Hole::topMinus(29), Hole::bottomMinus(29));
    // The module is placed by its first hole alone and takes the holes that follow on the row. The
    // wires below therefore go to column 10 for supply and column 13 for ground, with the trigger
    // cable on column 11.
    auto sonar = *PlacedComponent::module(Kind::hcsr04, Hole::row("J", 10));
    layout.components.push_back(sonar);
    layout.add(Kind::wire, Hole::row("I", 10), Hole::bottomPlus(10));
    layout.add(Kind::wire, Hole::row("I", 13), Hole::bottomMinus(13));
    layout.cable(PlcPinSource::dio(5), Hole::row("I", 11));
    // Has only two of its legs on the board. Such a transistor must get no entry in
    // transistorStates, which differs from being reported as switched off.
    layout.add(Kind::transistor, Hole::row("A", 25), Hole::row("A", 26));
    const auto result = TestSolve{}(layout);
    using Link = BreadboardSolver::DeviceLink;
    EXPECT_EQ(result.devices.at(testing::testId(1)), (Link{2, true, true, {}}));
    EXPECT_EQ(result.devices.at(testing::testId(3)), (Link{3, true, false, {}}));
    EXPECT_NEAR(result.aiVoltages.at(0), 2.9, 1e-9);
    EXPECT_EQ(result.devices.at(testing::testId(6)), (Link{9, true, true, {}}));
    EXPECT_EQ(result.devices.at(sonar.id), (Link{5, true, true, {}}));
    EXPECT_FALSE(result.transistorStates.contains(testing::testId(12)));
    EXPECT_TRUE(result.settled);
}

// The two rounds differ in one part, a wire or a resistor between the plus rail and the sensor's
// supply leg. Through the wire the leg is on the same net as the 5 V cable and the output gives
// 0.75 V. Behind the resistor the net has no source of its own, and the sensor gives nothing, even
// though some current could reach it.
TEST(BreadboardSolverTest, ATemperatureSensorNeedsSourcesOnItsOwnNets) {
    for (const bool throughResistor : {false, true}) {
        TestLayout layout;
        layout.cable(PlcPinSource::vcc(), Hole::topPlus(1));
        layout.cable(PlcPinSource::gnd(), Hole::row("A", 3));
        if (throughResistor) {
            layout.add(Kind::resistor, Hole::topPlus(2), Hole::row("F", 1));
        } else {
            layout.add(Kind::wire, Hole::topPlus(2), Hole::row("F", 1));
        }
        layout.add(Kind::temperature, Hole::row("G", 1), Hole::row("G", 2), Hole::row("B", 3));
        layout.cable(PlcPinSource::ai(1), Hole::row("H", 2));
        const auto result = TestSolve{}(layout);
        EXPECT_NEAR(result.aiVoltages.at(1), throughResistor ? 0 : 0.75, 1e-9);
    }
}

// Parts share one pair of rails so that their states can be read from a single solve. The
// potentiometer's wiper in column 5 also feeds the transistor's middle leg and the relay's coil,
// so moving any of these to another column changes what the others see.
TEST(BreadboardSolverTest, PartsReadTheirStates) {
    TestLayout layout;
    layout.cable(PlcPinSource::vcc(), Hole::topPlus(1));
    layout.cable(PlcPinSource::gnd(), Hole::topMinus(1));
    layout.add(Kind::led, Hole::row("A", 2), Hole::row("B", 2));   // one net
    layout.add(Kind::buzzer, Hole::topPlus(3), Hole::topMinus(3)); // active
    layout.add(Kind::motor, Hole::topMinus(4), Hole::topPlus(4));  // reversed
    auto& pot =
        layout.add(Kind::potentiometer, Hole::topPlus(5), Hole::row("A", 5), Hole::topMinus(5));
    // Set before the next part is added, since adding may move the stored parts and leave the
    // reference dangling.
    pot.position = 0.25;
    // Without its third leg the potentiometer connects nothing, so column 6 stays at 0 although
    // the first leg is on the plus rail.
    layout.add(Kind::potentiometer, Hole::topPlus(6), Hole::row("A", 6)); // no pin 3
    layout.add(Kind::transistor, Hole::row("A", 7), Hole::row("A", 5), Hole::topMinus(7));
    layout.add(Kind::relay, Hole::row("A", 5), Hole::topPlus(8), Hole::topMinus(8));
    const auto result = TestSolve{}(layout);
    EXPECT_EQ(result.ledCurrents.at(testing::testId(1)), 0);
    EXPECT_TRUE(result.activeParts.at(testing::testId(2)));
    EXPECT_FALSE(result.activeParts.at(testing::testId(3)));
    const double wiper = result.netVoltages.at("col_top_5");
    // 2.5 kΩ from the plus rail, 7.5 kΩ parallel to the relay's 10 kΩ to the minus rail.
    const double plus = result.netVoltages.at("rail_top_plus");
    const double minus = result.netVoltages.at("rail_top_minus");
    // The result is about 4286 Ω, so the wiper sits at 4286 / 6786 = 63 % of the way from the
    // minus rail to the plus rail. The rail voltages are taken from the result because the load
    // currents pull them away from 5 V and 0 V.
    const double lower = 1 / (1 / 7500.0 + 1 / 10000.0);
    EXPECT_NEAR(wiper, minus + (plus - minus) * lower / (2500 + lower), 1e-6);
    EXPECT_EQ(result.netVoltages.at("col_top_6"), 0);
    EXPECT_TRUE(result.transistorStates.at(testing::testId(6)));
    EXPECT_TRUE(result.activeParts.at(testing::testId(7)));
}

// The RC sample: 35 Ω output, 10 kΩ, 100 µF, 2 Ω ground. Each tick the capacitor takes the
// voltage the solved circuit gives it, the implicit step of an RC charge.
TEST(BreadboardSolverTest, ACapacitorChargesWithTheCircuitsTimeConstant) {
    TestLayout layout;
    layout.cable(PlcPinSource::gnd(), Hole::topMinus(1));
    layout.cable(PlcPinSource::dio(4), Hole::row("A", 8));
    layout.add(Kind::resistor, Hole::row("B", 8), Hole::row("B", 14));
    // The id is copied as a string, so it stays usable after more parts are added.
    const std::string cap = layout.add(Kind::capacitor, Hole::row("D", 14), Hole::row("D", 19)).id;
    layout.add(Kind::wire, Hole::row("E", 19), Hole::topMinus(19));
    TestSolve solve;
    solve.dout[4] = true;
    // The resistances in the loop add up to 35 + 10000 + 2 = 10037 Ω, which with 100 µF gives
    // 1.0037 s.
    const double tau = 0.0001 * 10037;
    for (int n = 1; n <= 100; ++n) {
        const auto result = solve(layout);
        ASSERT_TRUE(result.settled);
        // Carries the charge over to the next tick. Without this copy each solve would start from
        // the empty capacitor and repeat the value for n = 1.
        solve.capVoltages = result.capVoltages;
        // An implicit step gives V' = (V + 5x) / (1 + x) with x = dt / tau. Starting from 0 the
        // first tick gives 5x / (1 + x), and n ticks give this closed form. It runs slightly
        // behind the true exponential, hence the second check with its 3 % margin.
        const double implicit = 5 * (1 - std::pow(1 + solve.dt / tau, -n));
        const double exact = 5 * (1 - std::exp(-n * solve.dt / tau));
        EXPECT_NEAR(solve.capVoltages.at(cap), implicit, 1e-6) << n;
        EXPECT_NEAR(solve.capVoltages.at(cap), exact, exact * 0.03) << n;
    }
    EXPECT_EQ(solve(layout).capVoltages.size(), 1u);
}

// Two cables lead to the same analog input, first from the 5 V column and then from an empty one.
// The reading is neither the highest nor an average but that of the cable added last, here 0.
TEST(BreadboardSolverTest, LaterCablesOverwriteEarlierReadings) {
    TestLayout layout;
    layout.cable(PlcPinSource::vcc(), Hole::row("A", 1));
    layout.cable(PlcPinSource::ai(0), Hole::row("B", 1));
    layout.cable(PlcPinSource::ai(0), Hole::row("B", 2));
    EXPECT_EQ(TestSolve{}(layout).aiVoltages.at(0), 0);
}

// Feeds the solver columns, rows, pins and indices far outside their ranges, along with extreme
// light and temperature values. The solve must end normally and report itself settled, since a
// layout need not come from the editor's own limits.
TEST(BreadboardSolverTest, HolesAndIndicesOffTheBoardStillSolve) {
    TestLayout layout;
    layout.cable(PlcPinSource::vcc(), Hole::row("K", 45));
    layout.cable(PlcPinSource::dio(-3), Hole::row("A", 0));
    layout.cable(PlcPinSource::dio(INT64_MAX), Hole::row("A", 0));
    layout.cable(PlcPinSource::ai(INT64_MIN), Hole::row("A", 0));
    // The row letter x belongs to no row of the board, yet its column is named as part of the
    // bottom half, which the check for col_bottom_-7 relies on.
    layout.add(Kind::wire, Hole::row("K", 45), Hole::row("x", -7));
    layout.add(Kind::resistor, Hole::row("x", -7), Hole::row("A", 0)).resistanceIndex = INT64_MAX;
    layout.add(Kind::capacitor, Hole::row("A", 0), Hole::topMinus(99)).capacitanceIndex = -1;
    auto& lamp = layout.add(Kind::photoresistor, Hole::row("A", 0), Hole::row("F", 1));
    lamp.lux = 1e308;
    layout.add(Kind::dallas, Hole::row("A", 0), Hole::row("A", 0), Hole::row("A", 0))
        .temperatureCelsius = -1e308;
    TestSolve solve;
    solve.pullUpPins = {-3};
    const auto result = solve(layout);
    EXPECT_TRUE(result.settled);
    EXPECT_TRUE(result.netVoltages.contains("col_bottom_-7"));
    // Pins off the output list are inputs; column 0 joins nothing, so it is not solved and
    // reads 0 despite the pull-up.
    EXPECT_FALSE(result.diStates.at(-3));
    EXPECT_FALSE(result.netVoltages.contains("col_top_0"));
    EXPECT_TRUE(result.diStates.contains(INT64_MAX));
}

// Layouts of random parts on random holes, fed from random board pins: every one settles.
TEST(BreadboardSolverTest, RandomLayoutsSettle) {
    // A fixed seed repeats the same number sequence on every run, so a failing round can be
    // reproduced from the round number in its message.
    std::mt19937 random(28);
    const auto& holes = BreadboardGeometry::allHoles();
    // Draws with repetition, so legs of one part may share a hole or a net, and several parts may
    // sit on the same hole.
    const auto hole = [&] { return holes[random() % holes.size()]; };
    for (int round = 0; round < 300; ++round) {
        TestLayout layout;
        const int parts = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < parts; ++i) {
            const Kind kind = allComponentKinds()[random() % allComponentKinds().size()];
            auto& part = layout.add(kind, hole(), hole(), hole());
            part.pin4 = hole();
            part.resistanceIndex = random() % 10;
            part.capacitanceIndex = random() % 6;
            part.ledColor = allLedColors()[random() % 5];
            part.isPressed = random() % 2;
        }
        for (int i = 0; i < 6; ++i) {
            const PlcPinSource sources[] = {PlcPinSource::vcc(), PlcPinSource::gnd(),
                                            PlcPinSource::dio(random() % 20),
                                            PlcPinSource::ai(random() % 8)};
            layout.cable(sources[random() % 4], hole());
        }
        TestSolve solve;
        // Pins 0, 3, 6 and so on up to 18 become outputs, high or low at random. The pull-up pins
        // 1, 5 and 11 are not multiples of 3, so no pin is both.
        for (int pin = 0; pin < 20; pin += 3) {
            solve.dout[pin] = random() % 2 == 0;
        }
        solve.pullUpPins = {1, 5, 11};
        // Later ticks start from the charge the earlier ones left, so the solver must also settle
        // with charged capacitors and not only from zero.
        for (int tick = 0; tick < 3; ++tick) {
            const auto result = solve(layout);
            ASSERT_TRUE(result.settled) << round;
            solve.capVoltages = result.capVoltages;
        }
    }
}

} // namespace
} // namespace tarvik
