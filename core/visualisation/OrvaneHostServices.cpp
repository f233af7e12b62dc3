/*
 * Fills the set of callbacks through which a host reaches the historian, the audit log and the
 * report generator. The lambdas capture nothing: the objects they work on come in as arguments, so
 * the returned services hold no state of their own. Their work is to turn JSON into log lists and
 * results back into JSON, and to supply times in the unit the callee counts in.
 */
#include "visualisation/OrvaneHostServices.h"

#include "visualisation/OrvaneAudit.h"
#include "visualisation/OrvaneHistorian.h"
#include "visualisation/OrvaneLog.h"
#include "visualisation/OrvaneReportMessages.h"
#include "visualisation/OrvaneReports.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace tarvik::OrvaneHostServices {

OrvaneHost::Services standard() {
    OrvaneHost::Services services;
    // Only the function addresses are stored; building the services creates neither a historian
    // nor a report generator.
    services.historian = &OrvaneHistorian::forProject;
    services.reports = &OrvaneReports::shared;
    OrvaneServiceCalls& calls = services.calls;
    calls.hasLogs = [](const nlohmann::json& logs) { return !OrvaneLog::list(logs).empty(); };
    // The host counts in milliseconds, the historian's logs in seconds.
    calls.setLogs = [](OrvaneHistorian& historian, const nlohmann::json& logs, std::int64_t now) {
        // The cast comes before the division, so 1500 ms becomes 1.5 s and not 1.
        historian.setLogs(OrvaneLog::list(logs), static_cast<double>(now) / 1000);
    };
    calls.record = [](OrvaneHistorian& historian, const std::map<std::string, double>& values,
                      std::int64_t at) {
        historian.record(values, static_cast<double>(at) / 1000);
    };
    calls.query = [](OrvaneHistorian& historian, const std::vector<std::string>& keys,
                     int maxPoints, std::int64_t from, std::int64_t to) {
        // Starts as an object so that a query without results answers {} and not null.
        nlohmann::json series = nlohmann::json::object();
        for (const auto& [key, points] :
             historian.query(keys, maxPoints, static_cast<double>(from), static_cast<double>(to))) {
            series[key] = points;
        }
        return series;
    };
    calls.auditAppend = [](OrvaneAudit& audit, const nlohmann::json& message) {
        audit.append(message);
    };
    calls.auditQuery = [](OrvaneAudit& audit, const nlohmann::json& message) {
        // The audit log is given milliseconds since the epoch, with their fraction.
        const double now = std::chrono::duration<double, std::milli>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
        return audit.queryReply(message, now);
    };
    calls.reportMessage = [](OrvaneHost& host, const std::string& type,
                             const nlohmann::json& message) {
        // Seconds here, unlike the audit query above: the default duration period is one second.
        const double now =
            std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        return OrvaneReportMessages::answer(host, type, message, now);
    };
    return services;
}

} // namespace tarvik::OrvaneHostServices
