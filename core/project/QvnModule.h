#pragma once

#include "project/QvnPin.h"
#include "project/XmlNode.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik {

/// One MODULE element: a placed block.
struct QvnModule {
    XmlNodePtr node;

    /// Integer ID, 0 when missing or unreadable.
    std::int64_t id() const { return node->intAttribute("ID").value_or(0); }
    std::string name() const { return node->attribute("NAME").value_or(""); }
    std::string guid() const { return node->attribute("GUID").value_or(""); }
    std::string page() const { return node->attribute("PAGE").value_or(""); }

    /// Pins of the first IN_PINS / PARAM_PINS / OUT_PINS group; the position is the pin number.
    std::vector<QvnPin> inputPins() const { return pins("IN_PINS", "IN_PIN"); }
    std::vector<QvnPin> paramPins() const { return pins("PARAM_PINS", "PARAM_PIN"); }
    std::vector<QvnPin> outputPins() const { return pins("OUT_PINS", "OUT_PIN"); }

private:
    std::vector<QvnPin> pins(std::string_view group, std::string_view pin) const;
};

} // namespace tarvik
