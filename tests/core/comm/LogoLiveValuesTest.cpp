/*
 * Checks how a monitor's reports become the values shown at block pins. Each test builds and wires
 * a LogoProject, makes LogoLiveValues from it, and feeds States to update(), which decide what
 * inputValue() and outputValue() answer. Pin indices come from the fixture's label look-up, so the
 * tests name signals instead of catalog positions.
 */
#include "comm/LogoLiveValues.h"

#include "LogoProjectFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing_support::LogoProject;

LogoMonitor::State connectedWith(std::map<std::string, std::vector<int>> values) {
    LogoMonitor::State state;
    state.connected = true;
    state.values = std::move(values);
    return state;
}

TEST(LogoLiveValuesTest, InputsOutputsAndTheWiresTheyFeed) {
    LogoProject fixture;
    const QvnModule inputs = fixture.add("8xDI", "Vstupy");
    const QvnModule analog = fixture.add("8xAI", "Analog");
    const QvnModule outputs = fixture.add("8xDO", "Vystupy");
    const QvnModule gate = fixture.add("And", "A");
    const int di1 = fixture.pin(inputs, "DI1", true);
    fixture.wire(inputs, di1, gate, 1);
    const int ai0 = fixture.pin(analog, "AI0", true);
    const int do0 = fixture.pin(outputs, "DO0", false);
    fixture.wire(gate, 0, outputs, do0);
    // Inner pages of macros tie nothing.
    const QvnModule hidden = fixture.add("8xDI", "Skryte", "*makro");

    LogoLiveValues live(fixture.project);
    EXPECT_FALSE(live.outputValue(inputs.id(), di1)) << "nothing before the first report";
    EXPECT_EQ(live.displays(), nullptr);

    // The label's number is the index into the reported list: DI1 takes I[1] = 1 and DO0 takes
    // Q[0] = 1. 40000 does not fit 16 bits and is held at 32767.
    live.update(connectedWith({{"I", {0, 1, 0}}, {"AI", {40000}}, {"Q", {1, 0}}}));
    const PinState on{true, 0};
    EXPECT_EQ(live.outputValue(inputs.id(), di1), on) << "DI1 is I2";
    EXPECT_EQ(live.inputValue(gate.id(), 1, false), on) << "the wire carries it";
    EXPECT_FALSE(live.inputValue(gate.id(), 1, true)) << "no parameter wire";
    EXPECT_EQ(live.outputValue(analog.id(), ai0), (PinState{std::int16_t{32767}, 0}));
    EXPECT_EQ(live.inputValue(outputs.id(), do0, false), on)
        << "an output block shows the LOGO!'s Q1, not what its wire would drive";
    EXPECT_FALSE(live.outputValue(gate.id(), 0)) << "no tie for other blocks";
    EXPECT_FALSE(live.inputValue(outputs.id(), 0, false)) << "En is no LOGO! signal";
    EXPECT_FALSE(live.outputValue(hidden.id(), fixture.pin(hidden, "DI0", true)));
    EXPECT_FALSE(live.outputValue(inputs.id(), fixture.pin(inputs, "DI7", true)))
        << "I8 is beyond the reported list";

    live.update(connectedWith({{"AI", {-40000}}}));
    EXPECT_EQ(live.outputValue(analog.id(), ai0), (PinState{std::int16_t{-32768}, 0}));

    // The copy still holds AI, so the analog answer below goes empty through the connected flag
    // alone.
    LogoMonitor::State down = live.state();
    down.connected = false;
    live.update(down);
    EXPECT_FALSE(live.outputValue(analog.id(), ai0));
    EXPECT_FALSE(live.inputValue(outputs.id(), do0, false));
}

TEST(LogoLiveValuesTest, WireWithoutInputPinCountsAsPinZero) {
    LogoProject fixture;
    const QvnModule inputs = fixture.add("8xDI", "Vstupy");
    const QvnModule gate = fixture.add("And", "A");
    fixture.wire(inputs, fixture.pin(inputs, "DI0", true), gate, 1);
    // The wire led to pin 1. The attribute has to go before LogoLiveValues is built; the value
    // then shows on pin 0 and no longer on pin 1.
    XmlNodePtr wire = fixture.project.inputConnections().front().node;
    wire->removeAttribute("IN_PIN_ID");
    LogoLiveValues live(fixture.project);
    live.update(connectedWith({{"I", {1}}}));
    EXPECT_EQ(live.inputValue(gate.id(), 0, false), (PinState{true, 0}));
    EXPECT_FALSE(live.inputValue(gate.id(), 1, false));
}

} // namespace
} // namespace tarvik
