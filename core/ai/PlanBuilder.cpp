/*
 * Reads which board channels an 8xDI or 8xDO block uses and rewrites the block to use a given set
 * of them. The channel list lives in attributes of the block's XML node, and the order of its pin
 * elements follows that list, so attributes, elements and wires have to change together.
 * setActivePins therefore takes the old list from activePins, writes the new attributes, rebuilds
 * the pin group and last hands the old-to-new index map to the project for its wires. A separate
 * check looks for the pin-direction command among planned blocks.
 */
#include "ai/PlanBuilder.h"

#include "project/QvnProject.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

namespace tarvik {

namespace {

constexpr int inputChannels = 16;
constexpr int outputChannels = 20;
constexpr int defaultOutputCount = 8;
constexpr std::int64_t defaultInputMask = 255;

// Pads to at least four hexadecimal digits: 255 gives "$00FF", while a wider mask such as 0xFFF00
// keeps all five digits. The buffer holds the longest case, "$" with 16 digits and the terminator.
std::string maskText(std::uint64_t mask) {
    char text[24];
    std::snprintf(text, sizeof text, "$%04llX", static_cast<unsigned long long>(mask));
    return text;
}

// The set iterates in ascending order without duplicates, so the result does too; setActivePins
// relies on this for back() as the highest channel and for its binary search.
std::vector<int> below(const std::set<int>& used, int limit) {
    std::vector<int> kept;
    for (const int n : used) {
        if (n >= 0 && n < limit) {
            kept.push_back(n);
        }
    }
    return kept;
}

// The index found is also the channel's place among the pin elements, counted after any leading
// elements that are not channels.
std::optional<std::size_t> positionOf(const std::vector<int>& pins, int channel) {
    const auto found = std::find(pins.begin(), pins.end(), channel);
    if (found == pins.end()) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - pins.begin());
}

/// The new pin list: per channel the old element at its old place when there is one, else a
/// fresh element; `offset` elements before the channels stay as they are. Fills `moved` with
/// old index -> new index of the kept ones.
std::vector<XmlNodePtr> rebuildPins(const std::vector<XmlNodePtr>& old, std::size_t offset,
                                    const std::vector<int>& before, const std::vector<int>& after,
                                    const XmlAttribute& fresh, const char* pinName,
                                    QvnProject::PinMap& moved) {
    std::vector<XmlNodePtr> pins(
        old.begin(), old.begin() + static_cast<std::ptrdiff_t>(std::min(offset, old.size())));
    for (std::size_t i = 0; i < offset && i < old.size(); ++i) {
        moved[static_cast<int>(i)] = static_cast<int>(i);
    }
    // With offset 1, before {0, 1, 2} and after {0, 2, 5}, old elements 1 and 3 go to places 1 and
    // 2, and channel 5 gets a fresh element at place 3. Old element 2 gets no entry in `moved`.
    for (std::size_t i = 0; i < after.size(); ++i) {
        const std::optional<std::size_t> was = positionOf(before, after[i]);
        // The attributes can name more channels than the group has elements; such a channel gets a
        // fresh element instead of a read past the end.
        if (was && offset + *was < old.size()) {
            pins.push_back(old[offset + *was]);
            moved[static_cast<int>(offset + *was)] = static_cast<int>(offset + i);
        } else {
            pins.push_back(XmlNode::make(pinName, {fresh}));
        }
    }
    return pins;
}

/// The children of the group that are pins, in order; other children keep their place after.
std::vector<XmlNodePtr> pinChildren(const XmlNode& group, std::string_view pinName) {
    std::vector<XmlNodePtr> pins;
    for (const XmlNodePtr& child : group.children) {
        if (child->name == pinName) {
            pins.push_back(child);
        }
    }
    return pins;
}

// Puts the new pins first and the other children after them in their old relative order.
void replacePins(XmlNode& group, std::string_view pinName, std::vector<XmlNodePtr> pins) {
    std::vector<XmlNodePtr> others;
    for (const XmlNodePtr& child : group.children) {
        if (child->name != pinName) {
            others.push_back(child);
        }
    }
    pins.insert(pins.end(), others.begin(), others.end());
    group.children = std::move(pins);
}

} // namespace

std::optional<std::vector<int>> PlanBuilder::activePins(const QvnModule& module,
                                                        const CatalogView& catalog) {
    const BlockDef* def = catalog.block(module.guid());
    if (def == nullptr) {
        return std::nullopt;
    }
    const XmlNode& node = *module.node;
    std::vector<int> pins;
    if (def->type == "8xDI") {
        const std::int64_t mask = node.numberAttribute("PIN_MASK", defaultInputMask);
        // Bit n stands for channel n, so a mask of $0105 gives 0, 2 and 8. Bits above 15 are not
        // looked at.
        for (int n = 0; n < inputChannels; ++n) {
            if ((mask >> n) & 1) {
                pins.push_back(n);
            }
        }
        return pins;
    }
    if (def->type == "8xDO") {
        const std::int64_t count = node.intAttribute("PIN_COUNT").value_or(defaultOutputCount);
        const std::int64_t hidden = node.numberAttribute("HIDDEN_PIN_MASK", 0);
        for (std::int64_t n = 0; n < count; ++n) {
            // The mask has 64 bits and a shift by 64 or more is undefined, so channels from 64 on
            // count as visible.
            if (n < 64 && ((static_cast<std::uint64_t>(hidden) >> n) & 1)) {
                continue;
            }
            pins.push_back(static_cast<int>(n));
        }
        return pins;
    }
    return std::nullopt;
}

void PlanBuilder::setActivePins(const QvnModule& module, const std::set<int>& used,
                                const CatalogView& catalog, QvnProject& project) {
    const BlockDef* def = catalog.block(module.guid());
    // Has to be read before any attribute is written: it tells which old element belongs to which
    // channel, and activePins would give the new channels afterwards.
    const std::optional<std::vector<int>> before = activePins(module, catalog);
    if (def == nullptr || !before) {
        return;
    }
    XmlNode& node = *module.node;
    QvnProject::PinMap moved;
    if (def->type == "8xDO") {
        const std::vector<int> after = below(used, outputChannels);
        const XmlNodePtr group = node.child("IN_PINS");
        // Checked before the first write, so that a refusal leaves the block whole. At least one
        // IN_PIN must exist because the first one is no channel and keeps its place in front of
        // them.
        if (after.empty() || !group || pinChildren(*group, "IN_PIN").empty()) {
            return;
        }
        // The count never goes below the default 8; unused channels under it are hidden instead.
        // For channels 1 and 9 it is 10 and the hidden mask is $01FD, all of bits 0-9 but 1 and 9.
        const int total = std::max(after.back() + 1, defaultOutputCount);
        std::uint64_t hidden = 0;
        for (int n = 0; n < total; ++n) {
            if (!std::binary_search(after.begin(), after.end(), n)) {
                hidden |= std::uint64_t{1} << n;
            }
        }
        // A default is passed as no value, which activePins reads back as 8 outputs and, for the
        // mask below, nothing hidden.
        node.setAttribute(total > defaultOutputCount ? std::optional(std::to_string(total))
                                                     : std::nullopt,
                          "PIN_COUNT");
        node.setAttribute(hidden != 0 ? std::optional(maskText(hidden)) : std::nullopt,
                          "HIDDEN_PIN_MASK");
        replacePins(*group, "IN_PIN",
                    rebuildPins(pinChildren(*group, "IN_PIN"), 1, *before, after, {"VALUE", "0"},
                                "IN_PIN", moved));
        project.remapWires(module.id(), PinKind::input, moved);
        return;
    }
    const std::vector<int> after = below(used, inputChannels);
    const XmlNodePtr group = node.child("OUT_PINS");
    if (after.empty() || !group) {
        return;
    }
    // Channels 0, 3 and 8 give 1 + 8 + 256 = 265, written as "$0109". Channels 0-7 give the
    // default 255, for which no value is passed.
    std::uint64_t mask = 0;
    for (const int n : after) {
        mask |= std::uint64_t{1} << n;
    }
    node.setAttribute(mask != defaultInputMask ? std::optional(maskText(mask)) : std::nullopt,
                      "PIN_MASK");
    // Offset 0, since here the first OUT_PIN already belongs to the first active channel.
    replacePins(*group, "OUT_PIN",
                rebuildPins(pinChildren(*group, "OUT_PIN"), 0, *before, after, {"RIGHTS", "2"},
                            "OUT_PIN", moved));
    project.remapWires(module.id(), PinKind::output, moved);
}

bool PlanBuilder::hasPinDirectionCommand(const std::vector<ProjectPlan::Block>& blocks) {
    return std::any_of(blocks.begin(), blocks.end(), [](const ProjectPlan::Block& block) {
        if (block.type != "SystemCmd" || !block.set) {
            return false;
        }
        // The value is compared by its description text, so what counts is how it reads, not
        // whether the plan gave it as a number or as text.
        const auto command = block.set->find("Cmd");
        return command != block.set->end() && command->second.description() == "770";
    });
}

} // namespace tarvik
