/*
 * Switches a window between watching, driving and simulating by stopping the other activities
 * before one starts.
 */
#include "connection/BoardConnections.h"

#include "connection/LogoDriveController.h"
#include "connection/WatchController.h"
#include "shell/QvnDocument.h"
#include "simulation/SimulationController.h"

namespace tarvik {

BoardConnections::BoardConnections(SettingsStore& settings, SimulationController& sim,
                                   QvnDocument& document, QObject* parent)
    : QObject(parent), m_sim(sim), m_document(document),
      m_watch(new WatchController(settings, {}, {}, {}, this)),
      m_logoDrive(new LogoDriveController(settings, {}, {}, this)) {}

void BoardConnections::startWatch() {
    m_logoDrive->stop();
    m_sim.stop();
    // The project is fetched from the document at each start, not kept from construction.
    m_watch->start(m_document.project());
}

void BoardConnections::startLogoDrive() {
    m_watch->stop();
    m_sim.stop();
    // The drive receives the simulation just stopped, so that stop has to come before this call.
    m_logoDrive->start(m_document.project(), m_sim);
}

void BoardConnections::stopAll() {
    m_logoDrive->stop();
    m_watch->stop();
    m_sim.stop();
}

} // namespace tarvik
