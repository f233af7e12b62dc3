#pragma once

// A project of shipped blocks in thread 1, simulated with every block family: the catalog's own
// labels and pin order reach the behaviours, and several blocks can share one simulator.

#include "BlockRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik::testing {

class DeviceProject {
public:
    DeviceProject() { project.root()->setAttribute("One", "PROFILE"); }

    /// Places a shipped block after the ones placed so far (so it runs after them); its id.
    std::int64_t add(std::string_view type) {
        const BlockDef* def = shippedCatalog().blockOfType(type);
        EXPECT_NE(def, nullptr) << type;
        QvnModule block = project.addModule(*def, "List 1", {0, 0});
        block.node->setAttribute("1", "THREAD_ID");
        return block.id();
    }
    /// Places a built-in template instance; its id.
    std::int64_t addTemplate(std::string_view name) {
        QvnModule block = placeInstance(project, name);
        block.node->setAttribute("1", "THREAD_ID");
        return block.id();
    }
    /// The VALUE text of a block's input (or parameter) with that label, before the start.
    void preset(std::int64_t id, std::string_view label, std::string value, bool param = false) {
        setPin(*project.module(id), param ? "PARAM_PINS" : "IN_PINS", pinIndex(id, label, param),
               "VALUE", std::move(value));
    }
    /// Marks a block's input with that label inverted, before the start.
    void invert(std::int64_t id, std::string_view label) {
        setPin(*project.module(id), "IN_PINS", pinIndex(id, label, false), "INVERTED", "True");
    }
    /// A wire from output `out` of one block into input number `in` of another.
    void wire(std::int64_t from, int out, std::int64_t to, int in) {
        auto connections = project.section("CONNECTIONS");
        auto group = connections->child("IN_CONNECTIONS");
        if (!group) {
            group = connections->append(XmlNode::make("IN_CONNECTIONS"));
        }
        group->append(XmlNode::make("CONNECTION", {{"IN_MODULE_ID", std::to_string(to)},
                                                   {"IN_PIN_ID", std::to_string(in)},
                                                   {"OUT_MODULE_ID", std::to_string(from)},
                                                   {"OUT_PIN_ID", std::to_string(out)}}));
    }
    void wire(std::int64_t from, int out, std::int64_t to, std::string_view label) {
        wire(from, out, to, pinIndex(to, label, false));
    }

    /// Builds the simulator (once); later calls give the same one.
    Simulator& sim() {
        if (!m_sim) {
            SimServices services;
            services.profiles = &oneThreadProfiles();
            m_sim = SimulatorBuilder::build(project, shippedCatalog(), services);
        }
        return *m_sim;
    }
    /// Changes an unwired input of the running program.
    void set(std::int64_t id, std::string_view label, const SimValue& value) {
        sim().setInputValue(id, pinIndex(id, label, false), value);
    }
    /// One tick 101 ms after the last, so thread 1 runs every time (the first tick is at 0).
    DeviceProject& tick() {
        sim().step(m_now);
        m_now += 101;
        return *this;
    }
    PinState out(std::int64_t id, int n) { return sim().outputValue(id, n).value(); }
    /// The values of a block's first `count` outputs.
    std::vector<SimValue> values(std::int64_t id, int count) {
        std::vector<SimValue> shown;
        for (int n = 0; n < count; ++n) {
            shown.push_back(out(id, n).value);
        }
        return shown;
    }

    QvnProject project = emptyProject();

private:
    /// The position of the pin with that label among the block's inputs or parameters, as
    /// its catalog definition orders them.
    int pinIndex(std::int64_t id, std::string_view label, bool param) {
        const QvnModule block = *project.module(id);
        const BlockDef* def = shippedCatalog().block(block.node->attribute("GUID").value_or(""));
        const PinKind kind = param ? PinKind::parameter : PinKind::input;
        int index = 0;
        for (const PinDef& pin : def != nullptr ? def->pins : std::vector<PinDef>{}) {
            if (pin.kind != kind) {
                continue;
            }
            if (pin.abbr == label) {
                return index;
            }
            ++index;
        }
        ADD_FAILURE() << "no pin " << label;
        return -1;
    }

    std::unique_ptr<Simulator> m_sim;
    double m_now = 0;
};

} // namespace tarvik::testing
