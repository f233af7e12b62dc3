/*
 * Picks the live data that backs a window's visualisations and wraps it in a maker. Three
 * candidates are tried in a fixed order and the first present one wins; each maker holds its owner
 * strongly and the document only weakly.
 */
#include "visualisation/OrvaneLiveSource.h"

#include "connection/BoardConnections.h"
#include "connection/LogoDriveController.h"
#include "connection/WatchController.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "simulation/SimulationController.h"
#include "visualisation/OrvaneSource.h"

#include <QPointer>

namespace tarvik {

OrvaneLiveSource OrvaneLiveSource::of(QvnDocument& document, EditorState& state,
                                      BoardConnections& connections) {
    // The maker may run after the window went; it then makes nothing.
    QPointer<QvnDocument> weak(&document);
    const SimulationController& sim = state.sim();
    // A simulator left over from a stopped run is passed over, so a watched board or LOGO! gets
    // its turn.
    if (std::shared_ptr<Simulator> simulator = sim.simulator();
        simulator && sim.status() != SimulationController::Status::stopped) {
        // The kind is settled here, at the time of the call, and the maker carries it along.
        const OrvaneConnection kind = connections.logoDrive().active()
                                          ? OrvaneConnection::logo()
                                          : OrvaneConnection::simulation();
        return {simulator, [weak, simulator, kind]() -> std::shared_ptr<OrvaneSource> {
                    return weak ? OrvaneSource::simulation(weak->project(), simulator, kind)
                                : nullptr;
                }};
    }
    const WatchController& watch = connections.watch();
    if (std::shared_ptr<WatchSession> session = watch.session()) {
        return {session, [weak, session]() -> std::shared_ptr<OrvaneSource> {
                    return weak ? OrvaneSource::watching(weak->project(), session) : nullptr;
                }};
    }
    if (std::shared_ptr<LogoLiveValues> logo = watch.logo()) {
        return {logo, [weak, logo]() -> std::shared_ptr<OrvaneSource> {
                    return weak ? OrvaneSource::logo(weak->project(), logo) : nullptr;
                }};
    }
    // The null owner differs from the last one after a run, which is how a host notices that its
    // source has to go.
    return {};
}

} // namespace tarvik
