#pragma once

#include "project/CatalogView.h"
#include "project/MacroPin.h"
#include "project/QvnModule.h"

#include <optional>
#include <string_view>
#include <vector>

namespace tarvik {

/// The part of a macro's interface a "Macro IO" block stands for; the value is its KIND.
enum class MacroIOKind { inputs, outputs, params };

/// "Inputs", "Outputs", "Params".
std::string_view macroIOKindName(MacroIOKind kind);

/// The kind of a "Macro IO" block: a missing KIND counts as inputs, values other than 0, 1 and 2
/// give none; none for every other block.
std::optional<MacroIOKind> macroIOKind(const QvnModule& module, const CatalogView& catalog);

/// The interface pins of a "Macro IO" block: its input pins for the outputs kind (KIND 1), else
/// its output pins; name = PIN_NAME (empty when absent), type = TYPE ("1" when absent), origin =
/// the pin's index.
std::vector<MacroPin> macroIOPins(const QvnModule& module);

} // namespace tarvik
