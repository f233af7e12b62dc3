/*
 * Turns toolbar commands into starts and stops of the watch and the drive, and mirrors the state
 * of both on the toolbar and the status line. The commands act on the controllers only; one report
 * reads both afresh whenever either signals a change, so neither branch has to update the display
 * itself.
 */
#include "window/ConnectionWiring.h"

#include "connection/BoardConnections.h"
#include "connection/LogoDriveController.h"
#include "connection/WatchController.h"
#include "connection/WatchLiveSession.h"
#include "shell/StatusLine.h"
#include "window/ProjectToolbar.h"

namespace tarvik {

void wireConnections(BoardConnections& connections, ProjectToolbar& toolbar,
                     StatusLine& statusLine, CanvasView& canvas, LiveSession& simulation) {
    WatchController& watch = connections.watch();
    LogoDriveController& logoDrive = connections.logoDrive();
    QObject::connect(&toolbar, &ProjectToolbar::commandRequested, &connections,
                     [&connections, &watch, &logoDrive](ProjectToolbar::Command command) {
                         switch (command) {
                         case ProjectToolbar::Command::watch:
                             if (watch.isWatching()) {
                                 watch.stop();
                             } else {
                                 connections.startWatch();
                             }
                             break;
                         case ProjectToolbar::Command::logoDrive:
                             if (logoDrive.active()) {
                                 logoDrive.stop();
                             } else {
                                 connections.startLogoDrive();
                             }
                             break;
                         case ProjectToolbar::Command::startSimulation:
                             // Qt calls directly connected slots in the order they were connected,
                             // so with this wiring made first both are told to stop before a later
                             // handler of the same command starts the simulation.
                             logoDrive.stop();
                             watch.stop();
                             break;
                         default:
                             break;
                         }
                     });

    // Captures references, so the toolbar must live as long as the controllers can signal. The
    // status line is the context object of the connections, which end when it is destroyed.
    const auto report = [&watch, &logoDrive, &toolbar, &statusLine] {
        toolbar.setWatching(watch.isWatching());
        toolbar.setLogoDriveActive(logoDrive.active());
        // Starts from the present activity, so its other fields keep their values while these two
        // are replaced.
        WindowActivity activity = statusLine.activity();
        activity.watch =
            watch.isWatching() ? std::optional<QString>(watch.status()) : std::nullopt;
        activity.logoDrive = logoDrive.active()
                                 ? std::optional<QString>(logoDrive.statusText())
                                 : std::nullopt;
        statusLine.setActivity(activity);
    };
    for (auto changed : {&WatchController::sessionChanged, &WatchController::logoChanged,
                         &WatchController::statusChanged}) {
        QObject::connect(&watch, changed, &statusLine, report);
    }
    for (auto changed :
         {&LogoDriveController::activeChanged, &LogoDriveController::hostChanged,
          &LogoDriveController::stateChanged, &LogoDriveController::warningChanged}) {
        QObject::connect(&logoDrive, changed, &statusLine, report);
    }
    // Shows the state at the time of wiring, before any signal has come.
    report();
    new WatchLiveSession(simulation, watch, canvas, &connections);
}

} // namespace tarvik
