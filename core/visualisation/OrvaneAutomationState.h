#pragma once

#include "visualisation/OrvaneReportDef.h"
#include "visualisation/OrvaneTask.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik {

/// A host's reading of the document's reports and tasks, parsed again only when the text
/// changes, and the moment before which the next automation call does nothing.
struct OrvaneAutomationState {
    std::optional<std::vector<std::uint8_t>> raw;
    std::vector<OrvaneReportDef> reports;
    std::vector<OrvaneTask> tasks;
    /// Seconds since 1970.
    double next = 0;
};

} // namespace tarvik
