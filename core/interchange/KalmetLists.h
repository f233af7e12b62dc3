#pragma once

#include "interchange/DfmValue.h"

#include <nlohmann/json.hpp>

#include <vector>

namespace tarvik::OrvaneKalmetExport {

/// The objects of a list in ascending order of their whole-number "value" (0 when it has none),
/// equal values in list order; anything else in the list is left out.
std::vector<nlohmann::json> sortedByValue(const nlohmann::json& list);

/// The "text" of every option object (empty when it has none) as form-text strings.
DfmValue::List optionTexts(const std::vector<nlohmann::json>& options);

} // namespace tarvik::OrvaneKalmetExport
