#pragma once

#include <QObject>

#include <functional>

namespace tarvik {

class CanvasView;
class LiveSession;
class LogoDriveController;
class ProjectToolbar;
class QvnDocument;
class SettingsStore;
class SimulationController;
class StatusLine;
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

    /// Answers the toolbar's watch and drive buttons (each starts, or stops what it started)
    /// and stops both before the toolbar's simulation start; connect this before the
    /// simulation's own handling of the toolbar. Reports both on the toolbar and the status
    /// line and lets the canvas draw the watch through a session around `simulation`.
    void attach(ProjectToolbar& toolbar, StatusLine& statusLine, CanvasView& canvas,
                LiveSession& simulation);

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
