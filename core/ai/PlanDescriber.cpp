#include "ai/PlanDescriber.h"

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "project/QvnProject.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace tarvik::PlanDescriber {

namespace {

std::string pinKey(std::int64_t module, std::int64_t pin) {
    return std::to_string(module) + "." + std::to_string(pin);
}

std::map<std::string, std::string, std::less<>> defaults(const BlockDef& def) {
    std::map<std::string, std::string, std::less<>> values;
    for (const PinDef& pin : def.pins) {
        values.emplace(pin.abbr, pin.initialValue());
    }
    return values;
}

PlanValue valueOf(const std::string& text) {
    if (const std::optional<double> number = finiteNumber(text)) {
        return PlanValue::number(*number);
    }
    return PlanValue::text(text);
}

/// The values of unwired pins that differ from their definition's defaults, by label.
void describeValues(const std::vector<ResolvedPin>& pins, const std::vector<QvnPin>& nodes,
                    const std::set<std::string, std::less<>>& connected, std::int64_t id,
                    const std::map<std::string, std::string, std::less<>>& initial,
                    std::map<std::string, PlanValue>& set) {
    for (const ResolvedPin& pin : pins) {
        if (connected.contains(pinKey(id, pin.index)) || pin.index < 0 ||
            static_cast<std::size_t>(pin.index) >= nodes.size()) {
            continue;
        }
        const std::optional<std::string> value = nodes[static_cast<std::size_t>(pin.index)].value();
        if (!value) {
            continue;
        }
        const auto fallback = initial.find(pin.label);
        if (*value == (fallback != initial.end() ? fallback->second : std::string())) {
            continue;
        }
        set.insert_or_assign(pin.label, valueOf(*value));
    }
}

const ResolvedPin* pinAt(const std::vector<ResolvedPin>& pins, std::int64_t index) {
    for (const ResolvedPin& pin : pins) {
        if (pin.index == index) {
            return &pin;
        }
    }
    return nullptr;
}

} // namespace

std::optional<double> finiteNumber(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    auto format = std::chars_format::general;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        format = std::chars_format::hex;
    }
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') {
        return std::nullopt;
    }
    double value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, format);
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

ProjectPlan describe(const std::optional<std::string>& page, QvnProject& project,
                     const BlockCatalog& catalog) {
    const std::vector<std::string> threads = threadNames(project);
    const std::string profile = project.root()->attribute("PROFILE").value_or("");

    std::vector<XmlNodePtr> nodes;
    for (const QvnModule& module : project.modules()) {
        const std::string on = module.page();
        const BlockDef* def = catalog.block(module.guid());
        if (!on.starts_with('*') && (!page || on == *page) &&
            (def == nullptr || def->type != "Macro")) {
            nodes.push_back(module.node);
        }
    }
    XmlNode::sortByOrder(nodes);

    std::map<std::int64_t, std::string> ids;
    std::set<std::string, std::less<>> taken;
    std::map<std::int64_t, QvnModule> candidates;
    for (const XmlNodePtr& node : nodes) {
        const QvnModule module{node};
        std::string id = module.name();
        if (id.empty()) {
            id = "b" + std::to_string(module.id());
        } else {
            std::replace(id.begin(), id.end(), '.', '_');
        }
        if (taken.contains(id)) {
            id += "_" + std::to_string(module.id());
        }
        taken.insert(id);
        ids[module.id()] = id;
        candidates.emplace(module.id(), module);
    }

    std::set<std::string, std::less<>> connectedInputs;
    std::set<std::string, std::less<>> connectedParams;
    const std::vector<QvnConnection> inputWires = project.inputConnections();
    const std::vector<QvnConnection> paramWires = project.paramConnections();
    for (const QvnConnection& wire : inputWires) {
        connectedInputs.insert(pinKey(wire.inModuleID().value_or(0), wire.inPinID().value_or(0)));
    }
    for (const QvnConnection& wire : paramWires) {
        connectedParams.insert(pinKey(wire.inModuleID().value_or(0), wire.inPinID().value_or(0)));
    }

    ProjectPlan plan;
    for (const XmlNodePtr& node : nodes) {
        const QvnModule module{node};
        const BlockDef* def = catalog.block(module.guid());
        if (def == nullptr) {
            continue;
        }
        const ResolvedPins pins = catalog.resolvedPins(module, profile);
        const auto initial = defaults(*def);
        std::map<std::string, PlanValue> set;
        const std::vector<QvnPin> inputNodes = module.inputPins();
        describeValues(pins.inputs, inputNodes, connectedInputs, module.id(), initial, set);
        describeValues(pins.params, module.paramPins(), connectedParams, module.id(), initial, set);
        std::map<std::string, std::string> attr;
        for (const std::string& name : ProjectPlan::attributeNames()) {
            if (const std::optional<std::string> value = node->attribute(name)) {
                attr.emplace(name, *value);
            }
        }
        std::vector<std::string> inv;
        for (const ResolvedPin& pin : pins.inputs) {
            if (pin.index >= 0 && static_cast<std::size_t>(pin.index) < inputNodes.size() &&
                inputNodes[static_cast<std::size_t>(pin.index)].node->boolAttribute("INVERTED") ==
                    true) {
                inv.push_back(pin.label);
            }
        }
        const std::int64_t thread = node->intAttribute("THREAD_ID").value_or(0);
        ProjectPlan::Block block{ids[module.id()], def->type, std::nullopt, std::nullopt,
                                 std::nullopt,     std::nullopt, std::nullopt};
        if (thread >= 1 && thread <= static_cast<std::int64_t>(threads.size())) {
            block.thread = threads[static_cast<std::size_t>(thread - 1)];
        }
        if (!set.empty()) {
            block.set = std::move(set);
        }
        if (!attr.empty()) {
            block.attr = std::move(attr);
        }
        if (!inv.empty()) {
            block.inv = std::move(inv);
        }
        plan.blocks.push_back(std::move(block));
    }

    const auto describeWires = [&](const std::vector<QvnConnection>& wires, bool parameter) {
        for (const QvnConnection& wire : wires) {
            const auto source = candidates.find(wire.outModuleID().value_or(0));
            const auto target = candidates.find(wire.inModuleID().value_or(0));
            if (source == candidates.end() || target == candidates.end()) {
                continue;
            }
            const ResolvedPins from = catalog.resolvedPins(source->second, profile);
            const ResolvedPins to = catalog.resolvedPins(target->second, profile);
            const ResolvedPin* out = pinAt(from.outputs, wire.outPinID().value_or(0));
            const ResolvedPin* in =
                pinAt(parameter ? to.params : to.inputs, wire.inPinID().value_or(0));
            if (out != nullptr && in != nullptr) {
                plan.wires.push_back({ids[source->first] + "." + out->label,
                                      ids[target->first] + "." + in->label});
            }
        }
    };
    describeWires(inputWires, false);
    describeWires(paramWires, true);

    const auto nonEmpty = [&](const char* name) -> std::optional<std::string> {
        std::optional<std::string> value = project.root()->attribute(name);
        return value && !value->empty() ? value : std::nullopt;
    };
    plan.name = nonEmpty("NAME");
    plan.explanation = nonEmpty("DESCRIPTION");
    return plan;
}

} // namespace tarvik::PlanDescriber
