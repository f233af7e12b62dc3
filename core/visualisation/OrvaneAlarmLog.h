#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>
#include <vector>

namespace tarvik {

/// The lasting record of the alarms raised in a project's visualisation, "alarms.jsonl": raised
/// events handed over by pages, and the raised and cleared lines of the SCADA server.
class OrvaneAlarmLog {
public:
    explicit OrvaneAlarmLog(std::filesystem::path file) : m_file(std::move(file)) {}

    const std::filesystem::path& file() const { return m_file; }

    /// Appends one line per raised event with a finite "at", all in one write; a call without
    /// such an event leaves the file untouched (not even created).
    void append(const std::vector<nlohmann::json>& events);
    /// The distinct raised alarms with fromMs <= "at" < toMs: a line repeating the alarm of the
    /// last counted line of its name within 5 s counts once.
    int count(double fromMs, double toMs) const;

    /// The shortest time between two raises of one alarm that count twice.
    static constexpr double repeatMs = 5000;

private:
    std::filesystem::path m_file;
    mutable std::mutex m_lock;
};

} // namespace tarvik
