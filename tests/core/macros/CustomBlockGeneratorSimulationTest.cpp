// Generated macro pages run in the simulator and compute what their code says.

#include "CustomBlockFixture.h"
#include "simulator/BehaviourRegistry.h"
#include "simulator/ComparatorBlocks.h"
#include "simulator/IntegerBlocks.h"
#include "simulator/LogicBlocks.h"
#include "simulator/SimulatorBuilder.h"
#include "simulator/SwitchBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::CustomBlock {
namespace {

using testing::emptyProject;
using testing::makeSpec;
using testing::shippedCatalog;

/// The behaviours of the block families a generated page is made of.
const BehaviourRegistry& generatedBlockBehaviours() {
    // Built on the first call and then shared. Being static it outlives the simulators, which
    // matters because they are given its address.
    static const BehaviourRegistry registry = [] {
        BehaviourRegistry built;
        LogicBlocks::registerBehaviours(built);
        IntegerBlocks::registerBehaviours(built);
        ComparatorBlocks::registerBehaviours(built);
        SwitchBlocks::registerBehaviours(built);
        return built;
    }();
    return registry;
}

// One piece of block code with its pins in the "name:type" form. Values follow the order of the
// pins, with 0 and 1 for those of type "1". The steps run in sequence on the same simulator, so a
// later expectation may depend on earlier inputs.
struct Program {
    const char* inputs;
    const char* outputs;
    const char* code;
    /// Per step: the values of the inputs, then the outputs expected after the
    /// step.
    std::vector<std::pair<std::vector<int>, std::vector<int>>> steps;
};

/// The custom block called on "List 1": a source block per input (its X0 takes
/// the input's value) runs before the call; a sink block per output reads it on
/// its X0.
class Bench {
public:
    // The order matters: the block is defined before it is placed, and the simulator is built
    // last, from the project with its blocks and wires complete.
    explicit Bench(const Program& program) {
        const BlockCatalog& catalog = shippedCatalog();
        const Spec spec = makeSpec(program.inputs, program.outputs, program.code);
        // Errors are stored instead of reported here, so the test has to check them before it
        // steps.
        m_errors = apply("Blok", spec, m_project, catalog).errors;
        for (const Pin& pin : spec.inputs) {
            // A pin of type "1" gets a logic block and others an integer block, so that both ends
            // of the wire have the same kind of value.
            const BlockDef* def = catalog.blockOfType(pin.type == "1" ? "Or" : "IAdd");
            m_sources.push_back(m_project.addModule(*def, "List 1", {40, 40}));
            m_isBool.push_back(pin.type == "1");
        }
        m_call = *m_project.addMacroBlock("Blok", "List 1", {300, 40}, catalog);
        // Output 0 of source j feeds input j of the call, which ties the order of the step values
        // to the order of the pins in the spec.
        for (std::size_t j = 0; j < m_sources.size(); ++j) {
            m_project.addConnection({m_sources[j].id(), PinRef::Side::output, 0},
                                    {m_call.id(), PinRef::Side::input, static_cast<int>(j)});
        }
        for (std::size_t j = 0; j < spec.outputs.size(); ++j) {
            const BlockDef* def = catalog.blockOfType(spec.outputs[j].type == "1" ? "Or" : "IAdd");
            m_sinks.push_back(m_project.addModule(*def, "List 1", {600, 40}));
            // Index 1 is the sink's X0, the same index that step() reads back.
            m_project.addConnection({m_call.id(), PinRef::Side::output, static_cast<int>(j)},
                                    {m_sinks[j].id(), PinRef::Side::input, 1});
        }
        Simulator::Services services;
        services.behaviours = &generatedBlockBehaviours();
        m_simulator = SimulatorBuilder::build(m_project, catalog, services);
    }

    const std::vector<std::string>& errors() const { return m_errors; }

    // Runs one cycle: sets the sources, moves the clock, steps the simulator and reads the sinks.
    // There must not be more inputs than sources, as the index is not checked.
    std::vector<int> step(const std::vector<int>& inputs) {
        for (std::size_t j = 0; j < inputs.size(); ++j) {
            // For a bool pin anything but 0 is true; other values are narrowed to 16 bits.
            const SimValue v = m_isBool[j] ? SimValue(inputs[j] != 0)
                                           : SimValue(static_cast<std::int16_t>(inputs[j]));
            m_simulator->setInputValue(m_sources[j].id(), 1, v);
        }
        // The time has to grow from step to step, and the first step already runs at 1000, not 0.
        m_now += 1000;
        m_simulator->step(m_now);
        std::vector<int> outputs;
        for (const QvnModule& sink : m_sinks) {
            auto state = m_simulator->inputValue(sink.id(), 1, false);
            // A sink without a value yields -99999, which lies outside the 16-bit range and so
            // cannot equal a computed integer.
            outputs.push_back(state ? state->value.longValue() : -99999);
        }
        return outputs;
    }

private:
    QvnProject m_project = emptyProject();
    std::vector<std::string> m_errors;
    std::vector<QvnModule> m_sources;
    // Runs parallel to m_sources: entry j tells whether source j takes a bool.
    std::vector<bool> m_isBool;
    std::vector<QvnModule> m_sinks;
    QvnModule m_call;
    std::unique_ptr<Simulator> m_simulator;
    double m_now = 0;
};

TEST(CustomBlockSimulation, ProgramsComputeWhatTheirCodeSays) {
    // Division and remainder truncate toward zero: for x = -5 the first program gives -15 - 7 - 2
    // - 1 = -25. The same holds in map, where 55 gives 5 and 7 gives 0. A static start value is
    // visible in the first step: n = 5 is output before x is added, so the inputs 1, 1, 10, 0 give
    // 5, 6, 7, 17. An output that is not assigned in a step keeps its value, so with a = 0 the
    // earlier 3 stays although x is 7.
    const Program programs[] = {
        {"x:I", "y:I", "y = x * 3 - 7 + x / 2 + x % 4;", {{{10}, {30}}, {{-5}, {-25}}}},
        {"x:I",
         "y:I",
         "y = (x << 2) + (x >> 1) + abs(-x) + (x & 6) + (x | 1) + (x ^ 3) + ~x;",
         {{{5}, {20 + 2 + 5 + 4 + 5 + 6 - 6}}, {{-4}, {-16 - 2 + 4 + 4 - 3 - 1 + 3}}}},
        {"x:I",
         "y:I z:I",
         "y = constrain(x, 0, 10); z = map(x, 0, 100, 0, 10);",
         {{{-3}, {0, 0}}, {{55}, {10, 5}}, {{7}, {7, 0}}}},
        {"x:I",
         "y:I",
         "if (x > 10) y = 1; else if (x < 0) y = -1; else y = min(x, 2);",
         {{{20}, {1}}, {{-5}, {-1}}, {{1}, {1}}, {{3}, {2}}}},
        {"x:I",
         "y:I",
         "int s = 0; for (int i = 0; i < 4; i++) { if (i != 2) s = s + x; } y = "
         "s;",
         {{{3}, {9}}, {{-2}, {-6}}}},
        // State: an edge counter, a toggle, a start value and an output that
        // keeps its value.
        {"t:1",
         "pocet:I",
         "static int n = 0; if (rising(t)) n++; pocet = n;",
         {{{0}, {0}}, {{1}, {1}}, {{1}, {1}}, {{0}, {1}}, {{1}, {2}}}},
        {"t:1",
         "q:1",
         "static bool on = 0; if (falling(t)) on = !on; q = on;",
         {{{1}, {0}}, {{0}, {1}}, {{1}, {1}}, {{0}, {0}}}},
        {"x:I",
         "y:I",
         "static int n = 5; y = n; n = n + x;",
         {{{1}, {5}}, {{1}, {6}}, {{10}, {7}}, {{0}, {17}}}},
        {"a:1 x:I", "y:I", "if (a) y = x;", {{{1, 3}, {3}}, {{0, 7}, {3}}, {{1, 7}, {7}}}},
        {"a:1 b:1",
         "y:1 z:1",
         "y = a && !b; z = a || b;",
         {{{0, 0}, {0, 0}}, {{1, 0}, {1, 1}}, {{1, 1}, {0, 1}}, {{0, 1}, {0, 1}}}},
    };
    for (const Program& program : programs) {
        // A fresh bench for each program keeps counters and toggles from leaking into the next
        // one.
        Bench bench(program);
        // A program with errors ends the whole test, because the steps of a block that was not
        // generated would say nothing.
        ASSERT_EQ(bench.errors(), std::vector<std::string>{}) << program.code;
        int step = 0;
        for (const auto& [inputs, expected] : program.steps) {
            EXPECT_EQ(bench.step(inputs), expected) << program.code << " step " << ++step;
        }
    }
}

} // namespace
} // namespace tarvik::CustomBlock
