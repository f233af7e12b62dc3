#pragma once

#include "visualisation/OrvaneStationList.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace tarvik {

class EditorState;
class OrvaneStation;
class QvnDocument;
class Simulator;
class StationPoller;
class WatchController;

/// The further PLC stations of one open document's visualisation: the station projects its
/// list names, each with a live source that follows its project window. While the window
/// simulates every station runs a simulation of its own, while it watches a board every
/// station watches its own board, otherwise the stations have no source. Every host of the
/// document takes the stations from here on each of its ticks. Main thread only.
class OrvaneStations : public QObject {
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;
    using Map = std::map<std::string, std::shared_ptr<OrvaneStation>>;

    /// A station that could not be loaded or get its source waits this long before it alone
    /// is tried again.
    static constexpr std::chrono::seconds retryPause{30};
    static constexpr std::chrono::milliseconds stepInterval{50};
    /// Simulation steps of one station per stepping, so a slow machine lags instead of stalling.
    static constexpr int maxSteps = 200;

    /// The document's stations after a refresh; the first call for a document starts its set.
    static const Map& stations(QvnDocument& document, EditorState& state, WatchController& watch);
    /// Ends the document's set, as its window closes; nothing when it has none.
    static void stop(QvnDocument& document);
    /// The station project an entry of the document's list names; null when its file is
    /// missing, unreadable or no project, or relative while the document has no file.
    static std::shared_ptr<OrvaneStation> loadStation(const QvnDocument& document,
                                                      const OrvaneStationEntry& entry);
    /// Whether the document has a set now.
    static bool isRegistered(QvnDocument& document);
    /// The file panel: the chosen project becomes one more station as one undo step
    /// "Přidat stanici". Cancelling changes nothing.
    static void addStation(QvnDocument& document, QWidget* parent);
    /// The same for a chosen file; nothing when the document cannot take it.
    static void addStationFile(QvnDocument& document, const QString& path);

    /// The set of a document and a window; the clock is the monotonic one unless a test hands
    /// in its own.
    OrvaneStations(QvnDocument& document, EditorState& state, WatchController& watch,
                   std::function<Clock::time_point()> now = {});
    ~OrvaneStations() override;

    /// Brings the stations in line with the list and the window's mode; cheap while neither
    /// changed and no retry is due.
    const Map& refresh();
    /// Runs every station simulation up to the time since its start, at most maxSteps steps.
    void stepSimulations();
    /// Stops the timer, the polls and every source; the stations stay until the next reload.
    void stopAll();

    const Map& current() const { return m_stations; }
    /// Whether the stepping timer runs.
    bool isStepping() const { return m_timer.isActive(); }
    /// The simulation of a station while the window simulates.
    const Simulator* simulator(const std::string& id) const;
    /// Stations whose board is polled now.
    std::size_t pollCount() const { return m_polls.size(); }

private:
    struct Running {
        std::shared_ptr<Simulator> sim;
        Clock::time_point start;
        double t = 0;
    };

    std::string windowMode() const;
    void reload(const std::map<std::string, OrvaneStationEntry>& wanted, const std::string& mode);
    /// Loads one station and gives it the mode's source; false when it must be tried again.
    bool load(const std::string& id, const OrvaneStationEntry& entry);
    bool giveSource(const std::string& id, OrvaneStation& station);
    void retryDue();

    QPointer<QvnDocument> m_document;
    QPointer<EditorState> m_state;
    QPointer<WatchController> m_watch;
    std::function<Clock::time_point()> m_now;

    Map m_stations;
    std::map<std::string, OrvaneStationEntry> m_files;
    std::string m_mode;
    std::map<std::string, Running> m_sims;
    std::map<std::string, std::unique_ptr<StationPoller>> m_polls;
    QTimer m_timer;
    /// Stations of the list left without their project or source, and when each is tried next.
    std::map<std::string, Clock::time_point> m_retries;
    /// The document revision the list was last read at.
    std::optional<std::int64_t> m_readRevision;
};

} // namespace tarvik
