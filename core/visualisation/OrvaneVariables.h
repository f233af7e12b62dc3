#pragma once

#include "project/QvnModule.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvik {

class BlockCatalog;
class QvnProject;

/// The program inputs a page control could drive, and the variable block that makes one of
/// them drivable: placed in front of the pin, wired into it, and bound to the control.
namespace OrvaneVariables {

/// The type a page names a pin's data by: "bool", "long", "float" or "int".
std::string_view typeText(PinDataType type);

/// One entry {"module", "pin", "param", "name", "type"} per input and parameter pin that no
/// wire feeds, off the macro pages, on blocks that are neither variables nor "Macro IO".
nlohmann::json inputs(QvnProject& project, const BlockCatalog& catalog);

/// Places a variable of the pin's type left of the block, wires it into the pin and binds every
/// element with that id (on every page, in groups and in the template) to it; none, changing
/// nothing, without the block, the pin or a variable definition. The pin index comes from a
/// page as it stands, so one beyond every pin's range finds no pin.
std::optional<QvnModule> add(QvnProject& project, std::int64_t module, std::int64_t pin, bool param,
                             std::string_view element, const BlockCatalog& catalog);

} // namespace OrvaneVariables

} // namespace tarvik
