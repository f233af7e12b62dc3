#pragma once

#include "catalog/BlockDef.h"
#include "project/XmlNode.h"

#include <optional>
#include <string>

namespace tarvik {

/// One IN_PIN, PARAM_PIN or OUT_PIN element of a block.
struct QvnPin {
    XmlNodePtr node;

    std::optional<std::string> value() const { return node->attribute("VALUE"); }
    std::optional<std::string> pinName() const { return node->attribute("PIN_NAME"); }
    /// TYPE "1" or "B" bool, "I" int, "L" long, "F" float; none for anything else.
    std::optional<PinDataType> dataType() const;
};

} // namespace tarvik
