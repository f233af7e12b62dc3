/*
 * Keeps a project's visualisation running on its own server, apart from what the project window
 * does. A runner is registered under its document's serial and started; from then on a one second
 * timer drives tick, which first picks the host's source and then runs the server and its
 * automation. While the window owns a source the runner borrows it; otherwise it builds its own
 * for the project and its stations, and rebuilds them when the wanted key changes or a retry is
 * due. A second timer advances own simulations between ticks. All of this shares the host inside
 * m_server, so sources are swapped there in a fixed order.
 */
#include "visualisation/OrvaneScadaRunner.h"

#include "account/TarvikAccount.h"
#include "catalog/BlockCatalog.h"
#include "comm/WatchSession.h"
#include "connection/WatchController.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"
#include "visualisation/DocumentSerial.h"
#include "visualisation/OrvaneAlarmMailer.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneLiveSource.h"
#include "visualisation/OrvaneRemoteHub.h"
#include "visualisation/OrvaneScadaServer.h"
#include "visualisation/OrvaneSource.h"
#include "visualisation/OrvaneStation.h"
#include "visualisation/OrvaneStationList.h"
#include "visualisation/OrvaneStations.h"
#include "visualisation/SimulationCatchUp.h"
#include "visualisation/StationPoller.h"
#include "visualisation/StationWatch.h"

#include <exception>
#include <utility>

namespace tarvik {

namespace {

using Registry = std::map<std::uint64_t, std::unique_ptr<OrvaneScadaRunner>>;

// Keyed by the documents' serials, touched on the main thread only.
Registry& registry() {
    static Registry runners;
    return runners;
}

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

/// Takes the runner of a document serial out of the registry and stops it; it goes once the
/// event loop comes back, as the call may come from its own timer or window.
void retire(std::uint64_t id) {
    const auto found = registry().find(id);
    if (found == registry().end()) {
        return;
    }
    // Ownership leaves the map before stop runs, so running already finds nothing for this
    // document while its parts are taken down.
    std::unique_ptr<OrvaneScadaRunner> runner = std::move(found->second);
    registry().erase(found);
    runner->stop();
    runner.release()->deleteLater();
}

bool simulationWanted(QvnDocument& document) {
    // The second setting chooses simulation over a board connection; the first, read in autoStart,
    // asks for an automatic start.
    return OrvaneScadaServer::settings(document.project().orvaneDocument()).second;
}

} // namespace

// ---- The registry ----

OrvaneScadaRunner* OrvaneScadaRunner::running(QvnDocument& document) {
    const auto found = registry().find(documentSerial(document));
    return found == registry().end() ? nullptr : found->second.get();
}

OrvaneScadaRunner& OrvaneScadaRunner::open(QvnDocument& document, EditorState& state,
                                           BoardConnections& connections, Options options) {
    if (OrvaneScadaRunner* runner = running(document)) {
        runner->showWindow();
        return *runner;
    }
    // The runner is registered before start, because start ticks at once and tick looks the runner
    // up in the registry when the document has gone.
    std::unique_ptr<OrvaneScadaRunner>& entry = registry()[documentSerial(document)];
    entry = std::make_unique<OrvaneScadaRunner>(document, state, connections, std::move(options));
    OrvaneScadaRunner& runner = *entry;
    runner.start();
    runner.showWindow();
    return runner;
}

void OrvaneScadaRunner::stop(QvnDocument& document) {
    retire(documentSerial(document));
}

bool OrvaneScadaRunner::autoStart(QvnDocument& document, EditorState& state,
                                  BoardConnections& connections) {
    std::optional<QString>& pending = pendingLoginProject();
    // A login launch is matched by standardised path and overrides the document's own setting. The
    // match uses the pending path up, so reopening the same file later goes by the setting alone;
    // a different document leaves it waiting.
    const bool loginLaunch = pending && document.filePath() &&
                             standardisedPath(*document.filePath()) == standardisedPath(*pending);
    if (loginLaunch) {
        pending.reset();
    } else if (!OrvaneScadaServer::settings(document.project().orvaneDocument()).first) {
        return false;
    }
    QPointer<QvnDocument> weakDocument(&document);
    QPointer<EditorState> weakState(&state);
    QPointer<BoardConnections> weakConnections(&connections);
    // The project window is fully up by then; a window closed meanwhile starts nothing.
    QTimer::singleShot(autoStartDelay, [weakDocument, weakState, weakConnections] {
        if (weakDocument && weakState && weakConnections) {
            open(*weakDocument, *weakState, *weakConnections);
        }
    });
    return true;
}

std::vector<OrvaneScadaRunner::StationEntry>
OrvaneScadaRunner::stationEntries(QvnDocument& document) {
    const std::string* text = document.project().orvaneText();
    std::vector<StationEntry> entries;
    // The list is read as the window's stations read it, so both agree on which stations
    // exist: sorted by id, a later entry of an id replacing the earlier one.
    for (auto& [id, entry] :
         OrvaneStationList::read(text ? std::string_view(*text) : std::string_view())) {
        entries.push_back({id, entry.name, entry.file});
    }
    return entries;
}

std::string OrvaneScadaRunner::sourceKey(const std::vector<StationEntry>& stations,
                                         bool simulation) {
    // Stations a and b with files a.x and b.x give "a=a.x;b=b.x|sim" in simulation; no stations
    // and no simulation give "|plc". Names are left out, so renaming a station does not rebuild
    // the sources.
    std::string key;
    for (const StationEntry& station : stations) {
        if (!key.empty()) {
            key += ';';
        }
        key += station.id + '=' + station.file;
    }
    return key + (simulation ? "|sim" : "|plc");
}

std::optional<QString>& OrvaneScadaRunner::pendingLoginProject() {
    static std::optional<QString> pending;
    return pending;
}

// ---- One runner ----

OrvaneScadaRunner::OrvaneScadaRunner(QvnDocument& document, EditorState& state,
                                     BoardConnections& connections, Options options)
    : m_server(OrvaneScadaServer::forProject(document.project())), m_id(documentSerial(document)),
      m_document(&document), m_state(&state), m_connections(&connections),
      m_options(std::move(options)) {
    // The two clocks are filled in here, so later code calls them unchecked; an empty openMaster
    // or account is resolved where it is used.
    if (!m_options.now) {
        m_options.now = &Clock::now;
    }
    if (!m_options.seconds) {
        m_options.seconds = &wallSeconds;
    }
    m_timer.setInterval(tickInterval);
    connect(&m_timer, &QTimer::timeout, this, &OrvaneScadaRunner::tick);
    m_simTimer.setInterval(stepInterval);
    connect(&m_simTimer, &QTimer::timeout, this, &OrvaneScadaRunner::stepSimulations);
}

OrvaneScadaRunner::~OrvaneScadaRunner() {
    // After retire this is the second stop; it finds the own sources, the LAN pointer and the
    // window already cleared.
    stop();
}

void OrvaneScadaRunner::start() {
    if (!m_document || !m_state || !m_connections) {
        return;
    }
    // The server is held by shared pointer and may outlive this runner, so its callbacks keep only
    // a weak pointer and do nothing once the runner has gone.
    QPointer<OrvaneScadaRunner> self(this);
    m_server->setOnAlarm([self](const OrvaneScadaAlarmEvent& event) {
        if (self) {
            self->handleAlarm(event);
        }
    });
    m_server->setOnRecipes([self](const nlohmann::json& recipes) {
        if (self) {
            self->saveRecipes(recipes);
        }
    });
    // Viewers of the window's own sharing keep polling its address: the runner's server
    // takes that port over where it can, and says where it went when it cannot.
    const OrvaneLanServer* shared = OrvaneLanServer::running(*m_document);
    // The port is noted as a number before start takes the sharing over. 0 stands for no earlier
    // sharing, or one already bound to this server, and then no notice is made.
    const std::uint16_t sharedPort =
        shared && shared->hub().scada() != m_server ? shared->port() : 0;
    try {
        m_lan = &OrvaneLanServer::start(*m_document, *m_state, *m_connections, m_options.lanAddress,
                                        m_server);
        if (sharedPort != 0 && m_lan->port() != sharedPort) {
            m_lanNotice = QStringLiteral("Adresa v místní síti se změnila: port %1 už nebyl volný, "
                                         "server teď běží na %2. Prohlížeče otevři znovu na nové "
                                         "adrese.")
                              .arg(sharedPort)
                              .arg(m_lan->urls().join(QStringLiteral(", ")));
        }
    } catch (const std::exception& error) {
        // A LAN failure is kept as text and does not end the start, so the tick and its automation
        // run without it.
        setLanError(QStringLiteral("Server v místní síti se nespustil: ") +
                    QString::fromUtf8(error.what()));
    }
    // With port 0 the outcome is not known yet, so a failure to listen is reported later through
    // whenReady, possibly after this runner has gone.
    if (m_lan && m_lan->port() == 0) {
        m_lan->whenReady([self](bool listening) {
            if (self && !listening) {
                self->setLanError(QStringLiteral("Server v místní síti se nespustil."));
            }
        });
    }
    m_timer.start();
    tick();
}

void OrvaneScadaRunner::stop() {
    m_timer.stop();
    stopOwnSources();
    // Own sources have left the host by now, so a source still set here is the window's; it gets
    // releaseAll before the host drops it.
    OrvaneHost& host = *m_server->host();
    if (host.source()) {
        host.source()->releaseAll();
    }
    host.setSource(nullptr);
    host.stations().clear();
    m_windowOwner.reset();
    if (m_document) {
        const OrvaneLanServer* lan = OrvaneLanServer::running(*m_document);
        // A LAN server the window shares on its own is left running.
        if (lan && lan->hub().scada() == m_server) {
            OrvaneLanServer::stop(*m_document);
        }
    }
    m_lan = nullptr;
    if (m_window) {
        m_window->hide();
        m_window->deleteLater();
        m_window = nullptr;
    }
}

void OrvaneScadaRunner::tick() {
    if (!m_document || !m_state || !m_connections) {
        // A runner retires itself only if the registry still holds this very object under its id.
        // One made outside the registry just stops, so it cannot remove another runner's entry.
        const auto found = registry().find(m_id);
        if (found != registry().end() && found->second.get() == this) {
            retire(m_id);
        } else {
            stop();
        }
        return;
    }
    // The source is picked first, so the server and the automation both work on this tick's
    // choice, and both get the same time.
    updateSource();
    const double now = m_options.seconds();
    m_server->tick(now);
    m_server->host()->runAutomation(now);
    ++m_revision;
    emit changed();
}

void OrvaneScadaRunner::reconnect() {
    // An empty key never equals a wanted one, so the next pass without a window source rebuilds at
    // once, whatever is left of the retry pause.
    m_ownKey.reset();
    m_nextRetry = Clock::time_point::min();
    tick();
}

void OrvaneScadaRunner::updateSource() {
    if (!m_document || !m_state || !m_connections) {
        return;
    }
    OrvaneHost& host = *m_server->host();
    OrvaneLiveSource live = OrvaneLiveSource::of(*m_document, *m_state, *m_connections);
    if (live.owner) {
        // Own sources end before the window's is taken, so the two do not run side by side.
        // Clearing the key makes sure they are built again once the window lets go.
        if (!m_own.empty()) {
            stopOwnSources();
        }
        m_ownKey.reset();
        // The owner pointer identifies the window's source: while it stays equal the host keeps
        // what it has, and only a change makes a new source, after releaseAll on the old one.
        if (m_windowOwner != live.owner) {
            m_windowOwner = std::move(live.owner);
            if (host.source()) {
                host.source()->releaseAll();
            }
            host.setSource(live.make ? live.make() : nullptr);
            if (m_lan) {
                m_lan->hub().resendConnection();
            }
        }
        host.stations() = OrvaneStations::stations(*m_document, *m_state, m_connections->watch());
        if (!m_usingWindow) {
            m_usingWindow = true;
            emit changed();
        }
        return;
    }
    if (m_windowOwner) {
        m_windowOwner.reset();
        host.setSource(nullptr);
        host.stations().clear();
    }
    if (m_usingWindow) {
        m_usingWindow = false;
        emit changed();
    }
    // The wanted sources change only with the document, so an unchanged revision skips its
    // reading.
    if (!m_wantedKey || m_wantedRevision != m_document->revision()) {
        m_wantedRevision = m_document->revision();
        m_wantedKey = sourceKey(stationEntries(*m_document), simulationWanted(*m_document));
    }
    const Clock::time_point now = m_options.now();
    // Sources stay while the key matches and no retry is due. With the 30 second pause, a board
    // lost 10 seconds after a build is tried again about 20 seconds later, while a changed key
    // rebuilds on the next tick.
    if (m_ownKey == m_wantedKey && !(needsRetry() && now >= m_nextRetry)) {
        return;
    }
    m_ownKey = m_wantedKey;
    m_nextRetry = now + retryPause;
    startOwnSources();
    if (m_lan) {
        m_lan->hub().resendConnection();
    }
}

bool OrvaneScadaRunner::needsRetry() const {
    // The empty id stands for the project itself, so a missing entry means its own program or
    // board gave no source.
    if (m_own.empty() || !m_own.contains(std::string())) {
        return true;
    }
    for (const auto& [id, own] : m_own) {
        if (own->source->connection().kind == OrvaneConnection::Kind::disconnected) {
            return true;
        }
    }
    return false;
}

void OrvaneScadaRunner::startOwnSources() {
    stopOwnSources();
    if (!m_document) {
        return;
    }
    const bool simulation = simulationWanted(*m_document);
    std::vector<std::pair<std::string, QvnProject>> projects{{"", m_document->project()}};
    std::map<std::string, std::shared_ptr<OrvaneStation>> stations;
    for (const StationEntry& entry : stationEntries(*m_document)) {
        // A station that cannot be loaded is left out without a message.
        if (std::shared_ptr<OrvaneStation> station =
                OrvaneStations::loadStation(*m_document, {entry.name, entry.file})) {
            projects.emplace_back(entry.id, station->project());
            stations[entry.id] = std::move(station);
        }
    }
    for (auto& [id, project] : projects) {
        if (std::unique_ptr<Own> own = makeOwn(project, simulation)) {
            m_own[id] = std::move(own);
        }
    }
    // A station whose source could not be made still reaches the host, with a null source; one
    // that could not be loaded does not appear at all.
    for (auto& [id, station] : stations) {
        const auto found = m_own.find(id);
        station->setSource(found == m_own.end() ? nullptr : found->second->source);
    }
    OrvaneHost& host = *m_server->host();
    const auto main = m_own.find(std::string());
    host.setSource(main == m_own.end() ? nullptr : main->second->source);
    host.stations() = std::move(stations);
    if (simulation) {
        m_simTimer.start();
    }
}

std::unique_ptr<OrvaneScadaRunner::Own> OrvaneScadaRunner::makeOwn(QvnProject& project,
                                                                   bool simulation) const {
    auto own = std::make_unique<Own>();
    // Taken before the build, so the time spent building a simulation is caught up by its first
    // steps.
    own->start = m_options.now();
    if (simulation) {
        own->sim = SimulatorBuilder::build(project, BlockCatalog::shared());
        own->source = OrvaneSource::simulation(project, own->sim, OrvaneConnection::simulation());
        return own;
    }
    // The window's opener shares an open serial line and its exchange lock, so the runner's
    // polls and the window's watch never interleave their frames.
    std::shared_ptr<WatchSession> session = openStationWatch(project, [this, &project] {
        return m_options.openMaster
                   ? m_options.openMaster(project)
                   : m_connections->watch().openMaster(m_connections->watch().unitOf(project));
    });
    // A program with errors or a board that cannot be reached gets no source.
    if (!session) {
        return nullptr;
    }
    own->source = OrvaneSource::watching(project, session);
    own->task = std::make_unique<StationPoller>(std::move(session));
    return own;
}

void OrvaneScadaRunner::stepSimulations() {
    const Clock::time_point now = m_options.now();
    for (auto& [id, own] : m_own) {
        if (!own->sim) {
            continue;
        }
        // The target is measured from the start instead of added up per timer event, so late
        // events lose no time: one arriving 120 ms after the start aims at 120, not 50.
        const double target = std::chrono::duration<double, std::milli>(now - own->start).count();
        // A machine that fell behind drops the missed steps instead of stalling.
        if (!catchUpSimulation(*own->sim, own->t, target, maxSteps)) {
            own->t = target;
        }
    }
}

void OrvaneScadaRunner::stopOwnSources() {
    m_simTimer.stop();
    for (auto& [id, own] : m_own) {
        // The poller goes before its source is stopped; in simulation there is none and the reset
        // does nothing.
        own->task.reset();
        own->source->stop(false);
    }
    // With no own sources the host may be holding the window's source, so it is left alone here;
    // updateSource and stop clear that one themselves.
    if (!m_own.empty()) {
        OrvaneHost& host = *m_server->host();
        host.setSource(nullptr);
        host.stations().clear();
    }
    m_own.clear();
}

void OrvaneScadaRunner::handleAlarm(const OrvaneScadaAlarmEvent& event) {
    if (!event.mail) {
        return;
    }
    OrvaneAlarmMail mail = event.alarmMail();
    // projectName has a fallback, so the mail carries a name even when the document has none or
    // has gone.
    mail.project = projectName().toStdString();
    sendOrvaneAlarmMail(mail, m_options.account ? *m_options.account : TarvikAccount::shared());
}

void OrvaneScadaRunner::saveRecipes(const nlohmann::json& recipes) {
    if (!m_document) {
        return;
    }
    QvnProject& project = m_document->project();
    // Copied before the text changes, since this is the state the undo step returns to.
    XmlNodePtr before = project.root()->copy();
    const std::string* text = project.orvaneText();
    // A document that is no JSON object stays as it is; the undo step comes all the same.
    // The keys keep their order, so saving recipes changes nothing else in the text.
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(
        text ? std::string_view(*text) : std::string_view("{}"), nullptr, false);
    // Parsing runs with exceptions off, so broken text arrives as a discarded value and fails this
    // check. A project without any text starts from an empty object and can still take recipes.
    if (document.is_object()) {
        try {
            if (recipes.is_array() && !recipes.empty()) {
                // Going through text turns the plain json into the order-keeping type. dump throws
                // on strings that are not valid UTF-8, and as only the local copy has changed by
                // then, the project keeps its old text.
                document["recipes"] = nlohmann::ordered_json::parse(recipes.dump());
            } else {
                document.erase("recipes");
            }
            const std::string changed = document.dump();
            project.setOrvaneDocument(std::vector<std::uint8_t>(changed.begin(), changed.end()));
        } catch (const nlohmann::json::exception&) {
            // text that cannot be written out again leaves the document as it was
        }
    }
    m_document->registerUndo(std::move(before), QStringLiteral("Recepty ze SCADA klienta"));
}

QString OrvaneScadaRunner::projectName() const {
    const std::optional<QString> name = m_document ? alarmMailProject(*m_document) : std::nullopt;
    return name.value_or(QStringLiteral("projekt"));
}

void OrvaneScadaRunner::setLanError(QString text) {
    m_lanError = std::move(text);
    emit changed();
}

} // namespace tarvik
