/*
 * Keeps the further stations of each open document's visualisation loaded and fed. A host's call
 * to stations() finds or makes the document's set in a registry and refreshes it: the set reads
 * the station list, loads the projects and gives them sources for the window's current mode. A
 * change of list or mode rebuilds the whole set through reload(), while a failed station is
 * retried on its own. In simulation a timer advances the simulators between refreshes; in watch
 * mode pollers do the work. Only stop() takes a set out of the registry.
 */
#include "visualisation/OrvaneStations.h"

#include "FileBytes.h"
#include "catalog/BlockCatalog.h"
#include "comm/WatchSession.h"
#include "connection/WatchController.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "simulation/SimulationController.h"
#include "simulator/SimulatorBuilder.h"
#include "visualisation/DocumentSerial.h"
#include "visualisation/OrvaneSource.h"
#include "visualisation/OrvaneStation.h"
#include "visualisation/SimulationCatchUp.h"
#include "visualisation/StationPoller.h"
#include "visualisation/StationWatch.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include <exception>
#include <utility>

namespace tarvik {

namespace {

using Registry = std::map<std::uint64_t, std::unique_ptr<OrvaneStations>>;

// Keyed by the documents' serials, touched on the main thread only.
Registry& registry() {
    static Registry sets;
    return sets;
}

std::optional<std::filesystem::path> documentFolder(const QvnDocument& document) {
    if (!document.filePath()) {
        return std::nullopt;
    }
    return std::filesystem::path(QFile::encodeName(*document.filePath()).toStdString())
        .parent_path();
}

} // namespace

// The state and watch arguments count only on a document's first call: the set built then keeps
// them, and later calls return that set whatever they pass.
const OrvaneStations::Map& OrvaneStations::stations(QvnDocument& document, EditorState& state,
                                                    WatchController& watch) {
    std::unique_ptr<OrvaneStations>& set = registry()[documentSerial(document)];
    if (!set) {
        set = std::make_unique<OrvaneStations>(document, state, watch);
    }
    return set->refresh();
}

void OrvaneStations::stop(QvnDocument& document) {
    const auto found = registry().find(documentSerial(document));
    if (found == registry().end()) {
        return;
    }
    // The set leaves the registry before its sources stop, so isRegistered() already answers false
    // meanwhile. It is destroyed at the end of this scope, and with it the map that stations()
    // handed out.
    const std::unique_ptr<OrvaneStations> set = std::move(found->second);
    registry().erase(found);
    set->stopAll();
}

bool OrvaneStations::isRegistered(QvnDocument& document) {
    return registry().contains(documentSerial(document));
}

void OrvaneStations::addStation(QvnDocument& document, QWidget* parent) {
    QFileDialog panel(parent, QStringLiteral("Vyber projekt Tarviku, který bude další stanicí "
                                             "vizualizace."));
    panel.setFileMode(QFileDialog::ExistingFile);
    panel.setNameFilter(QStringLiteral("Projekty Tarviku (*.jzt *.qvn)"));
    if (const std::optional<std::filesystem::path> folder = documentFolder(document)) {
        panel.setDirectory(QString::fromStdString(folder->string()));
    }
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty()) {
        return;
    }
    addStationFile(document, panel.selectedFiles().front());
}

void OrvaneStations::addStationFile(QvnDocument& document, const QString& path) {
    const std::string chosen = QFile::encodeName(QFileInfo(path).absoluteFilePath()).toStdString();
    const std::string file = OrvaneStationList::fileText(chosen, documentFolder(document));
    const std::string name = QFileInfo(path).completeBaseName().toStdString();
    const std::string* text = document.project().orvaneText();
    const std::optional<std::string> changed = OrvaneStationList::withStation(
        text ? std::optional<std::string_view>(*text) : std::nullopt, name, file);
    if (!changed) {
        return;
    }
    // The copy must be taken before the list is written, because it is the state that undo returns
    // to.
    XmlNodePtr before = document.project().root()->copy();
    document.project().setOrvaneDocument(
        std::vector<std::uint8_t>(changed->begin(), changed->end()));
    document.registerUndo(std::move(before), QStringLiteral("Přidat stanici"));
}

OrvaneStations::OrvaneStations(QvnDocument& document, EditorState& state, WatchController& watch,
                               std::function<Clock::time_point()> now)
    : m_document(&document), m_state(&state), m_watch(&watch),
      m_now(now ? std::move(now) : std::function<Clock::time_point()>(&Clock::now)) {
    m_timer.setInterval(stepInterval);
    connect(&m_timer, &QTimer::timeout, this, &OrvaneStations::stepSimulations);
}

OrvaneStations::~OrvaneStations() {
    stopAll();
}

// Rereads the list when the mode or revision changed, but reloads only when the list itself or the
// mode differs, so other edits to the document leave running stations alone. m_readRevision starts
// empty, which makes the first call read.
const OrvaneStations::Map& OrvaneStations::refresh() {
    if (!m_document || !m_state || !m_watch) {
        stopAll();
        return m_stations;
    }
    const std::string mode = windowMode();
    // The list can only change with the document, so an unchanged revision skips its reading.
    if (mode != m_mode || m_readRevision != m_document->revision()) {
        m_readRevision = m_document->revision();
        const std::string* text = m_document->project().orvaneText();
        std::map<std::string, OrvaneStationEntry> wanted =
            OrvaneStationList::read(text ? std::string_view(*text) : std::string_view());
        if (wanted != m_files || mode != m_mode) {
            reload(wanted, mode);
            return m_stations;
        }
    }
    retryDue();
    return m_stations;
}

std::string OrvaneStations::windowMode() const {
    if (m_state->sim().status() != SimulationController::Status::stopped) {
        return "sim";
    }
    // A monitored LOGO! is no board of ours: the stations watch nothing then.
    return m_watch->session() ? "watch" : "";
}

// Every station starts afresh here, unchanged ones included. stopAll() has to come first, while
// the old stations are still in the map and their sources can be reached.
void OrvaneStations::reload(const std::map<std::string, OrvaneStationEntry>& wanted,
                            const std::string& mode) {
    stopAll();
    m_files = wanted;
    m_mode = mode;
    m_stations.clear();
    m_retries.clear();
    for (const auto& [id, entry] : wanted) {
        if (!load(id, entry)) {
            m_retries[id] = m_now() + retryPause;
        }
    }
}

// One reading of the clock serves the whole pass. With the pause of 30 s, a station that failed at
// 100 s is skipped at 129 s and tried by the first refresh at 130 s or later; failing again at 131
// s moves it to 161 s.
void OrvaneStations::retryDue() {
    const Clock::time_point now = m_now();
    for (auto retry = m_retries.begin(); retry != m_retries.end();) {
        if (retry->second > now) {
            ++retry;
            continue;
        }
        const std::string id = retry->first;
        // A failed station alone is taken down and tried again; the others keep running.
        m_polls.erase(id);
        m_sims.erase(id);
        if (const auto loaded = m_stations.find(id); loaded != m_stations.end()) {
            if (loaded->second->source()) {
                loaded->second->source()->stop(false);
            }
            m_stations.erase(loaded);
        }
        // The entry is certain to be found, because reload() fills m_files and m_retries from the
        // same list.
        if (load(id, m_files.at(id))) {
            retry = m_retries.erase(retry);
        } else {
            retry->second = now + retryPause;
            ++retry;
        }
    }
}

std::shared_ptr<OrvaneStation> OrvaneStations::loadStation(const QvnDocument& document,
                                                           const OrvaneStationEntry& entry) {
    const std::optional<std::filesystem::path> path =
        OrvaneStationList::resolve(entry.file, documentFolder(document));
    std::string bytes;
    if (!path || FileBytes::read(*path, bytes)) {
        return nullptr;
    }
    try {
        return std::make_shared<OrvaneStation>(entry.name, QvnProject::read(bytes));
    } catch (const std::exception&) {
        return nullptr; // not a project: left out without a message
    }
}

// The station enters the map before its source is known to work, so one whose board cannot be
// reached is still listed, without a source. One whose project cannot be loaded is absent until a
// retry loads it.
bool OrvaneStations::load(const std::string& id, const OrvaneStationEntry& entry) {
    std::shared_ptr<OrvaneStation> station = loadStation(*m_document, entry);
    if (!station) {
        return false;
    }
    m_stations[id] = station;
    return giveSource(id, *station);
}

bool OrvaneStations::giveSource(const std::string& id, OrvaneStation& station) {
    QvnProject& project = station.project();
    if (m_mode == "sim") {
        std::shared_ptr<Simulator> sim = SimulatorBuilder::build(project, BlockCatalog::shared());
        // Simulated time 0 is tied to this moment, so a station loaded on a retry starts from its
        // own beginning. The source gets the same simulator that the timer steps.
        m_sims[id] = Running{sim, m_now(), 0};
        station.setSource(OrvaneSource::simulation(project, sim, OrvaneConnection::simulation()));
        if (!m_timer.isActive()) {
            m_timer.start();
        }
        return true;
    }
    // Having no source in this mode counts as success, so no retry is scheduled.
    if (m_mode != "watch") {
        return true;
    }
    // A program with errors is as unhealthy as a board that cannot be reached.
    std::shared_ptr<WatchSession> session = openStationWatch(
        project, [this, &project] { return m_watch->openMaster(m_watch->unitOf(project)); });
    if (!session) {
        return false;
    }
    station.setSource(OrvaneSource::watching(project, session));
    m_polls[id] = std::make_unique<StationPoller>(session);
    return true;
}

void OrvaneStations::stepSimulations() {
    if (!m_document || !m_state) {
        stopAll();
        return;
    }
    const Clock::time_point now = m_now();
    for (auto& [id, running] : m_sims) {
        // With a cycle of 10 ms, 50 ms since the last stepping take five steps. After a stall of 3
        // s the limit of 200 steps covers 2 s, and the rest waits for later ticks because
        // running.t keeps the place reached.
        const double elapsed =
            std::chrono::duration<double, std::milli>(now - running.start).count();
        catchUpSimulation(*running.sim, running.t, elapsed, maxSteps);
    }
}

// Null for a station without a running simulation. The pointer must not be held across a refresh
// or stopAll(), which may drop the simulator.
const Simulator* OrvaneStations::simulator(const std::string& id) const {
    const auto found = m_sims.find(id);
    return found == m_sims.end() ? nullptr : found->second.sim.get();
}

// May run twice, as when stop() is followed by the destructor: the second pass finds empty maps
// and null sources.
void OrvaneStations::stopAll() {
    m_timer.stop();
    m_polls.clear();
    m_sims.clear();
    for (auto& [id, station] : m_stations) {
        if (station->source()) {
            station->source()->stop(false);
            station->setSource(nullptr);
        }
    }
}

} // namespace tarvik
