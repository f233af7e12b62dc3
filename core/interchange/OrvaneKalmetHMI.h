#pragma once

#include "interchange/OrvaneKalmetTags.h"

#include <nlohmann/json.hpp>

#include <string>
#include <unordered_map>
#include <vector>

namespace tarvik::OrvaneKalmetHMI {

/// The visualisation flattened to what Kalmet can show, with what the export needs besides.
struct Prepared {
    /// The rewritten document: faceplates expanded, template placed, breadcrumbs filled,
    /// popup parameters substituted, tag references resolved to signal bindings.
    nlohmann::json doc = nlohmann::json::object();
    /// Settings the tags add, at most one per signal.
    std::vector<OrvaneSignalSettings> settings;
    std::unordered_map<OrvaneBinding, Tag, OrvaneBindingHash> tagOf;
    /// One source text per alarm, in the order of "alarms".
    std::vector<std::string> alarmSources;
    /// Czech report lines on what does not carry over.
    std::vector<std::string> lines;
};

/// Flattens a document object (never changed) with its own signal settings; never fails,
/// values of the wrong type count as absent.
Prepared prepare(const nlohmann::json& document, const std::vector<OrvaneSignalSettings>& settings);

} // namespace tarvik::OrvaneKalmetHMI
