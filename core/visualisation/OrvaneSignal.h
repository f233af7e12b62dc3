#pragma once

#include "catalog/BlockDef.h"
#include "visualisation/OrvaneBinding.h"

#include <optional>
#include <string>

namespace tarvik {

/// A program value a visualisation can show: an output of a block on an ordinary page, named
/// after its block and the pin label the board gives it.
struct OrvaneSignal {
    /// Block ID and output index; never a station.
    OrvaneBinding binding;
    /// NAME + "." + pinLabel.
    std::string name;
    std::string moduleName;
    std::string pinLabel;
    PinDataType type = PinDataType::any;
    /// The block's type name ends in "Var".
    bool isVariable = false;
    /// The user's name for the output: its OUT_PIN NAME, else that of a wire leaving it.
    std::optional<std::string> label;

    bool operator==(const OrvaneSignal&) const = default;
};

} // namespace tarvik
