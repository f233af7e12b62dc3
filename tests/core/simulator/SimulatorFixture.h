#pragma once

// A small block catalog, a project builder and a few test behaviours for the simulator tests.

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "project/QvnProject.h"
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

/// One pin of a test definition: "I:name" input, "P:name" parameter, "O:name" output, with a
/// type letter after a second colon (B, I, L, F, A; I when missing).
inline PinDef testPin(std::string_view text) {
    PinDef pin;
    pin.kind = text[0] == 'I'   ? PinKind::input
               : text[0] == 'P' ? PinKind::parameter
                                : PinKind::output;
    const std::size_t colon = text.find(':', 2);
    pin.abbr = std::string(text.substr(2, colon - 2));
    pin.name = pin.abbr;
    const char t = colon == std::string_view::npos ? 'I' : text[colon + 1];
    pin.type = t == 'B'   ? PinDataType::boolean
               : t == 'L' ? PinDataType::longInt
               : t == 'F' ? PinDataType::floating
               : t == 'A' ? PinDataType::any
                          : PinDataType::integer;
    pin.defaultValue = "0";
    return pin;
}

/// A definition; `layoutEnable` gives it a call layout whose enable flag is that value.
inline BlockDef testDef(std::string type, std::vector<std::string_view> pins,
                        std::optional<bool> layoutEnable = std::nullopt) {
    BlockDef def;
    def.guid = "{SIM-" + type + "}";
    def.type = std::move(type);
    def.title = def.type;
    def.category = "Test";
    for (std::string_view text : pins) {
        def.pins.push_back(testPin(text));
    }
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

/// A profile table: the school board without keys, then the given sections.
inline PlcProfiles profilesWith(const std::string& sections) {
    return PlcProfiles::fromBytes("[Braxo-P]\n" + sections, "test.ini");
}

/// One thread ticking every 100 ms: the simplest board.
inline const PlcProfiles& oneThreadProfiles() {
    static const PlcProfiles profiles = profilesWith("[One]\nThreads=1\nThread1Interval=100\n");
    return profiles;
}

/// Builds a project element by element, so that every attribute is what the test says.
class ProjectBuilder {
public:
    explicit ProjectBuilder(std::string_view profile = "One")
        : project(QvnProject::newProjectRoot(std::nullopt)) {
        project.root()->setAttribute(std::string(profile), "PROFILE");
    }

    /// A block of a catalog type (an unknown type gets an unknown GUID) with `ins`, `params`
    /// and `outs` pins; ORDER is the id times ten and THREAD_ID 1 unless set afterwards.
    QvnModule add(std::string_view type, std::int64_t id, int ins = 0, int params = 0, int outs = 0,
                  std::string_view page = "List 1") {
        const BlockDef* def = testCatalog().blockOfType(type);
        auto node = XmlNode::make("MODULE", {{"ID", std::to_string(id)},
                                             {"GUID", def ? def->guid : "{UNKNOWN}"},
                                             {"NAME", std::string(type) + std::to_string(id)},
                                             {"PAGE", std::string(page)},
                                             {"ORDER", std::to_string(id * 10)},
                                             {"THREAD_ID", "1"}});
        const auto group = [&](const char* name, const char* pin, int count) {
            auto g = node->append(XmlNode::make(name));
            for (int i = 0; i < count; ++i) {
                g->append(XmlNode::make(pin));
            }
        };
        group("IN_PINS", "IN_PIN", ins);
        group("PARAM_PINS", "PARAM_PIN", params);
        group("OUT_PINS", "OUT_PIN", outs);
        project.section("MODULES")->append(node);
        return QvnModule{node};
    }

    /// A "Macro" block calling the macro page "*" + macro.
    QvnModule macro(std::int64_t id, std::string_view macro, int ins, int outs,
                    std::string_view page = "List 1") {
        QvnModule block = add("Macro", id, ins, 0, outs, page);
        block.node->setAttribute(std::string(macro), "MACRO_NAME");
        return block;
    }

    /// A "Macro IO" block of a kind ("0" inputs, "1" outputs, "2" parameters).
    QvnModule macroIO(std::int64_t id, std::string_view kind, int ins, int outs,
                      std::string_view page) {
        QvnModule block = add("Macro IO", id, ins, 0, outs, page);
        block.node->setAttribute(std::string(kind), "KIND");
        return block;
    }

    /// A wire from output `out` of block `from` into input (or parameter) `in` of block `to`.
    void wire(std::int64_t from, int out, std::int64_t to, int in, bool param = false) {
        auto connections = project.section("CONNECTIONS");
        const char* groupName = param ? "PARAM_CONNECTIONS" : "IN_CONNECTIONS";
        auto group = connections->child(groupName);
        if (!group) {
            group = connections->append(XmlNode::make(groupName));
        }
        group->append(XmlNode::make("CONNECTION", {{"IN_MODULE_ID", std::to_string(to)},
                                                   {"IN_PIN_ID", std::to_string(in)},
                                                   {"OUT_MODULE_ID", std::to_string(from)},
                                                   {"OUT_PIN_ID", std::to_string(out)}}));
    }

    /// The simulator of the project so far, with the test behaviours.
    std::unique_ptr<Simulator> build(const PlcProfiles& profiles = oneThreadProfiles()) {
        SimServices services;
        services.profiles = &profiles;
        services.behaviours = &testBehaviours();
        return SimulatorBuilder::build(project, testCatalog(), services);
    }

    QvnProject project;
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
