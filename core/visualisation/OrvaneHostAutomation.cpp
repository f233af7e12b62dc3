/*
 * One pass over the document's due reports and scheduled tasks. The document is parsed again only
 * when its bytes differ from those last seen; reports go to the report generator, while tasks wait
 * until some source exists. Each task the scheduler gives as due either generates a report or
 * writes a value through the same routing that page messages use. Writes and refusals are entered
 * in the audit if there is one.
 */
#include "visualisation/OrvaneHost.h"

#include "visualisation/OrvaneAudit.h"
#include "visualisation/OrvaneAutomationState.h"
#include "visualisation/OrvaneJson.h"
#include "visualisation/OrvaneReports.h"
#include "visualisation/OrvaneScheduler.h"
#include "visualisation/OrvaneStation.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tarvik {

namespace {

const char* const schedulerUser = "Plánovač";

/// The reports and tasks of a document text; an unreadable one has neither.
void readDocument(OrvaneAutomationState& state, const std::vector<std::uint8_t>& bytes) {
    // The bytes are kept before parsing, so a document that cannot be read is tried once and not
    // again on every pass.
    state.raw = bytes;
    const nlohmann::json document = OrvaneJson::object(std::span<const std::uint8_t>(bytes));
    const nlohmann::json* reports = OrvaneJson::member(document, "reports");
    const nlohmann::json* tasks = OrvaneJson::member(document, "tasks");
    state.reports =
        reports != nullptr ? OrvaneReportDef::list(*reports) : std::vector<OrvaneReportDef>();
    state.tasks = tasks != nullptr ? OrvaneTask::list(*tasks) : std::vector<OrvaneTask>();
}

} // namespace

void OrvaneHost::runAutomation(double now) {
    OrvaneAutomationState& state = *m_automation;
    if (now < state.next) {
        return;
    }
    const auto document = documentData();
    if (!document) {
        return;
    }
    // Moved on only once a document is there: after a pass at 100.0 a call at 100.4 returns at
    // once and one at 101.0 runs, while without a document the next call looks again.
    state.next = now + 1;
    if (state.raw != document) {
        readDocument(state, *document);
    }
    // Asked only with a report in the list, so a document without reports does not open the report
    // service here.
    if (!state.reports.empty()) {
        if (const auto generator = reports()) {
            generator->runDue(state.reports, now);
        }
    }
    const bool anySource =
        m_source || std::any_of(m_stations.begin(), m_stations.end(), [](const auto& station) {
            return station.second && station.second->source();
        });
    // Without any source the scheduler is not asked, so report tasks wait as well; the due reports
    // above have already been handled.
    if (state.tasks.empty() || !anySource) {
        return;
    }
    const double atMs = now * 1000.0;
    const auto value = [this](const std::string& key) -> std::optional<double> {
        const auto binding = OrvaneBinding::fromKey(key);
        const auto routed = binding ? route(*binding) : std::nullopt;
        return routed ? routed->source->value(routed->binding) : std::nullopt;
    };
    const auto audited = [&](nlohmann::json entry) {
        if (m_audit) {
            m_audit->append(entry);
        }
    };
    const auto refusal = [&](const std::string& key, const std::string& reason) {
        audited({{"at", atMs},
                 {"user", schedulerUser},
                 {"action", "planovac"},
                 {"key", key},
                 {"reason", reason}});
    };
    for (const OrvaneTask& task : scheduler()->due(state.tasks, now, m_services.timeZone, value)) {
        if (const auto* report = std::get_if<OrvaneTask::Report>(&task.action)) {
            const auto def = std::find_if(state.reports.begin(), state.reports.end(),
                                          [&](const auto& d) { return d.id == report->id; });
            if (def == state.reports.end()) {
                refusal(report->id, task.name + ": report v dokumentu není");
            } else if (const auto generator = reports()) {
                generator->generate(*def, now, std::string(schedulerUser) + " – " + task.name);
            }
            continue;
        }
        const auto& write = std::get<OrvaneTask::Write>(task.action);
        const auto binding = OrvaneBinding::fromKey(write.key);
        const auto routed = binding ? route(*binding) : std::nullopt;
        if (!routed) {
            refusal(write.key, task.name + ": proměnná není dostupná");
            continue;
        }
        nlohmann::json entry{{"at", atMs},
                             {"user", schedulerUser},
                             {"action", "planovac_zapis"},
                             {"key", write.key},
                             {"to", OrvaneJson::numberValue(write.value)},
                             {"reason", task.name}};
        // Read before the write, or the audit would show the new value as the old one; without a
        // signal or a value the entry has no "from".
        if (routed->source->hasSignal(routed->binding)) {
            if (const auto before = routed->source->value(routed->binding)) {
                entry["from"] = OrvaneJson::numberValue(*before);
            }
        }
        // A result that tests true counts as a refusal: the entry changes its action and reason
        // but keeps "to", so the audit shows what was attempted.
        if (routed->source->write(routed->binding, write.value)) {
            entry["action"] = "planovac";
            entry["reason"] = task.name + ": zápis odmítnut";
        }
        audited(std::move(entry));
    }
}

} // namespace tarvik
