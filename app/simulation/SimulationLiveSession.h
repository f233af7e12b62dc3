#pragma once

#include "canvas/CanvasHooks.h"

#include <QObject>
#include <QPointer>

namespace tarvik {

class CanvasView;
class SimulationController;

/// The window's simulation as the canvas sees it: presses go to the controller's input
/// operations, values come from its simulator, and the canvas is refreshed at every frame and
/// every change of the run state. Watching a board is not this session's business.
class SimulationLiveSession : public QObject, public LiveSession {
    Q_OBJECT

public:
    /// Sets itself as the canvas's live session; the controller must outlive it.
    SimulationLiveSession(SimulationController& controller, CanvasView& canvas,
                          QObject* parent = nullptr);
    /// Takes itself off the canvas when the canvas is still there.
    ~SimulationLiveSession() override;

    bool isSimulating() const override;
    bool isWatching() const override { return false; }
    const LiveValues* liveValues() const override;

    bool click(std::int64_t moduleID, std::optional<int> outputPin) override;
    void release(std::int64_t moduleID) override;
    void pressInput(const XmlNodePtr& element) override;
    void releaseInput(const XmlNodePtr& element) override;
    void toggleBoolVar(std::int64_t, const std::string&) override {}

    bool hasSimulatorModule(std::int64_t moduleID) const override;
    std::pair<double, double> lowHighValues(std::int64_t moduleID) const override;
    double outputValue(std::int64_t moduleID) const override;
    void setVariable(std::int64_t moduleID, double value) override;

private:
    SimulationController& m_controller;
    QPointer<CanvasView> m_canvas;
};

} // namespace tarvik
