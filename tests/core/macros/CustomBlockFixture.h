#pragma once

// Custom blocks built into a project with the shipped catalog, and a compact text form of the
// network on a macro page to compare with.

#include "MacroFixture.h"
#include "macros/CustomBlock.h"
#include "project/MacroIO.h"

#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik::testing {

/// Pins written as "name:type name:type ..." ("a:I t:1").
inline std::vector<CustomBlock::Pin> pinList(std::string_view text) {
    std::vector<CustomBlock::Pin> pins;
    std::istringstream words{std::string(text)};
    std::string word;
    while (words >> word) {
        auto colon = word.find(':');
        pins.push_back({word.substr(0, colon), word.substr(colon + 1)});
    }
    return pins;
}

inline CustomBlock::Spec makeSpec(std::string_view inputs, std::string_view outputs,
                                  std::string code, std::string_view params = "") {
    return CustomBlock::Spec{pinList(inputs), pinList(params), pinList(outputs), std::move(code)};
}

/// The generated network of the page "*" + name in one line. Blocks are numbered 1, 2, ... in
/// the order they were placed, the interface blocks are "in", "par" and "out". Each block reads
/// "n:Type(label=source ...)" over its inputs except En, a source being "block.output" for a
/// wire or the pin's VALUE; after " | " come the outputs block's pins as "name=source".
inline std::string describePage(QvnProject& project, std::string_view name,
                                const BlockCatalog& catalog = shippedCatalog()) {
    const std::string page = "*" + std::string(name);
    std::map<std::int64_t, std::string> names;
    std::vector<QvnModule> blocks;
    std::optional<QvnModule> outputs;
    int count = 0;
    for (const QvnModule& block : blocksOnPage(project, page)) {
        auto kind = macroIOKind(block, catalog);
        if (!kind) {
            names[block.id()] = std::to_string(++count);
            blocks.push_back(block);
        } else if (*kind == MacroIOKind::outputs) {
            outputs = block;
        } else {
            names[block.id()] = *kind == MacroIOKind::inputs ? "in" : "par";
        }
    }
    std::map<std::pair<std::int64_t, std::int64_t>, std::string> wires;
    for (const QvnConnection& wire : project.inputConnections()) {
        wires[{*wire.inModuleID(), *wire.inPinID()}] =
            names[*wire.outModuleID()] + "." + std::to_string(*wire.outPinID());
    }
    auto source = [&](const QvnModule& block, int index) {
        auto wire = wires.find({block.id(), index});
        if (wire != wires.end()) {
            return wire->second;
        }
        return block.inputPins().at(static_cast<std::size_t>(index)).value().value_or("?");
    };
    std::string text;
    for (const QvnModule& block : blocks) {
        text += (text.empty() ? "" : " ") + names[block.id()] + ":" +
                catalog.block(block.guid())->type + "(";
        bool first = true;
        for (const ResolvedPin& pin : catalog.resolvedPins(block, "").inputs) {
            if (pin.label != "En") {
                text += (first ? "" : " ") + pin.label + "=" + source(block, pin.index);
                first = false;
            }
        }
        text += ")";
    }
    text += " |";
    if (outputs) {
        auto pins = outputs->inputPins();
        for (std::size_t j = 0; j < pins.size(); ++j) {
            text +=
                " " + pins[j].pinName().value_or("?") + "=" + source(*outputs, static_cast<int>(j));
        }
    }
    return text;
}

} // namespace tarvik::testing
