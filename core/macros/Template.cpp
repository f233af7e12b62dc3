/*
 * Turns a macro template into its catalog definition by walking its three pin lists and looking up
 * each pin's texts by name.
 */
#include "macros/Template.h"

namespace tarvik::BuiltinMacros {

namespace {

PinDataType dataType(const std::string& code) {
    if (code == "F") {
        return PinDataType::floating;
    }
    if (code == "I") {
        return PinDataType::integer;
    }
    if (code == "L") {
        return PinDataType::longInt;
    }
    // "1" ends up here, and so does any unknown code, without an error.
    return PinDataType::boolean;
}

std::string textOf(const Template::PinTexts& texts, const std::string& pin,
                   const std::string& fallback) {
    auto found = texts.find(pin);
    return found != texts.end() ? found->second : fallback;
}

} // namespace

BlockDef Template::blockDef() const {
    BlockDef def;
    def.guid = guid;
    def.type = name;
    def.title = title;
    def.description = description;
    def.category = category;
    struct Side {
        const std::vector<MacroPin>& pins;
        PinKind kind;
    };
    // Each Side refers to the template's own list, so no pins are copied; this sequence sets the
    // pin order of the definition.
    for (const Side& side : {Side{inputs, PinKind::input}, Side{params, PinKind::parameter},
                             Side{outputs, PinKind::output}}) {
        for (const MacroPin& pin : side.pins) {
            PinDef pinDef;
            pinDef.abbr = pin.name;
            pinDef.name = pin.name;
            pinDef.kind = side.kind;
            pinDef.type = dataType(pin.type);
            // The texts are keyed by name alone, so an input and a parameter of the same name
            // share their help and default.
            pinDef.help = textOf(help, pin.name, "");
            pinDef.defaultValue =
                side.kind == PinKind::output ? "-" : textOf(defaults, pin.name, "0");
            def.pins.push_back(std::move(pinDef));
        }
    }
    return def;
}

} // namespace tarvik::BuiltinMacros
