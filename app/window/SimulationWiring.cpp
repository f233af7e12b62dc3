/*
 * Connects a toolbar and a simulation in both directions: toolbar commands drive the simulation,
 * and its status changes are translated into the separate enums of the toolbar and the status
 * line. The handlers hold references, so the document and the status line must live as long as the
 * connections that use them.
 */
#include "window/SimulationWiring.h"

#include "shell/QvnDocument.h"
#include "shell/StatusLine.h"
#include "simulation/SimulationController.h"
#include "window/ProjectToolbar.h"

namespace tarvik {

namespace {

ProjectToolbar::SimulationStatus toolbarStatus(SimulationController::Status status) {
    switch (status) {
    case SimulationController::Status::running:
        return ProjectToolbar::SimulationStatus::running;
    case SimulationController::Status::paused:
        return ProjectToolbar::SimulationStatus::paused;
    case SimulationController::Status::stopped:
        // Falls to the return after the switch, which also covers a value outside the enumerators.
        break;
    }
    return ProjectToolbar::SimulationStatus::stopped;
}

SimulationStatus lineStatus(SimulationController::Status status) {
    switch (status) {
    case SimulationController::Status::running:
        return SimulationStatus::running;
    case SimulationController::Status::paused:
        return SimulationStatus::paused;
    case SimulationController::Status::stopped:
        break;
    }
    return SimulationStatus::stopped;
}

} // namespace

void wireSimulation(SimulationController& sim, QvnDocument& document, ProjectToolbar& toolbar,
                    StatusLine& statusLine) {
    // With the simulation as context object, the connection ends when either it or the toolbar is
    // destroyed.
    QObject::connect(&toolbar, &ProjectToolbar::commandRequested, &sim,
                     [&sim, &document](ProjectToolbar::Command command) {
                         switch (command) {
                         case ProjectToolbar::Command::startSimulation:
                             // The project is fetched at the moment of the command, not when
                             // wiring, so a start gets what the document holds then.
                             sim.start(document.project());
                             break;
                         case ProjectToolbar::Command::pauseSimulation:
                             sim.pause();
                             break;
                         case ProjectToolbar::Command::stopSimulation:
                             sim.stop();
                             break;
                         default:
                             break;
                         }
                     });
    const auto report = [&sim, &toolbar, &statusLine] {
        toolbar.setSimulationStatus(toolbarStatus(sim.status()));
        // Reads the whole activity, changes one field and writes it back, so the other fields keep
        // their values.
        WindowActivity activity = statusLine.activity();
        activity.simulation = lineStatus(sim.status());
        statusLine.setActivity(activity);
    };
    QObject::connect(&sim, &SimulationController::statusChanged, &toolbar, report);
    // The signal reports later changes only; this call shows the status the simulation has
    // already.
    report();
}

} // namespace tarvik
