#pragma once

#include "project/XmlNode.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tarvik {

/// One CONSTANT element: a named value that pins bind to through CONSTANT_ID.
struct QvnConstant {
    XmlNodePtr node;

    std::optional<std::int64_t> id() const { return node->intAttribute("ID"); }
    std::optional<std::string> name() const { return node->attribute("NAME"); }
    std::optional<std::int64_t> dataType() const { return node->intAttribute("DATA_TYPE"); }
    std::optional<std::string> value() const { return node->attribute("VALUE"); }
};

} // namespace tarvik
