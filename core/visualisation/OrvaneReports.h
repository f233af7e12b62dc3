#pragma once

#include "visualisation/OrvaneAlarmLog.h"
#include "visualisation/OrvaneAudit.h"
#include "visualisation/OrvaneHistorian.h"
#include "visualisation/OrvaneReportDef.h"
#include "visualisation/OrvaneReportResult.h"

#include <nlohmann/json.hpp>

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _cairo cairo_t;

namespace tarvik {

/// Turns report definitions into report files in the project's folder "reports", keeps what
/// it wrote in "state.json" and decides which scheduled reports are due. One per project and
/// process (shared). Moments are seconds since 1970 unless named ...Ms.
class OrvaneReports {
public:
    OrvaneReports(std::filesystem::path directory, std::shared_ptr<OrvaneHistorian> historian,
                  std::shared_ptr<OrvaneAudit> audit, std::shared_ptr<OrvaneAlarmLog> alarms);

    /// The process-wide generator of a project; never fails.
    static std::shared_ptr<OrvaneReports> shared(const std::string& projectID);

    const std::filesystem::path& directory() const { return m_directory; }
    /// The alarm log that pages hand their alarm events to.
    const std::shared_ptr<OrvaneAlarmLog>& alarms() const { return m_alarms; }
    /// The time zone of periods, dates and file names; empty (the default) for the system's.
    /// Set before the generator is used.
    void setTimeZone(std::string zoneID) { m_zoneID = std::move(zoneID); }

    /// Writes the report of the definition's period at now; the file, or none.
    std::optional<std::filesystem::path> generate(const OrvaneReportDef& def, double now,
                                                  const std::string& user);
    /// Produces every scheduled report whose period has ended since it was last done; a report
    /// met for the first time only has its period end noted.
    std::vector<std::filesystem::path> runDue(const std::vector<OrvaneReportDef>& defs,
                                              double now);
    /// Writes the report file (PDF, or CSV when that is asked for or the PDF cannot be
    /// written), records it in "state.json" and audits it; the file, or none.
    std::optional<std::filesystem::path> write(const OrvaneReportResult& result,
                                               const std::string& user);
    /// Replaces "state.json", making the folder when it is missing; failures are ignored.
    void saveState(const nlohmann::json& state);
    /// The CSV and PDF files of the folder, newest first: {"file", "at", "size"}.
    nlohmann::json files() const;
    /// The file of a name a page sent; none for names that would lead elsewhere or name no
    /// file.
    std::optional<std::filesystem::path> fileURL(std::string_view name) const;
    /// The "reports" reply: the files and the last report of each id, with extra's keys added.
    nlohmann::json listMessage(const nlohmann::json& id, const nlohmann::json& extra) const;

    /// The value of a report row; samples in time order, all moments in one unit.
    static std::optional<double> aggregate(OrvaneReportDef::Agg agg,
                                           std::optional<double> previous,
                                           const std::vector<OrvaneHistorian::Sample>& samples,
                                           double from, double to);
    /// "12,5", "3", "1234,568"; "–" for none and values that are not finite.
    static std::string formatValue(std::optional<double> value);
    /// The moment as "dd.MM.yyyy HH:mm" in Czech.
    static std::string czechDate(double moment, const std::string& zoneID = {});
    /// The text as one CSV field, quoted when it holds ";", a double quote or a line feed.
    static std::string csvField(std::string_view text);
    /// Compact JSON text; invalid UTF-8 repaired, "{}" when it cannot be written.
    static std::string jsonText(const nlohmann::json& object);
    /// Draws the table header at y (from the page's bottom) and lowers y by 20.
    static void drawTableHeader(cairo_t* context, const std::array<double, 4>& columns,
                                double& y);

private:
    nlohmann::json loadStateLocked() const;

    std::filesystem::path m_directory;
    std::shared_ptr<OrvaneHistorian> m_historian;
    std::shared_ptr<OrvaneAudit> m_audit;
    std::shared_ptr<OrvaneAlarmLog> m_alarms;
    std::string m_zoneID;
    mutable std::mutex m_lock;
};

} // namespace tarvik
