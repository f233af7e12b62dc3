/*
 * Derives the signals a visualisation can show from a project's blocks, and reads the settings
 * stored for them in the visualisation document. The signal list is built from scratch on each
 * call: wire names are collected first, then the resolved outputs of the modules are filtered,
 * named and labelled, and the result is sorted. Nothing is cached, and a signal is tied to its
 * settings only by its binding, made of the module id and output index. The single-item lookups
 * run the list functions and take the first match, so looking up many bindings one by one repeats
 * that work each time.
 */
#include "visualisation/OrvaneSignals.h"

#include "catalog/BlockCatalog.h"
#include "catalog/BoardPinout.h"
#include "project/QvnProject.h"
#include "visualisation/OrvaneJson.h"
#include "visualisation/OrvaneNameOrder.h"

#include <algorithm>
#include <map>

namespace tarvik::OrvaneSignals {

namespace {

using BindingKey = std::pair<std::int64_t, std::int64_t>;

// The names of the wires leaving each output; a later wire overwrites an earlier one.
std::map<BindingKey, std::string> namedWires(QvnProject& project) {
    std::map<BindingKey, std::string> names;
    const auto note = [&](const std::vector<QvnConnection>& wires) {
        for (const QvnConnection& wire : wires) {
            if (auto name = wire.name()) {
                names[{wire.outModuleID().value_or(0), wire.outPinID().value_or(0)}] = *name;
            }
        }
    };
    // Parameter wires are noted second, so where one output feeds both a named input wire and a
    // named parameter wire, the parameter wire's name stays.
    note(project.inputConnections());
    note(project.paramConnections());
    return names;
}

// "AI" followed by a channel number below the channel count.
std::optional<std::size_t> analogChannel(std::string_view label, std::size_t channels) {
    if (!label.starts_with("AI") || label.size() == 2) {
        return std::nullopt;
    }
    const auto number = parseDecimal(label.substr(2));
    // The digits are checked apart from the parse so that a sign or other character cannot pass as
    // part of a number. With 8 channels "AI3" gives 3, while "AI8" and "AI-1" give none.
    const bool digitsOnly =
        std::all_of(label.begin() + 2, label.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!digitsOnly || !number || *number < 0 || static_cast<std::uint64_t>(*number) >= channels) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(*number);
}

} // namespace

std::vector<OrvaneSignal> signals(QvnProject& project) {
    return signals(project, BlockCatalog::shared());
}

std::vector<OrvaneSignal> signals(QvnProject& project, const BlockCatalog& catalog) {
    const std::map<BindingKey, std::string> wireNames = namedWires(project);
    const std::string profile = project.root()->attribute("PROFILE").value_or("");
    const BoardPinout& pinout = BoardPinout::forProfile(profile);

    std::vector<OrvaneSignal> list;
    for (const QvnModule& module : project.modules()) {
        if (module.page().starts_with("*")) {
            continue;
        }
        const BlockDef* def = catalog.block(module.guid());
        const std::string type = def != nullptr ? def->type : std::string();
        const bool isVariable = type.ends_with("Var");
        // Holds one slot per output pin, empty for a pin without a name, because output.index is
        // used as a position in it below; dropping unnamed pins would shift the labels of those
        // after them.
        std::vector<std::optional<std::string>> pinNames;
        for (const QvnPin& pin : module.outputPins()) {
            auto name = pin.node->attribute("NAME");
            pinNames.push_back(name && !name->empty() ? name : std::nullopt);
        }
        const std::string moduleName = module.name();
        const std::int64_t id = module.id();
        const std::optional<std::vector<std::optional<int>>> analog =
            type == "8xAI" ? BoardPinout::analogPins(module, catalog, project) : std::nullopt;

        for (const ResolvedPin& output : catalog.resolvedPins(module, profile).outputs) {
            std::string pinLabel;
            const auto channel =
                analog ? analogChannel(output.label, analog->size()) : std::nullopt;
            if (channel) {
                // A wired channel is shown by its board pin, so a channel on pin 34 reads
                // "GPIO34"; an unwired one takes the marker that the test below skips.
                const std::optional<int>& boardPin = (*analog)[*channel];
                pinLabel = boardPin ? "GPIO" + std::to_string(*boardPin) : "nezapojeno";
            } else {
                pinLabel = pinout.channelDescription(type, output.label);
            }
            if (pinLabel == "nezapojeno") {
                continue;
            }
            OrvaneSignal signal;
            signal.binding = OrvaneBinding(id, output.index);
            signal.name = moduleName + "." + pinLabel;
            signal.moduleName = moduleName;
            signal.pinLabel = std::move(pinLabel);
            signal.type = output.type;
            signal.isVariable = isVariable;
            const auto index = static_cast<std::size_t>(output.index);
            // The sign is tested before the lookup because a negative index turns into a huge
            // size_t above. The pin's own name wins over the name of a wire leaving it, and
            // without either no label is set here.
            if (output.index >= 0 && index < pinNames.size() && pinNames[index]) {
                signal.label = pinNames[index];
            } else if (auto wire = wireNames.find({id, output.index}); wire != wireNames.end()) {
                signal.label = wire->second;
            }
            list.push_back(std::move(signal));
        }
    }

    const OrvaneNameOrder order;
    // Stable, so signals whose names compare equal keep the project's module and output order.
    std::stable_sort(list.begin(), list.end(), [&](const OrvaneSignal& a, const OrvaneSignal& b) {
        if (a.isVariable != b.isVariable) {
            return a.isVariable;
        }
        return order(a.name, b.name);
    });
    return list;
}

std::vector<OrvaneSignalSettings> settings(std::span<const std::uint8_t> document) {
    const nlohmann::json object = OrvaneJson::object(document);
    std::vector<OrvaneSignalSettings> list;
    const nlohmann::json* entries = OrvaneJson::member(object, "signals");
    if (entries == nullptr || !entries->is_array()) {
        return list;
    }
    for (const nlohmann::json& entry : *entries) {
        if (auto read = OrvaneSignalSettings::fromJson(entry)) {
            list.push_back(std::move(*read));
        }
    }
    return list;
}

std::optional<OrvaneSignal> signal(const OrvaneBinding& binding, QvnProject& project) {
    // The temporary list lives until the loop ends, so the match can be moved out of it instead of
    // copied.
    for (OrvaneSignal& candidate : signals(project)) {
        if (candidate.binding == binding) {
            return std::move(candidate);
        }
    }
    return std::nullopt;
}

std::optional<OrvaneSignalSettings> settings(const OrvaneBinding& binding,
                                             std::span<const std::uint8_t> document) {
    if (binding.station) {
        return std::nullopt;
    }
    for (OrvaneSignalSettings& entry : settings(document)) {
        if (entry.binding == binding) {
            return std::move(entry);
        }
    }
    return std::nullopt;
}

} // namespace tarvik::OrvaneSignals
