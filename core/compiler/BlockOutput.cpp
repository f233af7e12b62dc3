/*
 * Converts between output numbers and their visible names: 3 becomes "v3", and "v3" reads back as
 * 3.
 */
#include "compiler/BlockOutput.h"

#include "project/XmlNode.h"

namespace tarvik {

std::string visibleOutputName(std::int64_t k) {
    return "v" + std::to_string(k);
}

std::optional<std::int64_t> visibleOutputNumber(std::string_view name) {
    return name.starts_with('v') ? parseDecimal(name.substr(1)) : std::nullopt;
}

} // namespace tarvik
