/*
 * Passes the canvas's presses, releases and variable writes on to the simulation controller and
 * hands back the values the canvas draws. It stores no simulation state of its own: queries go to
 * the controller's present simulator, so a stop or a new start shows at the next call.
 * Construction ties the controller's signals to the canvas and registers the session there;
 * destruction takes the registration back.
 */
#include "simulation/SimulationLiveSession.h"

#include "canvas/CanvasView.h"
#include "simulation/SimulationController.h"

namespace tarvik {

namespace {

// Null both while stopped and for an id the simulator does not know. The pointer belongs to the
// simulator, so callers here use it within one call and do not store it.
const Simulator::Module* moduleOf(const SimulationController& controller, std::int64_t id) {
    const auto& simulator = controller.simulator();
    return simulator ? simulator->module(id) : nullptr;
}

} // namespace

SimulationLiveSession::SimulationLiveSession(SimulationController& controller, CanvasView& canvas,
                                             QObject* parent)
    : QObject(parent), m_controller(controller), m_canvas(&canvas) {
    // Both connections join controller and canvas directly, so they last until one of those two is
    // destroyed, not just as long as this session.
    connect(&controller, &SimulationController::frameChanged, &canvas, &CanvasView::refresh);
    connect(&controller, &SimulationController::statusChanged, &canvas, &CanvasView::refresh);
    canvas.setLiveSession(this);
}

SimulationLiveSession::~SimulationLiveSession() {
    // The QPointer turns null when the canvas is destroyed, so canvas and session may go in either
    // order.
    if (m_canvas) {
        m_canvas->setLiveSession(nullptr);
    }
}

bool SimulationLiveSession::isSimulating() const {
    // A paused run still counts as simulating, because its simulator is kept.
    return m_controller.status() != SimulationController::Status::stopped;
}

const LiveValues* SimulationLiveSession::liveValues() const {
    // A borrowed pointer, null while stopped; it must not be kept beyond the run, since the
    // controller shares ownership of the simulator.
    return m_controller.simulator().get();
}

bool SimulationLiveSession::click(std::int64_t moduleID, std::optional<int> outputPin) {
    return m_controller.click(moduleID, outputPin);
}

void SimulationLiveSession::release(std::int64_t moduleID) {
    m_controller.release(moduleID);
}

void SimulationLiveSession::pressInput(const XmlNodePtr& element) {
    if (element) {
        m_controller.pressInput(*element);
    }
}

void SimulationLiveSession::releaseInput(const XmlNodePtr& element) {
    if (element) {
        m_controller.releaseInput(*element);
    }
}

bool SimulationLiveSession::hasSimulatorModule(std::int64_t moduleID) const {
    return moduleOf(m_controller, moduleID) != nullptr;
}

std::pair<double, double> SimulationLiveSession::lowHighValues(std::int64_t moduleID) const {
    const Simulator::Module* module = moduleOf(m_controller, moduleID);
    // The fallback matches what the controller reports for a block without readable limits.
    return module ? SimulationController::lowHighValues(*module) : std::pair{0.0, 1.0};
}

double SimulationLiveSession::outputValue(std::int64_t moduleID) const {
    const Simulator::Module* module = moduleOf(m_controller, moduleID);
    return module ? m_controller.outputValue(*module) : 0.0;
}

void SimulationLiveSession::setVariable(std::int64_t moduleID, double value) {
    if (const Simulator::Module* module = moduleOf(m_controller, moduleID)) {
        m_controller.setVariable(*module, value);
    }
}

} // namespace tarvik
