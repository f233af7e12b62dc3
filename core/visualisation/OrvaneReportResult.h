#pragma once

#include "visualisation/OrvaneReportDef.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// One computed report and its two file forms. Moments are seconds since 1970; an empty zone
/// ID means the system's time zone.
struct OrvaneReportResult {
    struct Row {
        std::string label;
        OrvaneReportDef::Agg agg = OrvaneReportDef::Agg::Avg;
        std::optional<double> value;
        int samples = 0;
        bool operator==(const Row&) const = default;
    };

    OrvaneReportDef def;
    double from = 0;
    double to = 0;
    double created = 0;
    std::vector<Row> rows;
    int alarms = 0;
    int auditEntries = 0;

    /// The report's file name: its name made safe ("-" for characters that cannot stand in a
    /// name, no blanks at the ends and no leading dots, else the id), a blank, the period start
    /// as "yyyy-MM-dd HH-mm", "." and the extension; never longer than a file name may be.
    std::string fileName(std::string_view extension, const std::string& zoneID = {}) const;
    /// The semicolon-separated report with CR LF line ends (without the byte order mark).
    std::string csvText(const std::string& zoneID = {}) const;
    /// Draws the report on A4 pages into the file (replaced whole); false when it cannot be
    /// written.
    bool writePDF(const std::filesystem::path& file, const std::string& zoneID = {}) const;
};

} // namespace tarvik
