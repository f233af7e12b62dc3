#pragma once

#include "canvas/CanvasHooks.h"

#include <QObject>
#include <QPointer>

namespace tarvik {

class CanvasView;
class WatchController;

/// The window's running program as the canvas sees it: the simulation's session, widened by
/// the board or LOGO! watch, whose values are drawn while nothing is simulated and whose
/// BoolVar blocks a click toggles. The canvas is refreshed at every frame of the watch.
class WatchLiveSession : public QObject, public LiveSession {
    Q_OBJECT

public:
    /// Sets itself as the canvas's live session; `simulation` and `watch` must outlive it.
    WatchLiveSession(LiveSession& simulation, WatchController& watch, CanvasView& canvas,
                     QObject* parent = nullptr);
    /// Takes itself off the canvas when the canvas is still there.
    ~WatchLiveSession() override;

    bool isSimulating() const override { return m_simulation.isSimulating(); }
    bool isWatching() const override;
    const LiveValues* liveValues() const override;

    bool click(std::int64_t moduleID, std::optional<int> outputPin) override;
    void release(std::int64_t moduleID) override { m_simulation.release(moduleID); }
    void pressInput(const XmlNodePtr& element) override { m_simulation.pressInput(element); }
    void releaseInput(const XmlNodePtr& element) override { m_simulation.releaseInput(element); }
    void toggleBoolVar(std::int64_t moduleID, const std::string& blockType) override;

    bool hasSimulatorModule(std::int64_t moduleID) const override;
    std::pair<double, double> lowHighValues(std::int64_t moduleID) const override;
    double outputValue(std::int64_t moduleID) const override;
    void setVariable(std::int64_t moduleID, double value) override;

private:
    LiveSession& m_simulation;
    WatchController& m_watch;
    QPointer<CanvasView> m_canvas;
};

} // namespace tarvik
