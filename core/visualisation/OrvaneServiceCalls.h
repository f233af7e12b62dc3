#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class OrvaneAudit;
class OrvaneHistorian;
class OrvaneHost;
struct OrvaneHostEvent;

/// What the host asks of the opened per-project services when a page message needs them; the
/// owner fills them in with the services, and an empty one does nothing (a query gives
/// nothing). Moments are milliseconds since 1970.
struct OrvaneServiceCalls {
    /// Whether a "logs" value of a page lists at least one usable log.
    std::function<bool(const nlohmann::json& logs)> hasLogs;
    std::function<void(OrvaneHistorian&, const nlohmann::json& logs, std::int64_t now)> setLogs;
    std::function<void(OrvaneHistorian&, const std::map<std::string, double>& values,
                       std::int64_t at)>
        record;
    /// The series of the keys: an object from key to a list of [t, v] points.
    std::function<nlohmann::json(OrvaneHistorian&, const std::vector<std::string>& keys,
                                 int maxPoints, std::int64_t from, std::int64_t to)>
        query;
    std::function<void(OrvaneAudit&, const nlohmann::json& message)> auditAppend;
    /// The "auditLog" reply text to an "auditQuery"; none without one.
    std::function<std::optional<std::string>(OrvaneAudit&, const nlohmann::json& message)>
        auditQuery;
    /// The answer to a report or alarm-event message.
    std::function<OrvaneHostEvent(OrvaneHost&, const std::string& type,
                                  const nlohmann::json& message)>
        reportMessage;
    /// The current moment; the system clock when empty.
    std::function<std::int64_t()> now;
};

} // namespace tarvik
