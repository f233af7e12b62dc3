/*
 * Fits a block's pins to the pin names a plan uses on it. numbers turns names into pin numbers,
 * and adaptPins uses them to choose channels, switch on optional pins or resize the parameter,
 * input and output groups by editing the module's XML. Its result is empty, or the label of a
 * parameter or input that would push its group over the limit. The pins are resolved again after a
 * change, because the labels depend on the module's current XML.
 */
#include "ai/PlanBuilder.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tarvik {

namespace {

/// More pins than this in one group is no plan a board can run; a hostile plan asking for
/// two billion must not allocate them.
constexpr int maxGroupPins = 255;
// A plan naming an output numbered 32 or more leaves the outputs as they are and reports nothing
// here.
constexpr int maxVariableOutputs = 32;

// The numbers come in the text order of a string set, where "I10" precedes "I2", so the last one
// need not be the largest.
std::optional<int> largest(const std::vector<int>& numbers) {
    if (numbers.empty()) {
        return std::nullopt;
    }
    return *std::max_element(numbers.begin(), numbers.end());
}

// Only the upper bound is tested, since numbers never yields a negative value.
std::set<int> within(const std::vector<int>& numbers, int limit) {
    std::set<int> kept;
    for (const int n : numbers) {
        if (n < limit) {
            kept.insert(n);
        }
    }
    return kept;
}

// Cuts a label down to its group prefix: "IN 1" gives "IN" when stopping at a space and "IN " when
// not. The cast to unsigned char is needed because isdigit is undefined for negative char values.
std::string upToDigitOrSpace(std::string_view text, bool stopAtSpace) {
    const auto stop = std::find_if(text.begin(), text.end(), [&](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0 || (stopAtSpace && c == ' ');
    });
    return std::string(text.begin(), stop);
}

// Only ever adds parameters; a group that already holds count or more keeps its pins and its
// INPUT_COUNT.
void growSetParameters(const QvnModule& module, int count) {
    const XmlNodePtr group = module.node->child("PARAM_PINS");
    if (!group || static_cast<int>(module.paramPins().size()) >= count) {
        return;
    }
    for (auto have = module.paramPins().size(); static_cast<int>(have) < count; ++have) {
        group->append(XmlNode::make("PARAM_PIN", {{"VALUE", "0"}}));
    }
    module.node->setAttribute(std::to_string(count), "INPUT_COUNT");
}

} // namespace

// With prefix "P", both "P12" and "P+12" give 12. The plus is stripped by hand because from_chars
// does not accept one. "P", "P1a", "P-1" and numbers too large for an int are skipped without an
// error.
std::vector<int> PlanBuilder::numbers(std::string_view prefix,
                                      const std::set<std::string, std::less<>>& names) {
    std::vector<int> found;
    for (const std::string& name : names) {
        if (!name.starts_with(prefix) || name.size() == prefix.size()) {
            continue;
        }
        std::string_view rest = std::string_view(name).substr(prefix.size());
        if (rest.front() == '+') {
            rest.remove_prefix(1);
        }
        int value = 0;
        const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        if (error == std::errc() && end == rest.data() + rest.size() && value >= 0 &&
            !rest.empty() && rest.front() != '-') {
            found.push_back(value);
        }
    }
    return found;
}

std::optional<std::string> PlanBuilder::adaptPins(QvnProject& project, const QvnModule& module,
                                                  const BlockDef& def,
                                                  const std::set<std::string, std::less<>>& used,
                                                  const BlockCatalog& catalog) {
    // Channels run from 0 to 15 for inputs and 0 to 19 for outputs. Higher numbers are dropped:
    // DI3 with DI17 activates only 3, and with no usable channel the active pins stay untouched.
    if (def.type == "8xDI" || def.type == "8xDO") {
        const bool inputs = def.type == "8xDI";
        const std::set<int> channels =
            within(numbers(inputs ? "DI" : "DO", used), inputs ? 16 : 20);
        if (!channels.empty()) {
            setActivePins(module, channels, catalog, project);
        }
        return std::nullopt;
    }
    if (def.type == "Set") {
        if (const std::optional<int> m = largest(numbers("P", used))) {
            if (*m > maxGroupPins) {
                return "P" + std::to_string(*m);
            }
            growSetParameters(module, *m);
            // Parameters counted from P0 need one pin more to hold the one named.
            const std::string profile = project.root()->attribute("PROFILE").value_or("");
            // Whether the labels start at P0 or P1 is read from the resolved pins: for P4 the
            // group grows to 4, and if that yields only P0 to P3, it grows to 5.
            const std::vector<ResolvedPin> params = catalog.resolvedPins(module, profile).params;
            const std::string wanted = "P" + std::to_string(*m);
            if (std::none_of(params.begin(), params.end(),
                             [&](const ResolvedPin& pin) { return pin.label == wanted; })) {
                if (*m + 1 > maxGroupPins) {
                    return wanted;
                }
                growSetParameters(module, *m + 1);
            }
        }
    }
    // Optional pins are only switched on here; one the plan does not mention keeps its state.
    for (const OptionalPin& option : QvnProject::optionalPins()) {
        if (option.blockType == def.type && used.contains(option.pinName)) {
            project.setPinOption(module, option.attribute, true, catalog);
        }
    }
    const auto variableInput =
        std::find_if(def.pins.begin(), def.pins.end(),
                     [](const PinDef& pin) { return pin.variable && pin.kind == PinKind::input; });
    if (variableInput != def.pins.end()) {
        const std::string prefix = upToDigitOrSpace(variableInput->abbr, true);
        const std::optional<int> m = largest(numbers(prefix, used));
        const std::optional<int> count = module.variablePinCount(catalog);
        // Inputs count from 0, so the highest number plus one is the size. This shrinks as well as
        // grows: 8 inputs with 2 as the highest used become 3.
        if (m && count && *m + 1 != *count) {
            if (*m + 1 > maxGroupPins) {
                return prefix + std::to_string(*m);
            }
            project.setInputCount(module, *m + 1, catalog);
        }
    }
    const std::string profile = project.root()->attribute("PROFILE").value_or("");
    const std::vector<ResolvedPin> outputs = catalog.resolvedPins(module, profile).outputs;
    if (!outputs.empty()) {
        const std::string prefix = upToDigitOrSpace(outputs.back().label, false);
        const std::optional<int> m = prefix.empty() ? std::nullopt : largest(numbers(prefix, used));
        // Outputs only grow here: four outputs with number 6 used become seven. A last label that
        // starts with a digit gives an empty prefix and skips the step.
        if (m && *m < maxVariableOutputs && static_cast<int>(outputs.size()) < *m + 1) {
            setOutputCount(module, *m + 1, project);
        }
    }
    return std::nullopt;
}

void PlanBuilder::setOutputCount(const QvnModule& module, int count, QvnProject& project) {
    const XmlNodePtr group = module.node->child("OUT_PINS");
    if (!group || count < 1) {
        return;
    }
    std::vector<XmlNodePtr> kept;
    int pins = 0;
    for (const XmlNodePtr& child : group->children) {
        // The counter moves only on OUT_PIN children, so other nodes stay in place. It also counts
        // the dropped pins, which keeps the padding loop below from adding any after a shrink.
        if (child->name == "OUT_PIN" && pins++ >= count) {
            continue;
        }
        kept.push_back(child);
    }
    for (; pins < count; ++pins) {
        kept.push_back(XmlNode::make("OUT_PIN", {{"RIGHTS", "2"}}));
    }
    group->children = std::move(kept);
    module.node->setAttribute(std::to_string(count), "OUTPUT_COUNT");

    const XmlNodePtr connections = project.section("CONNECTIONS");
    for (const char* side : {"IN_CONNECTIONS", "PARAM_CONNECTIONS"}) {
        const XmlNodePtr wires = connections->child(side);
        if (!wires) {
            continue;
        }
        // Wires leaving a pin that no longer exists go too: with count 3, those from pin 3
        // upwards. A wire without a pin number reads as -1 and stays.
        erase_if(wires->children, [&](const XmlNodePtr& wire) {
            return wire->name == "CONNECTION" &&
                   wire->intAttribute("OUT_MODULE_ID") == module.id() &&
                   wire->intAttribute("OUT_PIN_ID").value_or(-1) >= count;
        });
    }
}

} // namespace tarvik
