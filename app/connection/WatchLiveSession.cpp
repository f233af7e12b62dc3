/*
 * Presents the simulation and the watch to the canvas as one live session. Values come from the
 * simulation first and from the watch only when the simulation has none. Clicks, simulator queries
 * and variable changes go to the simulation, while toggleBoolVar goes to the watch. The object
 * registers with the canvas when built and withdraws when destroyed.
 */
#include "connection/WatchLiveSession.h"

#include "canvas/CanvasView.h"
#include "connection/WatchController.h"

namespace tarvik {

WatchLiveSession::WatchLiveSession(LiveSession& simulation, WatchController& watch,
                                   CanvasView& canvas, QObject* parent)
    : QObject(parent), m_simulation(simulation), m_watch(watch), m_canvas(&canvas) {
    // The canvas is the receiver, so Qt drops these connections when either the canvas or the
    // watch is destroyed.
    connect(&watch, &WatchController::frameChanged, &canvas, &CanvasView::refresh);
    connect(&watch, &WatchController::sessionChanged, &canvas, &CanvasView::refresh);
    connect(&watch, &WatchController::logoChanged, &canvas, &CanvasView::refresh);
    canvas.setLiveSession(this);
}

WatchLiveSession::~WatchLiveSession() {
    // The QPointer turns null if the canvas was destroyed first, which keeps this from calling
    // into a deleted widget.
    if (m_canvas) {
        m_canvas->setLiveSession(nullptr);
    }
}

bool WatchLiveSession::isWatching() const {
    return m_watch.isWatching();
}

const LiveValues* WatchLiveSession::liveValues() const {
    // A null pointer here, not isSimulating, is what lets the watch's values through.
    if (const LiveValues* simulated = m_simulation.liveValues()) {
        return simulated;
    }
    return m_watch.liveValues();
}

bool WatchLiveSession::click(std::int64_t moduleID, std::optional<int> outputPin) {
    return m_simulation.click(moduleID, outputPin);
}

void WatchLiveSession::toggleBoolVar(std::int64_t moduleID, const std::string& blockType) {
    m_watch.toggleBoolVar(moduleID, blockType);
}

bool WatchLiveSession::hasSimulatorModule(std::int64_t moduleID) const {
    return m_simulation.hasSimulatorModule(moduleID);
}

std::pair<double, double> WatchLiveSession::lowHighValues(std::int64_t moduleID) const {
    return m_simulation.lowHighValues(moduleID);
}

double WatchLiveSession::outputValue(std::int64_t moduleID) const {
    return m_simulation.outputValue(moduleID);
}

void WatchLiveSession::setVariable(std::int64_t moduleID, double value) {
    m_simulation.setVariable(moduleID, value);
}

} // namespace tarvik
