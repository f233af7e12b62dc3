/*
 * Reads the logs of a visualisation document into normalised values. list walks the JSON array,
 * checks the type of each field and hands the fields to make, which alone settles the ranges, so a
 * log built directly and one read from JSON obey the same limits. Entries and fields of the wrong
 * type raise no error: they are skipped or replaced by a default.
 */
#include "visualisation/OrvaneLog.h"

#include <cmath>

namespace tarvik {

namespace {

double number(const nlohmann::json& object, const char* key, double fallback) {
    const auto found = object.find(key);
    return found != object.end() && found->is_number() ? found->get<double>() : fallback;
}

} // namespace

OrvaneLog OrvaneLog::make(std::string id, std::string name, std::vector<std::string> keys,
                          Mode mode, double period, double deadband, double keepDays) {
    OrvaneLog log;
    // The id is copied here while it is still whole; moving it into the log first would leave
    // nothing for an empty name to fall back on.
    log.name = name.empty() ? id : std::move(name);
    log.id = std::move(id);
    log.keys = std::move(keys);
    log.mode = mode;
    // Comparisons written so that NaN falls to the safe side.
    log.period = period >= 1 ? period : 1;
    log.deadband = deadband >= 0 ? deadband : 0;
    log.keepDays = keepDays > 0 ? keepDays : 7;
    return log;
}

std::vector<OrvaneLog> OrvaneLog::list(const nlohmann::json& logs) {
    std::vector<OrvaneLog> result;
    if (!logs.is_array()) {
        return result;
    }
    for (const nlohmann::json& entry : logs) {
        if (!entry.is_object()) {
            continue;
        }
        const auto id = entry.find("id");
        if (id == entry.end() || !id->is_string() || id->get_ref<const std::string&>().empty()) {
            continue;
        }
        std::string name;
        if (const auto found = entry.find("name"); found != entry.end() && found->is_string()) {
            name = found->get<std::string>();
        }
        std::vector<std::string> keys;
        if (const auto found = entry.find("keys"); found != entry.end() && found->is_array()) {
            for (const nlohmann::json& key : *found) {
                if (key.is_string()) {
                    keys.push_back(key.get<std::string>());
                }
            }
        }
        const auto mode = entry.find("mode");
        const bool change = mode != entry.end() && mode->is_string() && *mode == "change";
        // An entry {"id":"a","period":0.2} becomes a cyclic log named "a" with period 1, deadband
        // 0 and keepDays 7. A mode other than "change" also gives cyclic, and entries that repeat
        // an id are all kept.
        result.push_back(make(id->get<std::string>(), std::move(name), std::move(keys),
                              change ? Mode::Change : Mode::Cyclic, number(entry, "period", 10),
                              number(entry, "deadband", 0), number(entry, "keepDays", 7)));
    }
    return result;
}

} // namespace tarvik
