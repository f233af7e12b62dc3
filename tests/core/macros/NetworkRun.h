/*
 * Steps the blocks of one page and keeps the value of each output pin in a shared map. The
 * constructor sets the three interface blocks apart, sorts the other blocks into run order and
 * indexes the wires by receiving pin. A test then sets inputs and parameters, calls step() once
 * per cycle and reads output(). Output values and edge history carry over from one step to the
 * next, so a scenario that must start from zero needs an object of its own.
 */
#pragma once

// A small stand-in for the simulator that runs one macro page cycle by cycle, enough to show
// that a template's network computes what its description says. It knows only the block types
// the template networks use and reads each input from its wire (the value its source has now,
// last cycle's when the source runs later), else from its VALUE.

#include "project/CatalogView.h"
#include "project/MacroIO.h"
#include "project/QvnProject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::testing {

class NetworkRun {
public:
    NetworkRun(QvnProject& project, const std::string& page, const CatalogView& catalog)
        : m_catalog(catalog) {
        for (const auto& block : project.modules()) {
            if (block.page() != page) {
                continue;
            }
            if (auto kind = macroIOKind(block, catalog)) {
                (*kind == MacroIOKind::inputs   ? m_inputs
                 : *kind == MacroIOKind::params ? m_params
                                                : m_outputs) = block.id();
            } else {
                m_blocks.push_back(block);
            }
        }
        // The sort works on XML nodes, so the blocks are unwrapped, sorted and wrapped again.
        // step() follows this order, and it decides which inputs see a value of the previous
        // cycle.
        std::vector<XmlNodePtr> nodes;
        for (const auto& block : m_blocks) {
            nodes.push_back(block.node);
        }
        XmlNode::sortByOrder(nodes);
        m_blocks.clear();
        for (const auto& node : nodes) {
            m_blocks.push_back(QvnModule{node});
        }
        // Keyed by the receiving pin, so an input has one source and a later wire to the same pin
        // replaces an earlier one. Wires of other pages are stored too, but lookups ask only for
        // blocks of this page.
        for (const auto& wire : project.inputConnections()) {
            m_wires[{*wire.inModuleID(), static_cast<int>(*wire.inPinID())}] = {
                *wire.outModuleID(), static_cast<int>(*wire.outPinID())};
        }
    }

    void setInput(int index, double value) { m_values[{m_inputs, index}] = value; }
    void setParam(int index, double value) { m_values[{m_params, index}] = value; }
    /// Macro output j: what the outputs block receives on its input j.
    double output(int index) { return source(m_outputs, index); }

    void step() {
        for (const auto& block : m_blocks) {
            const BlockDef* def = m_catalog.block(block.guid());
            ASSERT_NE(def, nullptr);
            std::int64_t id = block.id();
            auto in = [&](int i) { return input(block, i); };
            int count = static_cast<int>(block.inputPins().size());
            // The reference stays valid while in() adds missing entries, as std::map does not move
            // its elements. It still holds last cycle's result here, which RS needs.
            double& out = m_values[{id, 0}];
            const std::string& type = def->type;
            if (type == "FSub") {
                out = in(1) - in(2);
            } else if (type == "FAdd") {
                out = in(1) + in(2);
            } else if (type == "FMul") {
                out = in(1) * in(2);
            } else if (type == "FDiv") {
                out = in(2) != 0 ? in(1) / in(2) : 0;
            } else if (type == "FAbs") {
                out = std::fabs(in(1));
            } else if (type == "Bits2Int") {
                double sum = 0;
                for (int i = 1; i < count; ++i) {
                    // Input 1 weighs 1, input 2 weighs 2, input 3 weighs 4: with inputs 1 and 3
                    // set the sum is 5.
                    sum += (in(i) != 0) * std::pow(2.0, i - 1);
                }
                out = sum;
            } else if (type == "FSwitch") {
                // Selector 0 picks input 2 and selector 1 picks input 3; a choice past the last
                // input gives 0.
                int chosen = 2 + static_cast<int>(in(1));
                out = chosen < count ? in(chosen) : 0;
            } else if (type == "And" || type == "Or") {
                bool all = true;
                bool any = false;
                for (int i = 1; i < count; ++i) {
                    all = all && in(i) != 0;
                    any = any || in(i) != 0;
                }
                out = type == "And" ? all : any;
            } else if (type == "Not") {
                out = in(1) == 0;
            } else if (type == "RS") {
                // Reset on input 2 wins over set on input 1; with both at 0 the old value stays.
                out = in(2) != 0 ? 0 : in(1) != 0 ? 1 : out;
            } else if (type == "SinglePulse") {
                // A one-cycle pulse on each rising edge of Tr.
                bool now = in(1) != 0;
                // The history starts as false, so an input that is already 1 in the first cycle
                // counts as an edge.
                m_values[{id, 1}] = now && !m_previous[id];
                m_previous[id] = now;
            } else {
                // Without this a block type that has no model would pass a silent 0 on to its
                // readers.
                FAIL() << "no model for " << type;
            }
        }
    }

private:
    using Pin = std::pair<std::int64_t, int>;

    double source(std::int64_t block, int index) {
        auto wire = m_wires.find({block, index});
        // A pin without a wire and a source that has not run yet both read as 0.
        return wire == m_wires.end() ? 0 : m_values[wire->second];
    }

    double input(const QvnModule& block, int index) {
        auto pins = block.inputPins();
        // ASSERT_LT needs a void function, so the range is tested again below to return early.
        EXPECT_LT(index, static_cast<int>(pins.size())) << block.name();
        if (index >= static_cast<int>(pins.size())) {
            return 0;
        }
        const auto& pin = pins[static_cast<std::size_t>(index)].node;
        double value = m_wires.contains({block.id(), index})
                           ? source(block.id(), index)
                           : std::stod(pin->attribute("VALUE").value_or("0"));
        // Inversion treats the value as a bit, 0 becoming 1 and anything else 0, whether it came
        // from a wire or from VALUE.
        if (pin->attribute("INVERTED") == "True") {
            value = value == 0;
        }
        return value;
    }

    // Held by reference: the catalog must outlive the run.
    const CatalogView& m_catalog;
    std::int64_t m_inputs = -1;
    std::int64_t m_params = -1;
    std::int64_t m_outputs = -1;
    std::vector<QvnModule> m_blocks;
    std::map<Pin, Pin> m_wires;
    std::map<Pin, double> m_values;
    std::map<std::int64_t, bool> m_previous;
};

} // namespace tarvik::testing
