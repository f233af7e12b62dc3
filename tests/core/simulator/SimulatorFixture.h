#pragma once

// A small block catalog, a project builder and a few test behaviours for the simulator tests.

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "project/QvnProject.h"

#include "core/support/TestProjectBuilder.h"
#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"
#include "simulator/LogicBlocks.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// Test messages show values in their text form with their type.
inline void PrintTo(const SimValue& value, std::ostream* out) {
    static const char* const types[] = {"bool", "int", "long", "float", "any"};
    *out << types[static_cast<int>(value.type())] << " " << value.description();
}
inline void PrintTo(const PinState& state, std::ostream* out) {
    PrintTo(state.value, out);
    *out << " error " << static_cast<int>(state.error);
}

} // namespace tarvik

namespace tarvik::testing {

/// A definition; `layoutEnable` gives it a call layout whose enable flag is that value.
inline BlockDef testDef(std::string type, std::vector<std::string_view> pins,
                        std::optional<bool> layoutEnable = std::nullopt) {
    BlockDef def = makeTestDef(std::move(type), pins, "SIM-");
    if (layoutEnable) {
        def.code = CodeLayout{};
        def.code->hasEnable = *layoutEnable;
    }
    return def;
}

/// The block types the simulator tests place.
inline const BlockCatalog& testCatalog() {
    static const BlockCatalog catalog = [] {
        std::vector<BlockDef> defs;
        // Inert sources: the tests force their outputs.
        defs.push_back(testDef("Src", {"O:B:B", "O:I", "O:L:L", "O:F:F"}));
        // Counts its runs; its call takes an enable, so a false region skips it.
        defs.push_back(testDef("Count", {"I:En:B", "O:N"}, true));
        // Counts its runs too, but runs inside false regions (no enable in its call).
        defs.push_back(testDef("Tally", {"O:N"}, false));
        // Output = data input 0 + 1.
        defs.push_back(testDef("Inc", {"I:X", "O:Y"}));
        // Stores parameter V through input X, then copies X to its output.
        defs.push_back(testDef("Poke", {"I:X", "P:V", "O:Y"}));
        // Writes int 4 with error 5 to its output.
        defs.push_back(testDef("Fault", {"O:Q"}));
        // Writes int 4 with error 5 on its first run, a clean int 0 on every later one.
        defs.push_back(testDef("Glitch", {"O:Q"}));
        defs.push_back(testDef("Yes", {"I:X:A", "O:Y:A"}));
        defs.push_back(testDef("IntVar", {"I:X", "O:Q"}));
        defs.push_back(testDef("Div", {"I:A", "I:B", "O:Q", "O:R"}));
        defs.push_back(testDef("If", {"I:En:B"}));
        defs.push_back(testDef("Else", {}));
        defs.push_back(testDef("EndIf", {}));
        defs.push_back(testDef("Switch", {"I:En:B", "I:Sw"}));
        defs.push_back(testDef("Case", {}));
        defs.push_back(testDef("Default", {}));
        defs.push_back(testDef("EndSwitch", {}));
        defs.push_back(testDef("And", {"I:En:B", "I:X0:B", "O:Q:B"}, true));
        defs.push_back(testDef("Or", {"I:En:B", "I:X0:B", "O:Q:B"}, true));
        defs.push_back(testDef("Xor", {"I:En:B", "I:X0:B", "O:Q:B"}, true));
        defs.push_back(testDef("Not", {"I:En:B", "I:X:B", "O:Q:B"}, true));
        defs.push_back(testDef("Copy", {"I:En:B", "I:X0:A", "O:Y0:A"}, true));
        defs.push_back(testDef("RS", {"I:En:B", "I:S:B", "I:R:B", "O:Q:B"}, true));
        defs.push_back(testDef("Macro", {}));
        defs.push_back(testDef("Macro IO", {}));
        return BlockCatalog(std::move(defs));
    }();
    return catalog;
}

/// The logic family and the test behaviours: run counters, an incrementer, a block that
/// stores through a pin and one that raises an error.
inline const BehaviourRegistry& testBehaviours() {
    static const BehaviourRegistry registry = [] {
        BehaviourRegistry r;
        LogicBlocks::registerBehaviours(r);
        r.add({"Fault"}, [](BlockContext& c) { c.setOutput(0, SimValue(std::int16_t{4}), 5); });
        r.add({"Glitch"}, [](BlockContext& c) {
            const bool first = c.state("runs") == 0;
            c.setState("runs", 1);
            c.setOutput(0, SimValue(static_cast<std::int16_t>(first ? 4 : 0)), first ? 5 : 0);
        });
        const Behaviour count = [](BlockContext& c) {
            c.setState("n", c.state("n") + 1);
            c.setOutput(0, SimValue(static_cast<std::int16_t>(c.state("n"))));
        };
        r.add({"Count", "Tally"}, count);
        r.add({"Inc"}, [](BlockContext& c) {
            const auto x = c.dataInput(0).state.value.intValue();
            c.setOutput(0, SimValue(static_cast<std::int16_t>(x + 1)));
        });
        enum PokePin { x, v };
        r.add({"Poke"},
              [](BlockContext& c) {
                  c.sim().store(SimValue(c.readInt16(v)), c.block().inputs.front());
                  c.setOutput(0, c.dataInput(0).state.value);
              },
              {"X", "V"});
        return r;
    }();
    return registry;
}

/// One thread ticking every 100 ms: the simplest board.
inline const PlcProfiles& oneThreadProfiles() {
    static const PlcProfiles profiles = profilesWith("[One]\nThreads=1\nThread1Interval=100\n");
    return profiles;
}

/// The shared builder over the simulator tests' catalog, able to build the simulator.
class ProjectBuilder : public TestProjectBuilder {
public:
    explicit ProjectBuilder(std::string_view profile = "One")
        : TestProjectBuilder(testCatalog(), profile) {}

    /// The simulator of the project so far, with the test behaviours.
    std::unique_ptr<Simulator> build(const PlcProfiles& profiles = oneThreadProfiles()) {
        SimServices services;
        services.profiles = &profiles;
        services.behaviours = &testBehaviours();
        return SimulatorBuilder::build(project, testCatalog(), services);
    }
};

/// Sets an attribute of pin i of a block's side ("IN_PINS", "PARAM_PINS", "OUT_PINS").
inline void setPin(const QvnModule& block, const char* group, int i, const char* name,
                   std::string value) {
    block.node->child(group)->children[static_cast<std::size_t>(i)]->setAttribute(std::move(value),
                                                                                  name);
}

/// The ids of the simulator's modules in execution order.
inline std::vector<std::int64_t> moduleIDs(const Simulator& sim) {
    std::vector<std::int64_t> ids;
    for (const auto& module : sim.modules()) {
        ids.push_back(module->id);
    }
    return ids;
}

/// The int value of output 0 of a module.
inline std::int16_t out0(const Simulator& sim, std::int64_t id) {
    return sim.outputValue(id, 0).value().value.intValue();
}

} // namespace tarvik::testing
