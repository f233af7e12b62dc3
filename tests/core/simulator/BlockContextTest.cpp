/*
 * Checks what a block's behaviour can read and write through its context, by running small
 * behaviours in a real simulator. The behaviours are plain functions with no way to return a
 * result, so the reading ones record what they saw in the global seen, while the writing one is
 * judged by the simulator's outputs. runOne builds a simulator around a single module and steps it
 * once. Since seen outlives each run, a test that relies on its starting values or its growing
 * lists must reset it first.
 */
#include "SimulatorFixture.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace tarvik {
namespace {

/// What the reading behaviour saw in its last run.
struct Seen {
    std::optional<BlockContext::Pin> a;
    bool boolA = false;
    // Starts as true, and floatMissing as -1, because a missing pin reads as false and 0. A reader
    // that did not run would therefore fail the checks.
    bool boolMissing = true;
    std::int16_t int16B = 0;
    std::int32_t int32B = 0;
    float floatMissing = -1;
    std::uint8_t error = 0;
    std::vector<bool> edges;
    std::vector<std::uint32_t> settings;
    int settingsReads = 0;
};
Seen seen;

// The numbers are positions in the pin names given when "Reader" is registered: A is 0, B is 1,
// Missing is 2, C is 3. Both lists must keep the same order.
enum ReadPin { a, b, missing, c };

void reader(BlockContext& context) {
    seen.a = context.pin(a);
    seen.boolA = context.readBool(a);
    seen.boolMissing = context.readBool(missing);
    seen.int16B = context.readInt16(b);
    seen.int32B = context.readInt32(b);
    seen.floatMissing = context.readFloat(missing);
    // The order of this list decides which error is reported when several pins are faulty.
    seen.error = context.firstError({missing, a, b, c});
}

// All four calls share the key "prev", so each compares its level with the one before, even within
// a single run. The remembered level starts low: true fires, the second true does not, false does
// not, and the last true fires again.
void edges(BlockContext& context) {
    for (bool level : {true, true, false, true}) {
        seen.edges.push_back(context.risingEdge(level, "prev"));
    }
}

void settingsUser(BlockContext& context) {
    seen.settings.push_back(context.settings());
}

/// The module's output count plus 40, so that each module's own settings are told apart.
std::uint32_t settingsOf(const SimModule& module) {
    // Counted so that a test can tell reading the settings once from reading them on each run.
    ++seen.settingsReads;
    return static_cast<std::uint32_t>(module.outputTypes.size()) + 40;
}

// Mixes writes that must have no effect with ones that must. With three outputs, index -1 and the
// fourth value of the last call lie outside. setOutputs comes last, so its values and a zero error
// code are what the test finds.
void writer(BlockContext& context) {
    context.fail(5, 3);
    context.setOutput(-1, SimValue(true));
    context.fail(1, 7);
    context.setOutputs(
        {SimValue(std::int16_t{1}), SimValue(std::int16_t{2}), SimValue(true), SimValue(true)});
}

// Built on first use and kept until the program ends. Simulators receive its address through their
// services, so it must outlive them.
const BehaviourRegistry& registry() {
    static const BehaviourRegistry r = [] {
        BehaviourRegistry built;
        built.add({"Reader"}, reader, {"A", "B", "Missing", "C"});
        built.add({"Edges"}, edges);
        built.add({"Configured"}, settingsUser, {}, settingsOf);
        built.add({"Unconfigured"}, settingsUser);
        // Two type names share one function; each can be looked up by itself.
        built.add({"Writer", "Writer2"}, writer);
        return built;
    }();
    return r;
}

// The pin's declared type is taken from the value, so the two always agree.
SimInput constant(const char* label, SimValue value, bool inverted = false) {
    return {label, value.type(), value, inverted};
}

/// One module in thread 1 over the given pins, run once.
std::unique_ptr<Simulator> runOne(std::string type, std::vector<SimInput> inputs,
                                  std::vector<SimInput> params = {},
                                  std::vector<PinDataType> outputs = {}) {
    SimModule::Setup setup;
    setup.id = 1;
    setup.type = std::move(type);
    setup.thread = 1;
    setup.inputs = std::move(inputs);
    setup.params = std::move(params);
    setup.outputTypes = std::move(outputs);
    std::vector<std::unique_ptr<SimModule>> modules;
    modules.push_back(std::make_unique<SimModule>(std::move(setup), testing::testCatalog()));
    SimServices services;
    // The services hold pointers, so what they point to must live as long as the simulator that is
    // returned.
    services.profiles = &testing::oneThreadProfiles();
    services.behaviours = &registry();
    std::vector<Simulator::Thread> threads;
    threads.emplace_back(1, "Thread 1", 100.0);
    auto sim = std::make_unique<Simulator>(std::move(modules), std::move(threads), nullptr, "One",
                                           7.0, services);
    // The step at time 0 already runs the thread once, so a caller finds one run done when it gets
    // the simulator.
    sim->step(0);
    return sim;
}

TEST(BlockContextTest, NamedPinsPreferInputsAndIgnoreTheirMark) {
    seen = {};
    // "A" is both an input and a parameter with opposite values, so reading true shows that the
    // input wins. "B" is only a parameter and must still be found by name.
    runOne("Reader", {constant("A", SimValue(true), true)},
           {constant("A", SimValue(false)), constant("B", SimValue(std::int32_t{65537}))});
    ASSERT_TRUE(seen.a.has_value());
    EXPECT_TRUE(seen.a->inverted);
    EXPECT_TRUE(seen.boolA); // the raw value; only some behaviours apply the mark
    EXPECT_FALSE(seen.boolMissing);
    EXPECT_EQ(seen.floatMissing, 0.0f);
    // 65537 is 65536 + 1, so keeping the low 16 bits leaves 1. The 32-bit reading below gets the
    // full number.
    EXPECT_EQ(seen.int16B, 1);
    EXPECT_EQ(seen.int32B, 65537);
    EXPECT_EQ(seen.error, 0);
}

TEST(BlockContextTest, FloatsReadAsIntegersRoundHalfToEven) {
    struct Case {
        float value;
        std::int16_t int16;
    };
    // Ties go to the even neighbour: 1.5 and 2.5 both give 2. NaN gives 0. A value too large for
    // 16 bits wraps instead of stopping at the limit: 70000 - 65536 = 4464.
    const Case cases[] = {
        {1.5f, 2},        {2.5f, 2}, {-2.5f, -2}, {std::numeric_limits<float>::quiet_NaN(), 0},
        {70000.0f, 4464},
    };
    for (const Case& c : cases) {
        // No reset is needed here, because the reader overwrites int16B on each run.
        runOne("Reader", {constant("B", SimValue(c.value))});
        EXPECT_EQ(seen.int16B, c.int16) << c.value;
    }
}

TEST(BlockContextTest, FirstErrorFollowsTheOrderAsked) {
    SimModule::Setup setup;
    // The source gets no thread and its type is not in the registry, so nothing overwrites the
    // outputs planted below.
    setup.id = 2;
    setup.type = "Src";
    setup.outputTypes = {PinDataType::integer, PinDataType::integer};
    // Errors come only from wires: two faulty outputs of a source the reader is wired to.
    std::vector<std::unique_ptr<SimModule>> modules;
    modules.push_back(std::make_unique<SimModule>(std::move(setup), testing::testCatalog()));
    // Each output is a value with its error code: output 0 carries error 4 and output 1 carries
    // error 6.
    modules.back()->outputs = {{SimValue(std::int16_t{1}), 4}, {SimValue(std::int16_t{1}), 6}};
    SimModule::Setup readerSetup;
    readerSetup.id = 1;
    readerSetup.type = "Reader";
    readerSetup.thread = 1;
    // C is listed first and wired to the output with error 4, B second to the one with error 6.
    // Going by the pins' own order would give 4; going by the order asked gives 6. Missing and A
    // are asked even earlier, but this module has neither.
    readerSetup.inputs = {{"C", PinDataType::integer, SimWire{2, 0}},
                          {"B", PinDataType::integer, SimWire{2, 1}}};
    modules.push_back(std::make_unique<SimModule>(std::move(readerSetup), testing::testCatalog()));
    SimServices services;
    services.profiles = &testing::oneThreadProfiles();
    services.behaviours = &registry();
    std::vector<Simulator::Thread> threads;
    threads.emplace_back(1, "Thread 1", 100.0);
    Simulator sim(std::move(modules), std::move(threads), nullptr, "One", 7.0, services);
    sim.step(0);
    EXPECT_EQ(seen.error, 6); // B is asked before C
}

TEST(BlockContextTest, RisingEdgesFireOncePerChange) {
    // The edges are appended to a list, so entries from an earlier run would spoil the comparison.
    seen = {};
    runOne("Edges", {});
    EXPECT_EQ(seen.edges, (std::vector<bool>{true, false, false, true}));
}

TEST(BlockContextTest, SettingsAreReadOnceWhenTheSimulatorIsBuilt) {
    seen = {};
    // Two outputs make the settings 40 + 2 = 42. The module runs once inside runOne, once at 200
    // and once after the reset, which accounts for the three entries, while the settings function
    // is called a single time.
    auto sim = runOne("Configured", {}, {}, {PinDataType::boolean, PinDataType::integer});
    sim->step(200);
    sim->reset();
    sim->step(400);
    EXPECT_EQ(seen.settingsReads, 1);
    EXPECT_EQ(seen.settings, (std::vector<std::uint32_t>{42, 42, 42}));

    seen = {};
    runOne("Unconfigured", {}, {}, {PinDataType::boolean});
    // A type registered without a settings function sees 0.
    EXPECT_EQ(seen.settings, (std::vector<std::uint32_t>{0}));
}

TEST(BlockContextTest, OutputWritesStayInsideTheOutputsAndKeepForcedValues) {
    const std::vector<PinDataType> types = {PinDataType::floating, PinDataType::longInt,
                                            PinDataType::boolean};
    auto sim = runOne("Writer", {}, {}, types);
    // The expected values are the 16-bit integers the writer passed, although outputs 0 and 1 are
    // declared as floating and long integer.
    EXPECT_EQ(sim->outputValue(1, 0), (PinState{SimValue(std::int16_t{1}), 0}));
    EXPECT_EQ(sim->outputValue(1, 1), (PinState{SimValue(std::int16_t{2}), 0}));
    EXPECT_EQ(sim->outputValue(1, 2), (PinState{SimValue(true), 0}));

    sim->setUserValue(1, 0, SimValue(9.5f));
    // The writer runs again and tries to put 1 back into output 0. Without this run the test would
    // not show that a forced value withstands a write. Output 1 is not forced and is written as
    // before.
    sim->runThreadNow(1);
    EXPECT_EQ(sim->outputValue(1, 0), (PinState{SimValue(9.5f), 0}));
    EXPECT_EQ(sim->outputValue(1, 1), (PinState{SimValue(std::int16_t{2}), 0}));
}

TEST(BlockContextTest, ATypeWithoutBehaviourLeavesItsOutputsAlone) {
    auto sim = runOne("Nobody", {}, {}, {PinDataType::floating});
    // An unregistered type is no error: the module is built with a null behaviour, and its output
    // keeps the zero of its declared type.
    EXPECT_EQ(sim->module(1)->behaviour, nullptr);
    EXPECT_EQ(sim->outputValue(1, 0), (PinState{SimValue(0.0f), 0}));
    EXPECT_NE(registry().find("Writer2"), nullptr);
    // Names are matched with their case, so "writer" does not find "Writer".
    EXPECT_EQ(registry().find("writer"), nullptr);
}

TEST(BlockContextDeathTest, ANameRegisteredTwiceStopsTheProgram) {
    // The block runs in a child process, which must end with this message on its error stream. The
    // two functions differ on purpose: the name alone makes the clash.
    EXPECT_DEATH(
        {
            BehaviourRegistry twice;
            twice.add({"Twin"}, writer);
            twice.add({"Twin"}, edges);
        },
        "registered twice: Twin");
}

TEST(BlockContextTest, TheSharedRegistryHoldsTheLogicFamily) {
    // Looks in the registry the program shares, not the local one above. Only the presence of each
    // name is checked, not what its behaviour does.
    for (const char* name : {"And", "Or", "Xor", "Not", "Yes", "Copy", "RS"}) {
        EXPECT_NE(BehaviourRegistry::shared().find(name), nullptr) << name;
    }
}

} // namespace
} // namespace tarvik
