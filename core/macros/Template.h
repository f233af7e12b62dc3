#pragma once

#include "catalog/BlockDef.h"
#include "project/MacroPin.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class MacroBuilder;

namespace BuiltinMacros {

/// A macro block template: the block as the catalog shows it and the procedure that draws its
/// inner network on a macro page. Built-in templates and those of extensions share it.
struct Template {
    using PinTexts = std::map<std::string, std::string, std::less<>>;

    /// Block type name; also the value marking the template's macro page and its macro's name.
    std::string name;
    std::string guid;
    std::string title;
    std::string description;
    std::string category;
    std::vector<MacroPin> inputs;
    std::vector<MacroPin> params;
    std::vector<MacroPin> outputs;
    /// Help text by pin name.
    PinTexts help;
    /// Default value text of input and parameter pins by pin name.
    PinTexts defaults;
    bool plus = false;
    /// Draws the network on a page whose interface blocks the builder already holds.
    std::function<void(MacroBuilder&)> build;
    std::optional<std::string> addon;
    /// A project file whose page "*" + name is imported instead of calling build.
    std::optional<std::vector<std::uint8_t>> library;

    /// The catalog definition: inputs, params, outputs in that order, each pin with its help
    /// and default ("-" for outputs, "0" where the template gives none).
    BlockDef blockDef() const;
};

} // namespace BuiltinMacros
} // namespace tarvik
