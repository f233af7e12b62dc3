#pragma once

#include "visualisation/OrvaneHostEvent.h"

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace tarvik {

class OrvaneHost;

/// The pages' report and alarm-event messages: list, make, fetch and show report files, and
/// hand alarm events to the alarm log, all through the host's report generator.
namespace OrvaneReportMessages {

/// The answer to "reportsList", "reportNow", "reportFile", "openReports", "openReport" or
/// "alarmEvents" at now (seconds since 1970); none for any other type and without a report
/// generator.
OrvaneHostEvent answer(OrvaneHost& host, const std::string& type, const nlohmann::json& message,
                       double now);

/// The user a report is made for: the page's name cut to 64 characters, else "Obsluha".
std::string userName(const nlohmann::json& message);

} // namespace OrvaneReportMessages

} // namespace tarvik
