/*
 * Connects a project's visualisation document with the sources, stations and services that bring
 * its pages to life. The document's text is compared with the last seen copy, and each difference
 * raises a generation number; the binding list and the HTTP settings are derived again when their
 * own stored generation differs. A binding is resolved to the host's own source or to a station's.
 * For the HTTP exchange the caller fetches a request when one is due, sends it and passes the
 * answer back to be written into the source. The historian, reports and scheduler are obtained on
 * first use and then kept.
 */
#include "visualisation/OrvaneHost.h"

#include "catalog/BlockCatalog.h"
#include "visualisation/OrvaneAutomationState.h"
#include "visualisation/OrvaneDeviceSource.h"
#include "visualisation/OrvaneHttpConfig.h"
#include "visualisation/OrvaneJson.h"
#include "visualisation/OrvaneScheduler.h"
#include "visualisation/OrvaneSource.h"
#include "visualisation/OrvaneStation.h"
#include "visualisation/OrvaneVariables.h"
#include "visualisation/SaturatingTime.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <unordered_set>

namespace tarvik {

namespace {

// Every nested object and array; an object is looked at before its values. The parser has
// bounded the depth.
void collect(const nlohmann::json& value, std::vector<OrvaneBinding>& found,
             std::unordered_set<OrvaneBinding, OrvaneBindingHash>& seen) {
    // Both members must be integers and fromJson must accept the object too. The set only answers
    // whether a binding is new; the vector keeps the order of first appearance. An object that is
    // a binding is still searched for further ones inside it.
    if (value.is_object()) {
        const nlohmann::json* module = OrvaneJson::member(value, "module");
        const nlohmann::json* pin = OrvaneJson::member(value, "pin");
        if (module != nullptr && pin != nullptr && OrvaneJson::integer(*module) &&
            OrvaneJson::integer(*pin)) {
            if (auto binding = OrvaneBinding::fromJson(value);
                binding && seen.insert(*binding).second) {
                found.push_back(std::move(*binding));
            }
        }
    }
    if (value.is_structured()) {
        for (const auto& element : value) {
            collect(element, found, seen);
        }
    }
}

// The optional tells "not asked yet" from "asked and got none": an empty pointer is kept as well,
// so the opener runs once per host even when it fails or is not set.
template <class Service, class Opener>
std::shared_ptr<Service> opened(std::optional<std::shared_ptr<Service>>& kept, const Opener& opener,
                                QvnProject& project) {
    if (!kept) {
        kept = opener ? opener(project.projectID()) : nullptr;
    }
    return *kept;
}

} // namespace

OrvaneHost::OrvaneHost(QvnProject project, Services services)
    : m_project(std::move(project)), m_services(std::move(services)),
      m_automation(std::make_unique<OrvaneAutomationState>()) {}

OrvaneHost::~OrvaneHost() {
    // A dropped host must not leave its devices polling.
    if (m_devices) {
        m_devices->stop();
    }
}

void OrvaneHost::setSource(std::shared_ptr<OrvaneSource> source) {
    m_source = std::move(source);
}

std::optional<std::vector<std::uint8_t>> OrvaneHost::documentData() const {
    return m_project.orvaneDocument();
}

// A binding without a station goes to the host's own source unchanged. One with a station goes to
// that station's source with the station removed, so that it reads as a local binding there. An
// unknown station, or one without a source, gives no route.
std::optional<OrvaneHost::Route> OrvaneHost::route(const OrvaneBinding& binding) const {
    if (!binding.station) {
        if (!m_source) {
            return std::nullopt;
        }
        return Route{m_source, binding};
    }
    const auto station = m_stations.find(*binding.station);
    if (station == m_stations.end() || !station->second || !station->second->source()) {
        return std::nullopt;
    }
    return Route{station->second->source(), binding.withoutStation()};
}

std::string OrvaneHost::keyText(std::int64_t module, int pin,
                                const std::optional<std::string>& station) {
    return OrvaneBinding(module, pin, station).key();
}

std::vector<OrvaneBinding> OrvaneHost::bindings(std::span<const std::uint8_t> document) {
    const nlohmann::json object = OrvaneJson::object(document);
    std::vector<OrvaneBinding> found;
    // One set serves all three sections, so a binding used on a page and again in an alarm is
    // listed once, at its place among the pages.
    std::unordered_set<OrvaneBinding, OrvaneBindingHash> seen;
    for (const char* section : {"pages", "alarms", "tags"}) {
        if (const nlohmann::json* value = OrvaneJson::member(object, section)) {
            collect(*value, found, seen);
        }
    }
    return found;
}

// Brings m_seenText up to date as a side effect, which bindingsAt and httpConfig rely on: they
// parse that copy, not the project's text.
std::uint64_t OrvaneHost::documentGeneration() {
    // Compared where the project keeps it: the pages ask for values many times a second.
    const std::string* text = m_project.orvaneText();
    // No document both times counts as unchanged, while a document that appears or disappears
    // counts as a change.
    const bool same = text == nullptr ? !m_seenText : m_seenText && *text == *m_seenText;
    if (!same) {
        m_seenText = text != nullptr ? std::optional(*text) : std::nullopt;
        ++m_documentGeneration;
    }
    return m_documentGeneration;
}

const std::vector<OrvaneBinding>& OrvaneHost::documentBindings() {
    return bindingsAt(documentGeneration());
}

// Expects the number documentGeneration has just returned, since the text parsed here is the copy
// that call refreshed. The reference points into the cache, so its contents change when a later
// call finds a new document.
const std::vector<OrvaneBinding>& OrvaneHost::bindingsAt(std::uint64_t generation) {
    // Static, so that the reference returned without a document stays valid after the call.
    static const std::vector<OrvaneBinding> none;
    if (!m_seenText) {
        return none;
    }
    if (m_bindingsGeneration != generation) {
        m_cachedBindings = bindings(std::span(
            reinterpret_cast<const std::uint8_t*>(m_seenText->data()), m_seenText->size()));
        m_bindingsGeneration = generation;
        // Counts the real walks through the document, as opposed to answers from the cache.
        ++m_bindingWalks;
    }
    return m_cachedBindings;
}

std::optional<std::string> OrvaneHost::usersJSON() const {
    const auto raw = m_project.orvaneDocument();
    if (!raw) {
        return std::nullopt;
    }
    const nlohmann::json document = OrvaneJson::object(*raw);
    const nlohmann::json* users = OrvaneJson::member(document, "users");
    const nlohmann::json* enabled = users ? OrvaneJson::member(*users, "enabled") : nullptr;
    // Only a Boolean true switches the users on; a missing member, the number 1 or the text "true"
    // gives none.
    if (enabled == nullptr || !enabled->is_boolean() || !enabled->get<bool>()) {
        return std::nullopt;
    }
    return OrvaneJson::write(*users);
}

nlohmann::json OrvaneHost::editorInputs() {
    return editorInputs(BlockCatalog::shared());
}

nlohmann::json OrvaneHost::editorInputs(const BlockCatalog& catalog) {
    return OrvaneVariables::inputs(m_project, catalog);
}

// A document without usable HTTP settings is remembered as well, so it is not parsed again until
// its text changes.
const std::optional<OrvaneHttpConfig>& OrvaneHost::httpConfig() {
    const std::uint64_t generation = documentGeneration();
    if (m_httpGeneration != generation) {
        m_httpConfig = m_seenText ? OrvaneHttpConfig::fromDocument(std::span(
                                        reinterpret_cast<const std::uint8_t*>(m_seenText->data()),
                                        m_seenText->size()))
                                  : std::nullopt;
        m_httpGeneration = generation;
    }
    return m_httpConfig;
}

std::optional<std::string> OrvaneHost::httpHost() {
    const auto& config = httpConfig();
    return config ? std::optional(config->host) : std::nullopt;
}

double OrvaneHost::httpInterval() {
    const auto& config = httpConfig();
    // Ten seconds stand in when there are no settings, so callers always have an interval to wait.
    return config ? config->period : 10.0;
}

// At most one period, so that a request has ended by the time the next is due, and at most 15 s: a
// period of 5 s gives 5,000 ms, one of 60 s gives 15,000 ms.
std::chrono::milliseconds OrvaneHost::httpTimeout() {
    return std::chrono::milliseconds(
        static_cast<std::int64_t>(std::min(httpInterval(), 15.0) * 1000.0));
}

// Gives a request when one is due and counts it as made: the next moment is set here, before any
// answer, so a failed request is not repeated until a full period has passed.
std::optional<HttpRequest> OrvaneHost::httpRequest(TimePoint now) {
    if (!m_source) {
        return std::nullopt;
    }
    const auto& config = httpConfig();
    // A disconnected source returns before the next moment is moved, so an overdue push goes out
    // on the first call after the connection is back.
    if (!config || now < m_nextHttp ||
        m_source->connection().kind == OrvaneConnection::Kind::disconnected) {
        return std::nullopt;
    }
    // A period longer than the clock can still count means no further push.
    m_nextHttp = saturatingAfter(now, std::chrono::duration<double>(config->period));
    HttpRequest request;
    request.method = "POST";
    request.url = config->url;
    request.headers.set("Content-Type", "application/json");
    request.body = config->body(*m_source);
    // Only the first bytes of an answer are read; a far larger one is not worth holding.
    request.maxResponseBytes = std::int64_t{1} << 20;
    return request;
}

// Applies the writes the settings read out of the answer, passing over bindings the source does
// not let be written. A value is counted when the result of write tests false.
int OrvaneHost::applyHttpReply(std::string_view reply) {
    if (!m_source) {
        return 0;
    }
    const auto& config = httpConfig();
    if (!config) {
        return 0;
    }
    int written = 0;
    for (const auto& [binding, value] : config->replyWrites(reply)) {
        if (m_source->isWritable(binding) && !m_source->write(binding, value)) {
            ++written;
        }
    }
    return written;
}

std::shared_ptr<OrvaneHistorian> OrvaneHost::historian() {
    return opened(m_historian, m_services.historian, m_project);
}

std::shared_ptr<OrvaneReports> OrvaneHost::reports() {
    return opened(m_reports, m_services.reports, m_project);
}

// Shared by project ID, so hosts of the same project ask for the same scheduler. Unlike the
// services above, an empty result is not remembered and would be asked for again.
std::shared_ptr<OrvaneScheduler> OrvaneHost::scheduler() {
    if (!m_scheduler) {
        m_scheduler = OrvaneScheduler::shared(m_project.projectID());
    }
    return m_scheduler;
}

} // namespace tarvik
