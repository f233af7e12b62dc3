#pragma once

// A simulator of hand-made blocks that the breadboard talks to (board inputs, sensors, servos,
// displays) and a board target around it that records every perform.

#include "breadboard/BreadboardCircuit.h"
#include "catalog/PlcProfiles.h"
#include "project/CatalogView.h"
#include "project/XmlNode.h"
#include "simulator/BehaviourRegistry.h"
#include "simulator/Simulator.h"
#include "simulator/VirtualBoard.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::testing {

class NoCatalog : public CatalogView {
public:
    const BlockDef* block(std::string_view) const override { return nullptr; }
    const BlockDef* blockOfType(std::string_view) const override { return nullptr; }
};

/// One block to place: its type, name, constant parameters and inputs, and output types.
struct TestBlock {
    std::string type;
    std::string name;
    std::vector<int> params;
    /// (label, value); a bool value when `boolInputs` marks it.
    std::vector<std::pair<std::string, int>> inputs;
    std::vector<PinDataType> outputs = {PinDataType::integer, PinDataType::boolean};
};

class BoardSim {
public:
    explicit BoardSim(std::vector<TestBlock> blocks = {}) {
        std::vector<std::unique_ptr<SimModule>> modules;
        std::int64_t id = 1;
        const auto add = [&](SimModule::Setup setup) {
            setup.id = id++;
            setup.thread = 1;
            modules.push_back(std::make_unique<SimModule>(std::move(setup), catalog()));
        };
        SimModule::Setup inputs;
        inputs.type = "8xDI";
        for (int ch = 0; ch < 20; ++ch) {
            inputs.outputLabels.push_back("DI" + std::to_string(ch));
            inputs.outputTypes.push_back(PinDataType::boolean);
        }
        add(std::move(inputs));
        SimModule::Setup analog;
        analog.type = "8xAI";
        for (int ch = 0; ch < 8; ++ch) {
            analog.outputLabels.push_back("AI" + std::to_string(ch));
            analog.outputTypes.push_back(PinDataType::integer);
        }
        add(std::move(analog));
        for (TestBlock& block : blocks) {
            SimModule::Setup setup;
            setup.type = block.type;
            setup.node = XmlNode::make("MODULE");
            if (!block.name.empty()) {
                setup.node->setAttribute(block.name, "NAME");
            }
            for (const int value : block.params) {
                setup.params.emplace_back("P", PinDataType::integer,
                                          SimValue(static_cast<std::int16_t>(value)));
            }
            for (const auto& [label, value] : block.inputs) {
                setup.inputs.emplace_back(label, PinDataType::integer,
                                          SimValue(static_cast<std::int16_t>(value)));
            }
            setup.outputTypes = block.outputs;
            add(std::move(setup));
        }
        static const BehaviourRegistry none;
        SimServices services;
        services.behaviours = &none;
        std::vector<Simulator::Thread> threads;
        threads.emplace_back(1, "Thread 1", 100.0);
        sim = std::make_unique<Simulator>(std::move(modules), std::move(threads),
                                          std::make_shared<PlcMemory>(), "", 7.0, services);
    }

    static const CatalogView& catalog() {
        static const NoCatalog none;
        return none;
    }

    /// Runs actions on the simulator and counts them.
    BoardPerform perform() {
        return [this](const std::function<void(Simulator&)>& action) {
            ++performs;
            action(*sim);
        };
    }
    VirtualBoard::Snapshot snapshot() const { return VirtualBoard::snapshot(*sim); }
    /// The block placed as number n of the list (after the two board blocks).
    SimModule& block(int n) const { return *sim->module(3 + n); }
    /// Runs one update against the simulator's current state.
    void update(BreadboardCircuit& circuit, double dt = 0.04) {
        circuit.update(snapshot(), dt, perform());
    }

    std::unique_ptr<Simulator> sim;
    int performs = 0;
};

} // namespace tarvik::testing
