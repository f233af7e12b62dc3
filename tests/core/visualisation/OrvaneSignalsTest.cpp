/*
 * Checks how the outputs of a project's blocks become named signals, and how the display settings
 * of signals are read from and written to the JSON document. The fixture's tests place catalog
 * blocks through a builder, then ask for the whole signal list or for one binding, so both lookups
 * must agree on what is left out. The settings tests need no project: they pass document bytes or
 * a settings value straight in and compare the result, including the scaling between raw and shown
 * numbers.
 */
#include "visualisation/OrvaneSignals.h"

#include "catalog/BlockCatalog.h"
#include "core/support/TestProjectBuilder.h"
#include "project/QvnProject.h"

#include "DocumentBytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing_support::bytes;

std::vector<std::string> names(const std::vector<OrvaneSignal>& signals) {
    std::vector<std::string> found;
    for (const OrvaneSignal& s : signals) {
        found.push_back(s.name);
    }
    return found;
}

// Blocks of the shipped catalog, named by the test rather than by the builder.
class OrvaneSignalsTest : public ::testing::Test {
protected:
    // Sets NAME after the block is placed, so the test's name is the one that reaches the signal.
    // The outs argument must match the outputs the test expects: a Timer is added with 2 to get
    // both Cnt and Q.
    QvnModule add(std::string_view type, std::int64_t id, std::string name,
                  std::string_view page = "List 1", int outs = 1) {
        QvnModule block = builder.add(type, id, 0, 0, outs, page);
        block.node->setAttribute(std::move(name), "NAME");
        return block;
    }

    testing::TestProjectBuilder builder{BlockCatalog::shared(), "Braxo-P"};
    QvnProject& project = builder.project;
};

// The blocks are added out of order on purpose. Variables precede the timers, "alarm" sorts before
// "Teplota" despite its lower case, and "Motor 2" comes before "Motor 10" because digits compare
// as a number, not as text.
TEST_F(OrvaneSignalsTest, VariablesComeFirstAndNamesSortByTheirNumbers) {
    add("Timer", 1, "Motor 10", "List 1", 2);
    add("IntVar", 2, "Teplota");
    add("Timer", 3, "Motor 2", "List 1", 2);
    add("BoolVar", 4, "alarm");
    add("IntVar", 5, "Skrytá", "*Makro");

    const std::vector<OrvaneSignal> list = OrvaneSignals::signals(project);
    EXPECT_EQ(names(list), (std::vector<std::string>{"alarm.Y", "Teplota.Y", "Motor 2.Cnt",
                                                     "Motor 2.Q", "Motor 10.Cnt", "Motor 10.Q"}));
    const OrvaneSignal& teplota = list[1];
    EXPECT_EQ(teplota.binding, OrvaneBinding(2, 0));
    EXPECT_EQ(teplota.moduleName, "Teplota");
    EXPECT_EQ(teplota.pinLabel, "Y");
    EXPECT_EQ(teplota.type, PinDataType::integer);
    EXPECT_TRUE(teplota.isVariable);
    EXPECT_EQ(list[3].binding, OrvaneBinding(3, 1));
    EXPECT_FALSE(list[3].isVariable);
    EXPECT_EQ(OrvaneSignals::signal(OrvaneBinding(5, 0), project), std::nullopt)
        << "a block on a macro page gives nothing, even a variable";
    // Block 2 has pin 0, yet the third part of the binding makes it a different address, which
    // this project does not answer.
    EXPECT_EQ(OrvaneSignals::signal(OrvaneBinding(2, 0, "A"), project), std::nullopt);
}

TEST_F(OrvaneSignalsTest, AnalogChannelsAreNamedAsBoardPinsAndUnwiredOnesAreSkipped) {
    project.root()->setAttribute("ESP32-DevKit", "PROFILE");
    QvnModule analog = add("8xAI", 7, "AI", "List 1", 8);
    // The position in the list is the channel: 34 belongs to pin 0 and 35 to pin 2. The entries -1
    // and x give no signal, and neither do the four channels past the end of the list.
    analog.node->setAttribute("34,-1,35,x", "AI_PINS");

    const std::vector<OrvaneSignal> list = OrvaneSignals::signals(project);
    ASSERT_EQ(names(list), (std::vector<std::string>{"AI.GPIO34", "AI.GPIO35"}));
    EXPECT_EQ(list[0].binding, OrvaneBinding(7, 0));
    EXPECT_EQ(list[1].binding, OrvaneBinding(7, 2));
}

TEST_F(OrvaneSignalsTest, AnOutputsOwnNameWinsOverTheLastNamedWireLeavingIt) {
    QvnModule timer = add("Timer", 1, "T", "List 1", 2);
    add("Timer", 2, "U", "List 1", 2);
    timer.outputPins()[0].node->setAttribute("Výkon", "NAME");
    // Output 0 gets one named wire besides its own name. Output 1 has no name of its own but two
    // named wires, one into an input and one into a parameter, and the parameter wire's name is
    // the one shown.
    builder.wire(1, 0, 2, 1);
    builder.wire(1, 1, 2, 1);
    builder.wire(1, 1, 2, 3, true);
    const auto connections = project.inputConnections();
    connections[0].node->setAttribute("drát", "NAME");
    connections[1].node->setAttribute("první", "NAME");
    project.paramConnections()[0].node->setAttribute("poslední", "NAME");

    const auto power = OrvaneSignals::signal(OrvaneBinding(1, 0), project);
    const auto q = OrvaneSignals::signal(OrvaneBinding(1, 1), project);
    const auto other = OrvaneSignals::signal(OrvaneBinding(2, 0), project);
    ASSERT_TRUE(power && q && other);
    EXPECT_EQ(power->label, "Výkon");
    EXPECT_EQ(q->label, "poslední");
    EXPECT_EQ(other->label, std::nullopt);
}

// One member of the wrong type, such as the text "2" for k or true for max, drops its whole entry
// instead of falling back to a default. Modules 1, 3 and the repeated 1 remain, which gives three.
TEST(OrvaneSignalSettingsTest, SettingsReadWithDefaultsAndSkipEntriesOfTheWrongType) {
    const Bytes document = bytes(R"({"signals":[
        {"module":1,"pin":0},
        {"module":2,"pin":0,"k":"2"},
        {"module":3,"pin":1,"unit":"°C","min":-10,"max":40,"k":0.5,"q":2,"precision":1,
         "description":"Venku"},
        {"module":4,"pin":0,"max":true},
        [1,2], 7,
        {"pin":0},
        {"module":1,"pin":0,"unit":"druhý"}]})");
    const auto list = OrvaneSignals::settings(document);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], OrvaneSignalSettings::defaults(OrvaneBinding(1, 0)));
    EXPECT_EQ(list[1].unit, "°C");
    EXPECT_EQ(list[1].min, -10);
    EXPECT_EQ(list[1].max, 40);
    EXPECT_EQ(list[1].k, 0.5);
    EXPECT_EQ(list[1].precision, 1);
    EXPECT_EQ(OrvaneSignals::settings(OrvaneBinding(1, 0), document)->unit, "")
        << "the first entry of a binding wins";
    EXPECT_EQ(OrvaneSignals::settings(OrvaneBinding(1, 0, ""), document), std::nullopt);
    EXPECT_TRUE(OrvaneSignals::settings(bytes("no json")).empty());
    EXPECT_TRUE(OrvaneSignals::settings(bytes(R"({"signals":{}})")).empty());
}

TEST(OrvaneSignalSettingsTest, WrittenKeysComeInTheirOrderAndOptionalOnesOnlyWhenSet) {
    OrvaneSignalSettings settings = OrvaneSignalSettings::defaults(OrvaneBinding(4, 2));
    // A plain nlohmann::json object would sort its keys, so this comparison also pins down that
    // module and pin lead. The unset min, max and precision are absent rather than null.
    EXPECT_EQ(settings.toJson().dump(),
              R"({"module":4,"pin":2,"unit":"","k":1,"q":0,"description":""})");
    // Zero is a real limit and must be written, so unset has to be told apart from 0.
    settings.min = 0;
    settings.max = 12.5;
    settings.precision = 2;
    settings.unit = "V";
    EXPECT_EQ(settings.toJson().dump(), R"({"module":4,"pin":2,"unit":"V","min":0,"max":12.5,)"
                                        R"("k":1,"q":0,"precision":2,"description":""})");
    EXPECT_EQ(OrvaneSignalSettings::fromJson(nlohmann::json::parse(settings.toJson().dump())),
              settings);
}

TEST(OrvaneSignalSettingsTest, ScalingAppliesAndInvertsAndZeroFactorPassesValuesThrough) {
    OrvaneSignalSettings settings = OrvaneSignalSettings::defaults(OrvaneBinding(1, 0));
    settings.k = 0.1;
    settings.q = -40;
    // 650 × 0.1 - 40 gives 25, and back (25 + 40) / 0.1 gives 650.
    EXPECT_DOUBLE_EQ(settings.apply(650), 25);
    EXPECT_DOUBLE_EQ(settings.invert(25), 650);
    // A factor of 0 cannot be divided by, so the value comes back as it is. The offset is still
    // -40 here and must be ignored too, or the result would be 47.5.
    settings.k = 0;
    EXPECT_EQ(settings.invert(7.5), 7.5);
}

} // namespace
} // namespace tarvik
