#pragma once

#include "project/QvnProject.h"
#include "service/HttpRequest.h"
#include "visualisation/OrvaneBinding.h"
#include "visualisation/OrvaneHistorianOpener.h"
#include "visualisation/OrvaneHostEvent.h"
#include "visualisation/OrvaneHttpConfig.h"
#include "visualisation/OrvaneRemoteProvider.h"
#include "visualisation/OrvaneReportsOpener.h"
#include "visualisation/OrvaneServiceCalls.h"
#include "visualisation/OrvaneSource.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tarvik {

class BlockCatalog;
class OrvaneAudit;
struct OrvaneAutomationState;
class OrvaneScheduler;
class OrvaneDeviceSource;
struct OrvaneDevice;
class OrvaneStation;

/// The run-time host of one visualisation document: joins the pages to the project's own live
/// data source and to those of further stations, pushes values to an HTTP endpoint and opens
/// the per-project services on first use. It keeps no copy of the document: every call reads
/// it afresh from the project. Main thread only.
class OrvaneHost : public OrvaneRemoteProvider {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    /// How the per-project services are opened; an empty opener leaves the service absent.
    struct Services {
        OrvaneHistorianOpener historian;
        OrvaneReportsOpener reports;
        /// The time zone of scheduled tasks; empty for the system's.
        std::string timeZone;
        /// What the opened services are asked to do for the pages.
        OrvaneServiceCalls calls;
    };
    /// Delivers a message text to the page later, from any thread.
    using Post = std::function<void(std::string)>;

    /// Where a binding's value lives: the source serving it and the binding as that source
    /// knows it (without the station).
    struct Route {
        std::shared_ptr<OrvaneSource> source;
        OrvaneBinding binding;
    };

    explicit OrvaneHost(QvnProject project, Services services = {});
    ~OrvaneHost() override;
    OrvaneHost(const OrvaneHost&) = delete;
    OrvaneHost& operator=(const OrvaneHost&) = delete;

    QvnProject& project() { return m_project; }

    const std::shared_ptr<OrvaneSource>& source() const { return m_source; }
    /// Set and replaced by the owner as the simulation or the watched board changes.
    void setSource(std::shared_ptr<OrvaneSource> source);
    /// Further stations by station key.
    std::map<std::string, std::shared_ptr<OrvaneStation>>& stations() { return m_stations; }
    const std::shared_ptr<OrvaneAudit>& audit() const { return m_audit; }
    void setAudit(std::shared_ptr<OrvaneAudit> audit) { m_audit = std::move(audit); }

    /// The document bytes; none without the item or its text.
    std::optional<std::vector<std::uint8_t>> documentData() const override;
    bool hasSource() const override { return m_source != nullptr; }
    void setPost(Post post) { m_post = std::move(post); }
    /// Hands a message to the page from any thread; empty when the host has no page to post to.
    const Post& post() const { return m_post; }
    /// Where device sources get their queues and wait between passes.
    void setDeviceSeams(OrvaneSourceSeams seams) { m_deviceSeams = std::move(seams); }
    bool historianUsed() const { return m_historianUsed; }
    const std::string& lastMode() const { return m_lastMode; }

    // ---- Messages to the pages ----

    /// "load" for the own page; polls the field devices only in mode "run".
    std::string loadMessage(const std::string& mode, const std::string& theme);
    /// "load" for a remote viewer: mode "run", theme "light", user PINs masked.
    std::string viewerLoadMessage() override;
    /// "values"; none without any source or without a document.
    std::optional<std::string> valuesMessage() override;
    std::string connectionMessage() const override;
    std::string writableKeysMessage() override;

    // ---- Messages from the pages ----

    /// Carries out a page message, given as JSON or as its text; never fails.
    OrvaneHostEvent handleMessage(const nlohmann::json& message);
    OrvaneHostEvent handleMessageText(std::string_view text);
    void receiveRemoteMessage(const nlohmann::json& message) override;
    void shelveAlarm(const std::string&, double) override {}
    /// The report and alarm-event messages, answered by the report generator's calls.
    OrvaneHostEvent handleReportMessage(const std::string& type, const nlohmann::json& message);

    // ---- Field devices ----

    const std::shared_ptr<OrvaneDeviceSource>& devices() const { return m_devices; }
    /// Starts, keeps, replaces or stops device polling to match the document in mode "run".
    void refreshDevices();
    /// Stops polling; the next refresh in mode "run" builds anew.
    void stopDevices();
    /// The event of a device command or test; none for any other message.
    std::optional<OrvaneHostEvent> handleDeviceMessage(const nlohmann::json& message);
    /// The "deviceTest" reply to a test's value or failure text.
    static std::string deviceTestReply(const std::string& id,
                                       const std::variant<double, std::string>& result);

    // ---- Routing and keys ----

    /// A binding without station goes to the own source unchanged; one with a station to that
    /// station's source without its station. None without such a source.
    std::optional<Route> route(const OrvaneBinding& binding) const;
    /// The value key of a binding: "station:" when there is one, module ".", pin.
    static std::string keyText(std::int64_t module, int pin,
                               const std::optional<std::string>& station);
    /// Every binding of the document's "pages", "alarms" and "tags", each once.
    static std::vector<OrvaneBinding> bindings(std::span<const std::uint8_t> document);
    /// The bindings of the current document, walked again only when its bytes changed.
    const std::vector<OrvaneBinding>& documentBindings();
    /// How often the document was walked for its bindings.
    std::size_t bindingWalks() const { return m_bindingWalks; }

    /// The document's "users" section as JSON text while it is enabled.
    std::optional<std::string> usersJSON() const;
    /// The free input and parameter pins a page control could drive, for the page editor.
    nlohmann::json editorInputs();
    nlohmann::json editorInputs(const BlockCatalog& catalog);

    // ---- HTTP push, on the owner's timer; the window sends what it is given ----

    /// The host name of the configured endpoint.
    std::optional<std::string> httpHost();
    /// The push period in seconds; 10 without a configuration.
    double httpInterval();
    /// The time-out of a push: the period, at most 15 seconds.
    std::chrono::milliseconds httpTimeout();
    /// The request due now: none without a source that is connected, a document, a
    /// configuration, or before the next push is due; a request moves the next push on.
    std::optional<HttpRequest> httpRequest(TimePoint now);
    /// Writes the answered values of writable two-way items; how many writes succeeded.
    int applyHttpReply(std::string_view reply);

    // ---- Services, opened on first use and kept, also when they could not be opened ----

    std::shared_ptr<OrvaneHistorian> historian();
    std::shared_ptr<OrvaneReports> reports();
    /// The project's scheduler, shared by every host of the project.
    std::shared_ptr<OrvaneScheduler> scheduler();

    // ---- Automation ----

    /// Produces the due reports and carries out the tasks that fire, at most once a second;
    /// now in seconds since 1970. Main thread, on the owner's tick.
    void runAutomation(double now);

private:
    /// The document's HTTP settings, read again only when the document changed: every tick of
    /// a page asks for them.
    const std::optional<OrvaneHttpConfig>& httpConfig();
    nlohmann::json signalList();
    const nlohmann::json& valueObject(std::uint64_t generation);
    std::string loadText(const std::string& document, const std::string& mode,
                         const std::string& theme, nlohmann::json inputs);
    /// The document text, or the empty document's.
    std::string documentText() const;
    OrvaneHostEvent programMessage(const std::string& type, const nlohmann::json& message);
    OrvaneHostEvent serviceMessage(const std::string& type, const nlohmann::json& message);
    std::int64_t nowMs() const;
    /// Compares the document text with the one last seen, in place, and counts the changes:
    /// one comparison serves the device refresh and the bindings of a "values" message.
    std::uint64_t documentGeneration();
    const std::vector<OrvaneBinding>& bindingsAt(std::uint64_t generation);
    void refreshDevices(std::uint64_t generation);
    /// The value layout for the current bindings and device tags, rebuilt when either changed.
    void fitValueLayout(std::uint64_t generation);

    QvnProject m_project;
    Services m_services;
    std::shared_ptr<OrvaneSource> m_source;
    std::map<std::string, std::shared_ptr<OrvaneStation>> m_stations;
    std::optional<std::shared_ptr<OrvaneHistorian>> m_historian;
    std::shared_ptr<OrvaneAudit> m_audit;
    std::optional<std::shared_ptr<OrvaneReports>> m_reports;
    std::shared_ptr<OrvaneScheduler> m_scheduler;
    std::unique_ptr<OrvaneAutomationState> m_automation;
    /// The document text last seen (none for no document) and how often it has changed.
    std::optional<std::string> m_seenText;
    std::uint64_t m_documentGeneration = 0;
    std::optional<std::uint64_t> m_bindingsGeneration;
    std::vector<OrvaneBinding> m_cachedBindings;
    std::size_t m_bindingWalks = 0;
    /// The "values" object with every key of the bindings and the device tags, refilled in
    /// place on each message; a slot per binding, in binding order.
    nlohmann::json m_valueLayout;
    std::vector<nlohmann::json*> m_bindingSlots;
    std::optional<std::pair<std::size_t, std::size_t>> m_layoutOf;
    std::size_t m_devicesBuilt = 0;
    TimePoint m_nextHttp = TimePoint::min();
    std::optional<OrvaneHttpConfig> m_httpConfig;
    std::optional<std::uint64_t> m_httpGeneration;
    bool m_historianUsed = false;
    std::string m_lastMode;
    std::shared_ptr<OrvaneDeviceSource> m_devices;
    std::optional<std::uint64_t> m_devicesGeneration;
    Post m_post;
    OrvaneSourceSeams m_deviceSeams;
};

} // namespace tarvik
