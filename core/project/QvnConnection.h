#pragma once

#include "project/XmlNode.h"

#include <cstdint>
#include <optional>

namespace tarvik {

/// One CONNECTION element: a wire from an output pin (OUT_*) into an input or parameter pin (IN_*).
struct QvnConnection {
    XmlNodePtr node;

    std::optional<std::int64_t> inModuleID() const { return node->intAttribute("IN_MODULE_ID"); }
    std::optional<std::int64_t> inPinID() const { return node->intAttribute("IN_PIN_ID"); }
    std::optional<std::int64_t> outModuleID() const { return node->intAttribute("OUT_MODULE_ID"); }
    std::optional<std::int64_t> outPinID() const { return node->intAttribute("OUT_PIN_ID"); }
};

} // namespace tarvik
