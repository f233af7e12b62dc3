/*
 * Passes an add-on's calls on to one project window's document, simulation and connections. It
 * holds only references to these, so each answer describes the moment of the call. Changes to the
 * project go through edit, which pairs them with an undo step. Values of a drive or watch that is
 * not there come back as an empty optional.
 */
#include "addons/EditorAddonHost.h"

#include "comm/CommProfile.h"
#include "comm/LogoLiveValues.h"
#include "connection/BoardConnections.h"
#include "connection/LogoDriveController.h"
#include "connection/LogoSlaveHelp.h"
#include "connection/WatchController.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "simulation/SimulationController.h"

namespace tarvik {

EditorAddonHost::EditorAddonHost(QvnDocument& document, EditorState& state,
                                 BoardConnections& connections)
    : m_document(document), m_state(state), m_connections(connections) {}

QvnProject& EditorAddonHost::project() {
    return m_document.project();
}

void EditorAddonHost::edit(const std::string& actionName,
                           const std::function<void(QvnProject&)>& change) {
    // The change works on the live project, so the old tree must be copied before it runs; the
    // undo step is built from that copy.
    XmlNodePtr before = m_document.project().root()->copy();
    change(m_document.project());
    m_document.registerUndo(std::move(before), QString::fromStdString(actionName));
}

// Null while the status is stopped, even if the controller still holds a simulator.
std::shared_ptr<Simulator> EditorAddonHost::simulator() const {
    const SimulationController& sim = m_state.sim();
    return sim.status() == SimulationController::Status::stopped ? nullptr : sim.simulator();
}

void EditorAddonHost::startSimulation() {
    // The watch and the drive are stopped first, so the simulation starts after both;
    // stopSimulation leaves the watch alone.
    m_connections.watch().stop();
    m_connections.logoDrive().stop();
    m_state.sim().start(m_document.project());
}

void EditorAddonHost::stopSimulation() {
    m_connections.logoDrive().stop();
    m_state.sim().stop();
}

std::optional<TarvikAddonHost::LogoDriveValues> EditorAddonHost::logoDriveValues() const {
    const LogoDriveController& drive = m_connections.logoDrive();
    if (!drive.active()) {
        return std::nullopt;
    }
    return LogoDriveValues{drive.host().toStdString(), drive.state().values};
}

std::optional<TarvikAddonHost::LogoWatchValues> EditorAddonHost::logoWatchValues() const {
    const std::shared_ptr<LogoLiveValues>& logo = m_connections.watch().logo();
    if (!logo) {
        return std::nullopt;
    }
    // One copy of the state, so that connected and values belong to the same moment. The host is
    // read from the project, not from the live values.
    const LogoMonitor::State state = logo->state();
    return LogoWatchValues{CommProfile(m_document.project(), "Projekt").host, state.connected,
                           state.values};
}

std::vector<std::string> EditorAddonHost::localAddresses() const {
    return LogoSlaveHelp::localIPv4Addresses();
}

} // namespace tarvik
