/*
 * Describes the modules and wires of a project as plan blocks and as pairs of "block.pin" names.
 * The constructor gathers the profile, the thread names and the set of wired pins once, and
 * describe uses that set to leave out values a wire supplies. Wiring changed afterwards does not
 * reach the set, so a changed project needs a new object. The ids given to wire must be those its
 * two modules got in describe, or the pairs point at no block.
 */
#include "ai/PlanBlockDescription.h"

#include "ai/PlanDescriber.h"
#include "catalog/PlcProfiles.h"

#include <algorithm>
#include <map>

namespace tarvik {

namespace {

using Defaults = std::map<std::string, std::string, std::less<>>;

// The dot keeps pairs apart: module 1 pin 12 gives "1.12" and module 11 pin 2 gives "11.2", where
// plain joining would give "112" for both.
std::string pinKey(std::int64_t module, std::int64_t pin) {
    return std::to_string(module) + "." + std::to_string(pin);
}

PlanValue valueOf(const std::string& text) {
    if (const std::optional<double> number = PlanDescriber::finiteNumber(text)) {
        return PlanValue::number(*number);
    }
    return PlanValue::text(text);
}

/// The values of unwired pins that differ from their defaults (a missing label: the fallback).
void describeValues(const std::vector<ResolvedPin>& pins, const std::vector<QvnPin>& nodes,
                    const std::set<std::string, std::less<>>& fed, std::int64_t id,
                    const Defaults& initial, const std::string& fallback,
                    std::map<std::string, PlanValue>& set) {
    for (const ResolvedPin& pin : pins) {
        // A wired pin is skipped because its value comes from the wire. The range check is needed
        // because the resolved pins and the module's own pin nodes are separate lists and may
        // differ in length.
        if (fed.contains(pinKey(id, pin.index)) || pin.index < 0 ||
            static_cast<std::size_t>(pin.index) >= nodes.size()) {
            continue;
        }
        const std::optional<std::string> value = nodes[static_cast<std::size_t>(pin.index)].value();
        if (!value) {
            continue;
        }
        const auto known = initial.find(pin.label);
        // Compared as text, so "0.0" counts as different from a default of "0" and is listed.
        if (*value == (known != initial.end() ? known->second : fallback)) {
            continue;
        }
        // Inputs and parameters share one map, and a later pin with the same label overwrites the
        // earlier; describe passes the parameters last.
        set.insert_or_assign(pin.label, valueOf(*value));
    }
}

// Searches by the pin's own index, not its position in the list. The pointer leads into the given
// vector and is valid only while that lives.
const ResolvedPin* pinAt(const std::vector<ResolvedPin>& pins, std::int64_t index) {
    const auto found = std::find_if(pins.begin(), pins.end(),
                                    [&](const ResolvedPin& pin) { return pin.index == index; });
    return found != pins.end() ? &*found : nullptr;
}

} // namespace

PlanBlockDescription::PlanBlockDescription(QvnProject& project, const BlockCatalog& catalog)
    : m_catalog(catalog), m_profile(project.root()->attribute("PROFILE").value_or("")),
      m_threads(threadNames(project)), m_inputWires(project.inputConnections()),
      m_paramWires(project.paramConnections()) {
    // Inputs and parameters are numbered separately, so each kind has its own set; in a shared
    // one, input 0 and parameter 0 of a module would collide.
    for (const QvnConnection& wire : m_inputWires) {
        m_fedInputs.insert(pinKey(wire.inModuleID().value_or(0), wire.inPinID().value_or(0)));
    }
    for (const QvnConnection& wire : m_paramWires) {
        m_fedParams.insert(pinKey(wire.inModuleID().value_or(0), wire.inPinID().value_or(0)));
    }
}

// Dots are replaced because wire puts a dot between id and pin label: "Pump.1" becomes "Pump_1". A
// nameless module 13 becomes "b13". Equal names give equal ids, so uniqueness is up to the caller.
std::string PlanBlockDescription::baseID(const QvnModule& module) {
    std::string id = module.name();
    if (id.empty()) {
        return "b" + std::to_string(module.id());
    }
    std::replace(id.begin(), id.end(), '.', '_');
    return id;
}

// Gives nullopt for a module whose GUID the catalog does not know. Values and attributes are added
// only where there is something to tell, so a block left at its defaults stays short.
std::optional<ProjectPlan::Block> PlanBlockDescription::describe(const QvnModule& module,
                                                                 const std::string& id,
                                                                 bool withThread) const {
    const BlockDef* def = m_catalog.block(module.guid());
    if (def == nullptr) {
        return std::nullopt;
    }
    const bool macroCall = def->type == "Macro";
    const ResolvedPins pins = m_catalog.resolvedPins(module, m_profile);
    Defaults initial;
    if (!macroCall) {
        for (const PinDef& pin : def->pins) {
            initial.emplace(pin.abbr, pin.initialValue());
        }
    }
    // The pins of a macro call get no defaults from the catalog definition, so each is measured
    // against "0"; for other blocks an unknown label is measured against empty text.
    const std::string fallback = macroCall ? "0" : "";
    std::map<std::string, PlanValue> set;
    const std::vector<QvnPin> inputs = module.inputPins();
    describeValues(pins.inputs, inputs, m_fedInputs, module.id(), initial, fallback, set);
    describeValues(pins.params, module.paramPins(), m_fedParams, module.id(), initial, fallback,
                   set);

    ProjectPlan::Block block{id, def->type, {}, {}, {}, {}, {}};
    if (!set.empty()) {
        block.set = std::move(set);
    }
    if (macroCall) {
        block.macro = module.node->attribute("MACRO_NAME");
    } else {
        std::map<std::string, std::string> attr;
        for (const std::string& name : ProjectPlan::attributeNames()) {
            if (const std::optional<std::string> value = module.node->attribute(name)) {
                attr.emplace(name, *value);
            }
        }
        if (!attr.empty()) {
            block.attr = std::move(attr);
        }
    }
    std::vector<std::string> inv;
    // Wired inputs are checked as well, since inversion applies to the incoming signal and not
    // just to a fixed value.
    for (const ResolvedPin& pin : pins.inputs) {
        if (pin.index >= 0 && static_cast<std::size_t>(pin.index) < inputs.size() &&
            inputs[static_cast<std::size_t>(pin.index)].node->boolAttribute("INVERTED") == true) {
            inv.push_back(pin.label);
        }
    }
    if (!inv.empty()) {
        block.inv = std::move(inv);
    }
    // Thread ids start at 1 and the names at 0: THREAD_ID 2 takes m_threads[1]. A missing id reads
    // as 0 and, like one past the list, leaves the thread unset.
    const std::int64_t thread = module.node->intAttribute("THREAD_ID").value_or(0);
    if (withThread && thread >= 1 && thread <= static_cast<std::int64_t>(m_threads.size())) {
        block.thread = m_threads[static_cast<std::size_t>(thread - 1)];
    }
    return block;
}

std::optional<std::vector<std::string>>
PlanBlockDescription::wire(const QvnConnection& wire, bool parameter, const QvnModule& source,
                           const QvnModule& target, const std::string& sourceID,
                           const std::string& targetID) const {
    // Both results are kept in locals because out and in point into them until the labels are
    // copied.
    const ResolvedPins from = m_catalog.resolvedPins(source, m_profile);
    const ResolvedPins to = m_catalog.resolvedPins(target, m_profile);
    const ResolvedPin* out = pinAt(from.outputs, wire.outPinID().value_or(0));
    const ResolvedPin* in = pinAt(parameter ? to.params : to.inputs, wire.inPinID().value_or(0));
    if (out == nullptr || in == nullptr) {
        return std::nullopt;
    }
    // Source first, target second: output Q of b3 into input I1 of b7 gives "b3.Q" and "b7.I1".
    return std::vector<std::string>{sourceID + "." + out->label, targetID + "." + in->label};
}

} // namespace tarvik
