/*
 * Turns each page message about reports or alarm events into one host event: a reply text, a place
 * to reveal, or nothing. Control enters through answer(), which takes the generator from the host,
 * branches on the message type and leaves the two longer jobs to reportNow() and reportFile().
 * Making a report looks its definition up in the stored document, runs the generator and replies
 * with the refreshed list. If the host has a post function, that work runs on the background pool
 * and the direct answer is an event of kind none.
 */
#include "visualisation/OrvaneReportMessages.h"

#include "Base64.h"
#include "FileBytes.h"
#include "visualisation/BackgroundPool.h"
#include "visualisation/OrvaneAlarmLog.h"
#include "visualisation/OrvaneAudit.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneJson.h"
#include "visualisation/OrvaneReportDef.h"
#include "visualisation/OrvaneReports.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>

namespace tarvik::OrvaneReportMessages {

namespace {

using Kind = OrvaneHostEvent::Kind;

constexpr std::size_t userCharacters = 64;

OrvaneHostEvent reveal(std::filesystem::path location) {
    OrvaneHostEvent event = OrvaneHostEvent::of(Kind::reveal);
    event.location = std::move(location);
    return event;
}

// A missing member gives none here, so callers handle an absent key and an unusable value in the
// same way.
std::optional<std::string> textOf(const nlohmann::json& message, const char* key) {
    const nlohmann::json* value = OrvaneJson::member(message, key);
    return value != nullptr ? OrvaneJson::text(*value) : std::nullopt;
}

/// The definitions of the document the project holds now, not of what a page shows.
std::vector<OrvaneReportDef> storedDefinitions(OrvaneHost& host) {
    const auto document = host.documentData();
    // A project without a document has no definitions, so a "reportNow" for it ends in the
    // "failed" reply.
    if (!document) {
        return {};
    }
    const nlohmann::json object = OrvaneJson::object(std::span<const std::uint8_t>(*document));
    const nlohmann::json* reports = OrvaneJson::member(object, "reports");
    return reports != nullptr ? OrvaneReportDef::list(*reports) : std::vector<OrvaneReportDef>();
}

/// The list reply after making the report: with "made" or "failed".
std::string madeReply(OrvaneReports& reports, const std::optional<OrvaneReportDef>& def,
                      const std::string& user, const std::string& id, double now) {
    // The report is made before listMessage() reads the folder and the state, so the list in the
    // reply already contains the new file. A failure sends the list as well, with "failed" in
    // place of "made".
    nlohmann::json extra;
    if (!def) {
        extra = {{"failed", "Report v dokumentu není."}};
    } else if (const auto file = reports.generate(*def, now, user)) {
        extra = {{"made", file->filename().string()}};
    } else {
        extra = {{"failed", "Report se nepodařilo zapsat."}};
    }
    return OrvaneReports::jsonText(reports.listMessage(id, extra));
}

// Whatever comes from the host or the message is resolved here, before the work may move to
// another thread. The background task gets its own copies and a share in the generator, because
// the references passed in need not outlive this call.
OrvaneHostEvent reportNow(OrvaneHost& host, std::shared_ptr<OrvaneReports> reports,
                          const nlohmann::json& message, const std::string& id, double now) {
    const auto wanted = textOf(message, "report");
    const auto definitions = storedDefinitions(host);
    // A message without a text "report" matches no definition. The definition then stays empty,
    // which madeReply() reports as "failed".
    const auto found =
        std::find_if(definitions.begin(), definitions.end(),
                     [&](const OrvaneReportDef& d) { return wanted && d.id == *wanted; });
    std::optional<OrvaneReportDef> def;
    if (found != definitions.end()) {
        def = *found;
    }
    std::string user = userName(message);
    // Without a post function there is no later way to reach the page, so the report is made
    // during the call and returned as the direct reply.
    if (!host.post()) {
        return OrvaneHostEvent::reply(madeReply(*reports, def, user, id, now));
    }
    // A day of many signals takes a while to read: the page's thread stays free meanwhile and
    // the reply reaches the page through the host's post.
    BackgroundPool::shared().async([post = host.post(), reports = std::move(reports),
                                    def = std::move(def), user = std::move(user), id,
                                    now] { post(madeReply(*reports, def, user, id, now)); });
    return OrvaneHostEvent::of(Kind::none);
}

// Sends a report file inside a JSON reply. The bytes go as Base64 because JSON strings hold text
// and a PDF is binary.
OrvaneHostEvent reportFile(OrvaneReports& reports, const nlohmann::json& message,
                           const std::string& id) {
    const auto name = textOf(message, "file");
    const auto file = name ? reports.fileURL(*name) : std::nullopt;
    std::string content;
    // read() gives a true value on failure, so an unreadable file ends here too. Beyond this point
    // the name is set, since a file is looked up only for a given name.
    if (!file || FileBytes::read(*file, content)) {
        return OrvaneHostEvent::of(Kind::none);
    }
    const bool pdf = file->extension() == ".pdf";
    return OrvaneHostEvent::reply(
        OrvaneReports::jsonText({{"t", "reportFile"},
                                 {"id", id},
                                 {"file", *name},
                                 {"mime", pdf ? "application/pdf" : "text/csv"},
                                 {"data", base64Encode(content)}}));
}

} // namespace

std::string userName(const nlohmann::json& message) {
    const auto user = textOf(message, "user");
    // An empty name is treated like a missing one.
    return user && !user->empty() ? OrvaneAudit::firstCharacters(*user, userCharacters)
                                  : std::string("Obsluha");
}

OrvaneHostEvent answer(OrvaneHost& host, const std::string& type, const nlohmann::json& message,
                       double now) {
    const auto reports = host.reports();
    if (!reports) {
        return OrvaneHostEvent::of(Kind::none);
    }
    const std::string id = textOf(message, "id").value_or("");
    if (type == "alarmEvents") {
        const nlohmann::json* events = OrvaneJson::member(message, "events");
        // Alarm events are dropped without a reply when they are not an array or when the
        // generator has no alarm log.
        if (events != nullptr && events->is_array() && reports->alarms()) {
            reports->alarms()->append(events->get<std::vector<nlohmann::json>>());
        }
        return OrvaneHostEvent::of(Kind::none);
    }
    if (type == "openReports") {
        // The folder may not exist before the first report is written. An error in creating it is
        // ignored and the reveal event is sent all the same.
        std::error_code ignored;
        std::filesystem::create_directories(reports->directory(), ignored);
        return reveal(reports->directory());
    }
    if (type == "openReport") {
        const auto name = textOf(message, "file");
        // fileURL() yields only an existing regular file named directly in the report folder, so
        // other names from the page reveal nothing.
        const auto file = name ? reports->fileURL(*name) : std::nullopt;
        return file ? reveal(*file) : OrvaneHostEvent::of(Kind::none);
    }
    if (type == "reportsList") {
        return OrvaneHostEvent::reply(
            OrvaneReports::jsonText(reports->listMessage(id, nlohmann::json::object())));
    }
    if (type == "reportNow") {
        return reportNow(host, reports, message, id, now);
    }
    if (type == "reportFile") {
        return reportFile(*reports, message, id);
    }
    return OrvaneHostEvent::of(Kind::none);
}

} // namespace tarvik::OrvaneReportMessages
