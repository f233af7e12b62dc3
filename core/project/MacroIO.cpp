/*
 * Reads the interface of a macro from its "Macro IO" blocks: which part a block stands for, and
 * the pins it lists.
 */
#include "project/MacroIO.h"

namespace tarvik {

std::string_view macroIOKindName(MacroIOKind kind) {
    switch (kind) {
    case MacroIOKind::inputs:
        return "Inputs";
    case MacroIOKind::outputs:
        return "Outputs";
    case MacroIOKind::params:
        return "Params";
    }
    return "Inputs";
}

std::optional<MacroIOKind> macroIOKind(const QvnModule& module, const CatalogView& catalog) {
    if (!module.hasBlockType("Macro IO", catalog)) {
        return std::nullopt;
    }
    // Tested separately because a KIND that is present but gives no integer must yield none, not
    // inputs.
    if (!module.node->attribute("KIND")) {
        return MacroIOKind::inputs;
    }
    auto kind = module.node->intAttribute("KIND");
    if (kind == 0 || kind == 1 || kind == 2) {
        // The cast relies on the enumerators keeping the order inputs, outputs, params.
        return static_cast<MacroIOKind>(*kind);
    }
    return std::nullopt;
}

std::vector<MacroPin> macroIOPins(const QvnModule& module) {
    // Inside the macro, its outputs are where the network's wires end, hence input pins. The block
    // type is not checked here, and a KIND such as 7 reads the output pins.
    bool outputsKind = module.node->intAttribute("KIND") == 1;
    auto pins = outputsKind ? module.inputPins() : module.outputPins();
    std::vector<MacroPin> found;
    found.reserve(pins.size());
    for (std::size_t i = 0; i < pins.size(); ++i) {
        found.push_back(MacroPin{pins[i].pinName().value_or(""),
                                 pins[i].node->attribute("TYPE").value_or("1"),
                                 static_cast<int>(i)});
    }
    return found;
}

} // namespace tarvik
