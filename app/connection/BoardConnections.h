#pragma once

#include <QObject>

#include <functional>

namespace tarvik {

class LogoDriveController;
class QvnDocument;
class SettingsStore;
class SimulationController;
class WatchController;

/// A project window's board connections: its live watch and its LOGO! drive, kept exclusive
/// with its simulation (each start stops the other two first), shown on the toolbar and the
/// status line and drawn on the canvas.
class BoardConnections : public QObject {
    Q_OBJECT

public:
    /// The simulation and the document must outlive the connections.
    BoardConnections(SettingsStore& settings, SimulationController& sim, QvnDocument& document,
                     QObject* parent = nullptr);

    WatchController& watch() const { return *m_watch; }
    LogoDriveController& logoDrive() const { return *m_logoDrive; }

    /// Stops the drive and the simulation, then watches the document's project.
    void startWatch();
    /// Stops the watch and the simulation, then drives the LOGO! with the simulation.
    void startLogoDrive();
    /// Ends the drive, the watch and the simulation, as a closing window does.
    void stopAll();

private:
    SimulationController& m_sim;
    QvnDocument& m_document;
    WatchController* m_watch;
    LogoDriveController* m_logoDrive;
};

} // namespace tarvik
