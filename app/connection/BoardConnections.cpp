#include "connection/BoardConnections.h"

#include "connection/LogoDriveController.h"
#include "connection/WatchController.h"
#include "connection/WatchLiveSession.h"
#include "shell/ProjectToolbar.h"
#include "shell/QvnDocument.h"
#include "shell/StatusLine.h"
#include "simulation/SimulationController.h"

namespace tarvik {

BoardConnections::BoardConnections(SettingsStore& settings, SimulationController& sim,
                                   QvnDocument& document, QObject* parent)
    : QObject(parent), m_sim(sim), m_document(document),
      m_watch(new WatchController(settings, {}, {}, {}, this)),
      m_logoDrive(new LogoDriveController(settings, {}, {}, this)) {}

void BoardConnections::attach(ProjectToolbar& toolbar, StatusLine& statusLine, CanvasView& canvas,
                              LiveSession& simulation) {
    connect(&toolbar, &ProjectToolbar::commandRequested, this,
            [this](ProjectToolbar::Command command) {
                switch (command) {
                case ProjectToolbar::Command::watch:
                    if (m_watch->isWatching()) {
                        m_watch->stop();
                    } else {
                        startWatch();
                    }
                    break;
                case ProjectToolbar::Command::logoDrive:
                    if (m_logoDrive->active()) {
                        m_logoDrive->stop();
                    } else {
                        startLogoDrive();
                    }
                    break;
                case ProjectToolbar::Command::startSimulation:
                    m_logoDrive->stop();
                    m_watch->stop();
                    break;
                default:
                    break;
                }
            });

    const auto report = [this, &toolbar, &statusLine] {
        toolbar.setWatching(m_watch->isWatching());
        toolbar.setLogoDriveActive(m_logoDrive->active());
        WindowActivity activity = statusLine.activity();
        activity.watch =
            m_watch->isWatching() ? std::optional<QString>(m_watch->status()) : std::nullopt;
        activity.logoDrive = m_logoDrive->active()
                                 ? std::optional<QString>(m_logoDrive->statusText())
                                 : std::nullopt;
        statusLine.setActivity(activity);
    };
    for (auto changed : {&WatchController::sessionChanged, &WatchController::logoChanged,
                         &WatchController::statusChanged}) {
        connect(m_watch, changed, &statusLine, report);
    }
    for (auto changed :
         {&LogoDriveController::activeChanged, &LogoDriveController::hostChanged,
          &LogoDriveController::stateChanged, &LogoDriveController::warningChanged}) {
        connect(m_logoDrive, changed, &statusLine, report);
    }
    report();
    new WatchLiveSession(simulation, *m_watch, canvas, this);
}

void BoardConnections::startWatch() {
    m_logoDrive->stop();
    m_sim.stop();
    m_watch->start(m_document.project());
}

void BoardConnections::startLogoDrive() {
    m_watch->stop();
    m_sim.stop();
    m_logoDrive->start(m_document.project(), m_sim);
}

void BoardConnections::stopAll() {
    m_logoDrive->stop();
    m_watch->stop();
    m_sim.stop();
}

} // namespace tarvik
