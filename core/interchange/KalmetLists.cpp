/*
 * Orders the options of a list by their value and turns options into a list of texts. The texts
 * keep the order they are given in, so sorting has to come first where positions should follow the
 * values.
 */
#include "interchange/KalmetLists.h"

#include "visualisation/OrvaneJson.h"

#include <algorithm>

namespace tarvik::OrvaneKalmetExport {

namespace {

std::int64_t valueOf(const nlohmann::json& option) {
    const nlohmann::json* value = OrvaneJson::member(option, "value");
    return value ? OrvaneJson::integer(*value).value_or(0) : 0;
}

} // namespace

std::vector<nlohmann::json> sortedByValue(const nlohmann::json& list) {
    std::vector<nlohmann::json> sorted;
    if (list.is_array()) {
        std::copy_if(list.begin(), list.end(), std::back_inserter(sorted),
                     [](const nlohmann::json& entry) { return entry.is_object(); });
    }
    // Values 2, none and -1 come out as -1, none, 2, since a missing value counts as 0.
    std::stable_sort(
        sorted.begin(), sorted.end(),
        [](const nlohmann::json& a, const nlohmann::json& b) { return valueOf(a) < valueOf(b); });
    return sorted;
}

DfmValue::List optionTexts(const std::vector<nlohmann::json>& options) {
    DfmValue::List texts;
    for (const nlohmann::json& option : options) {
        const nlohmann::json* text = OrvaneJson::member(option, "text");
        // An option without text still takes its place, so later positions do not shift.
        texts.push_back(DfmValue::string(text ? OrvaneJson::text(*text).value_or("") : ""));
    }
    return texts;
}

} // namespace tarvik::OrvaneKalmetExport
