#pragma once

// One block of a standard family run by hand: its pins fed from a source block the test
// controls, so that values and error codes can change from run to run.

#include "SimulatorFixture.h"
#include "core/macros/MacroFixture.h"

#include "simulator/ComparatorBlocks.h"
#include "simulator/FloatBlocks.h"
#include "simulator/IntegerBlocks.h"
#include "simulator/SwitchBlocks.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::testing {

/// A pin of the block under test: a value (with an error code) the source block drives, or a
/// board variable when `var` is set.
struct TestPin {
    std::string label;
    SimValue value;
    std::uint8_t error = 0;
    bool inverted = false;
    std::optional<VarRef> var = std::nullopt;
};

/// The standard families in one registry.
inline const BehaviourRegistry& standardFamilies() {
    static const BehaviourRegistry registry = [] {
        BehaviourRegistry r;
        IntegerBlocks::registerBehaviours(r);
        FloatBlocks::registerBehaviours(r);
        ComparatorBlocks::registerBehaviours(r);
        SwitchBlocks::registerBehaviours(r);
        return r;
    }();
    return registry;
}

/// Block 1 of a type in thread 1, by default with a true "En" in front of the pins given.
/// Every pin not on a variable is wired to its own output of block 2, which never runs:
/// pin k of the list (inputs first, then parameters) is output k of block 2.
class BlockRun {
public:
    static constexpr std::int64_t blockID = 1;
    static constexpr std::int64_t sourceID = 2;

    BlockRun(std::string type, std::vector<TestPin> inputs, std::vector<PinDataType> outputs,
             std::vector<TestPin> params = {}, bool enable = true) {
        SimModule::Setup source;
        source.id = sourceID;
        source.type = "Src";
        std::vector<PinState> driven;
        int next = 0;
        const auto pinOf = [&](const TestPin& pin) {
            SimInput input{pin.label, pin.value.type(), SimWire{sourceID, next++}, pin.inverted};
            if (pin.var) {
                input.source = *pin.var;
            }
            source.outputTypes.push_back(pin.value.type());
            driven.push_back({pin.value, pin.error});
            return input;
        };
        SimModule::Setup setup;
        setup.id = blockID;
        setup.type = std::move(type);
        setup.thread = 1;
        if (enable) {
            setup.inputs.push_back({"En", PinDataType::boolean, SimValue(true)});
        }
        for (const TestPin& pin : inputs) {
            setup.inputs.push_back(pinOf(pin));
        }
        for (const TestPin& pin : params) {
            setup.params.push_back(pinOf(pin));
        }
        setup.outputTypes = std::move(outputs);

        std::vector<std::unique_ptr<SimModule>> modules;
        modules.push_back(std::make_unique<SimModule>(std::move(source), testCatalog()));
        modules.back()->outputs = std::move(driven);
        modules.push_back(std::make_unique<SimModule>(std::move(setup), testCatalog()));
        SimServices services;
        services.profiles = &oneThreadProfiles();
        services.behaviours = &standardFamilies();
        std::vector<Simulator::Thread> threads;
        threads.emplace_back(1, "Thread 1", 100.0);
        memory = std::make_shared<PlcMemory>();
        sim = std::make_unique<Simulator>(std::move(modules), std::move(threads), memory, "One",
                                          7.0, services);
    }

    /// Runs the block once.
    BlockRun& run() {
        sim->runThreadNow(1);
        return *this;
    }
    /// Drives pin k of the list with a new value and error code.
    BlockRun& feed(int k, SimValue value, std::uint8_t error = 0) {
        source().outputs.at(static_cast<std::size_t>(k)) = {value, error};
        return *this;
    }

    SimModule& block() const { return *sim->module(blockID); }
    SimModule& source() const { return *sim->module(sourceID); }
    PinState out(int n) const { return block().outputs.at(static_cast<std::size_t>(n)); }
    /// Marks output n, so that a test sees whether a run wrote it.
    void mark(int n) {
        block().outputs.at(static_cast<std::size_t>(n)) = {SimValue(std::int16_t{99}), 9};
    }

    std::shared_ptr<PlcMemory> memory;
    std::unique_ptr<Simulator> sim;
};

/// Shorthands for values of each type.
inline SimValue i16(int v) {
    return SimValue(static_cast<std::int16_t>(v));
}
inline SimValue i32(std::int64_t v) {
    return SimValue(static_cast<std::int32_t>(v));
}
inline SimValue f32(double v) {
    return SimValue(static_cast<float>(v));
}

/// The block run once: output 0.
inline PinState runOnce(std::string type, std::vector<TestPin> inputs, PinDataType output,
                        bool enable = true) {
    return BlockRun(std::move(type), std::move(inputs), {output}, {}, enable).run().out(0);
}

/// A block of the shipped catalog alone in thread 1 of a project, its inputs after the enable
/// set to VALUE texts, simulated over the standard families and run once: the catalog's own
/// labels reach the behaviours.
inline std::unique_ptr<Simulator> runShipped(std::string_view type,
                                             const std::vector<std::string>& values) {
    QvnProject project = emptyProject();
    project.root()->setAttribute("One", "PROFILE");
    const BlockDef* def = shippedCatalog().blockOfType(type);
    if (def == nullptr) {
        return nullptr;
    }
    QvnModule block = project.addModule(*def, "List 1", {0, 0});
    block.node->setAttribute("1", "ID");
    block.node->setAttribute("1", "THREAD_ID");
    for (std::size_t i = 0; i < values.size(); ++i) {
        setPin(block, "IN_PINS", static_cast<int>(i) + 1, "VALUE", values[i]);
    }
    SimServices services;
    services.profiles = &oneThreadProfiles();
    services.behaviours = &standardFamilies();
    auto sim = SimulatorBuilder::build(project, shippedCatalog(), services);
    sim->runThreadNow(1);
    return sim;
}

constexpr PinDataType intType = PinDataType::integer;
constexpr PinDataType longType = PinDataType::longInt;
constexpr PinDataType floatType = PinDataType::floating;
constexpr PinDataType boolType = PinDataType::boolean;

} // namespace tarvik::testing
