#pragma once

// The readers of the visualisation's document sections and JSON-lines files, driven by the fuzz
// targets and by the test that replays their kept inputs. Each gives true when what it read
// keeps the readers' promises; nothing may throw.

#include "visualisation/OrvaneAlarmDef.h"
#include "visualisation/OrvaneAlarmLog.h"
#include "visualisation/OrvaneAlarmTracker.h"
#include "visualisation/OrvaneAudit.h"
#include "visualisation/OrvaneLog.h"
#include "visualisation/OrvaneReportDef.h"
#include "visualisation/OrvaneReportPeriod.h"
#include "visualisation/OrvaneScadaUsers.h"
#include "visualisation/OrvaneScheduler.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>

namespace tarvik::fuzz {

/// The "logs" section: ids never empty, every number within its range.
inline bool readLogs(std::string_view bytes) {
    bool kept = true;
    for (const OrvaneLog& log : OrvaneLog::list(nlohmann::json::parse(bytes, nullptr, false))) {
        kept = kept && !log.id.empty() && !log.name.empty() && log.period >= 1 &&
               log.deadband >= 0 && log.keepDays > 0;
    }
    return kept;
}

/// The "reports" section and its periods: valid times only, and a period that never runs
/// backwards.
inline bool readReports(std::string_view bytes) {
    bool kept = true;
    (void)OrvaneReportDef::minutes(bytes);
    for (const OrvaneReportDef& def :
         OrvaneReportDef::list(nlohmann::json::parse(bytes, nullptr, false))) {
        kept = kept && !def.id.empty() && !def.name.empty() && OrvaneReportDef::minutes(def.time);
        for (const std::string& shift : def.shifts) {
            kept = kept && OrvaneReportDef::minutes(shift);
        }
        for (const auto& item : def.items) {
            kept = kept && !item.key.empty();
        }
        const auto [from, to] = OrvaneReportPeriod::period(def, 1'740'978'000, "Europe/Prague");
        kept = kept && from < to && to <= 1'740'978'000;
    }
    return kept;
}

/// The alarm definitions of a {"doc": ...} text, stepped twice with values for every key.
inline bool readAlarms(std::string_view bytes) {
    const auto defs = OrvaneAlarmDef::list(bytes);
    std::map<std::string, std::optional<double>> values;
    for (const OrvaneAlarmDef& def : defs) {
        if (def.key.empty() || def.hysteresis < 0 || def.delay < 0) {
            return false;
        }
        values[def.key] = def.value + 1;
        if (def.suppressKey) {
            values[*def.suppressKey] = 0;
        }
    }
    OrvaneAlarmTracker tracker;
    const auto raised = tracker.step(defs, values, 0);
    (void)tracker.step(defs, values, 1e9);
    (void)tracker.step({}, values, 2e9);
    return tracker.on.empty() && tracker.pending.empty() && raised.size() <= defs.size();
}

/// A JSON-lines file as the audit and alarm logs read it: entries newest first with numeric
/// moments; every entry appended again reads back.
inline bool readJsonLines(std::string_view bytes) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("tarvik-fuzz-jsonlines-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        std::ofstream(folder / "audit.jsonl", std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const double all = std::numeric_limits<double>::max();
    const OrvaneAudit audit("fuzz", folder);
    const auto entries = audit.entries(std::numeric_limits<std::size_t>::max(), -all, all);
    bool kept = true;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        kept = kept && entries[i].at("at").is_number();
        if (i > 0) {
            kept = kept && entries[i - 1].at("at").get<double>() >= entries[i].at("at").get<double>();
        }
    }
    const int alarms = OrvaneAlarmLog(folder / "audit.jsonl").count(-all, all);
    kept = kept && alarms >= 0 && static_cast<std::size_t>(alarms) <= entries.size();

    OrvaneAudit again("fuzz", folder / "again");
    std::size_t appended = 0;
    for (const auto& entry : entries) {
        appended += again.append(entry) ? 1 : 0;
    }
    kept = kept && again.entries(std::numeric_limits<std::size_t>::max(), -all, all).size() ==
                       appended;
    std::vector<nlohmann::json> events;
    for (const auto& entry : entries) {
        nlohmann::json event = entry;
        event["kind"] = "raised";
        events.push_back(event);
    }
    OrvaneAlarmLog rewritten(folder / "alarms.jsonl");
    rewritten.append(events);
    kept = kept && rewritten.count(-all, all) <= static_cast<int>(events.size());
    std::filesystem::remove_all(folder);
    return kept;
}

/// The "tasks" section, fired over a day of calls: ids never empty, times and days in range,
/// a threshold exactly with an operator, finite writes; only tasks of the list fire.
inline bool readTasks(std::string_view bytes) {
    const auto tasks = OrvaneTask::list(nlohmann::json::parse(bytes, nullptr, false));
    bool kept = true;
    for (const OrvaneTask& task : tasks) {
        kept = kept && !task.id.empty() && !task.name.empty();
        if (const auto* at = std::get_if<OrvaneTask::At>(&task.when)) {
            kept = kept && at->minutes >= 0 && at->minutes < 1440;
            for (const int day : at->days) {
                kept = kept && day >= 1 && day <= 7;
            }
        } else {
            const auto& change = std::get<OrvaneTask::Change>(task.when);
            kept = kept && !change.key.empty() && change.op.has_value() == change.value.has_value();
        }
        if (const auto* write = std::get_if<OrvaneTask::Write>(&task.action)) {
            kept = kept && !write->key.empty() && std::isfinite(write->value);
        }
    }
    OrvaneScheduler scheduler;
    double reading = 0;
    const auto value = [&](const std::string&) -> std::optional<double> { return reading++; };
    for (double now = 1'740'956'400; now < 1'740'956'400 + 86'400; now += 3'600) {
        for (const OrvaneTask& fired : scheduler.due(tasks, now, "Europe/Prague", value)) {
            kept = kept && std::find(tasks.begin(), tasks.end(), fired) != tasks.end();
        }
    }
    return kept;
}

/// A document's "users": named users only, and no PIN of the input opens a user whose stored
/// hash it is not.
inline bool readUsers(std::string_view bytes) {
    const auto users = OrvaneScadaUsers::fromDocument(nlohmann::json::parse(bytes, nullptr, false));
    bool kept = true;
    for (const auto& user : users.users) {
        kept = kept && !user.name.empty();
        const auto opened = users.authenticate(user.name, user.pin);
        kept = kept && (!opened || opened->pin == OrvaneScadaUsers::pinHash(user.name, user.pin));
    }
    return kept;
}

} // namespace tarvik::fuzz
