#pragma once

#include "simulation/SimulationClock.h"
#include "simulator/Simulator.h"
#include "simulator/VirtualBoard.h"

#include <QObject>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace tarvik {

class QvnProject;
class XmlNode;

/// Runs a project window's project in the simulator on the main thread: every cycle steps the
/// simulator with the milliseconds since the run started (pauses included), then waits the
/// simulator's cycle delay on a single-shot timer, so that user input and drawing interleave
/// with the steps. The views read the simulator and redraw when `frame` changes, which it does
/// at most every 33 ms while a run is under way (also while paused), at every stop and at
/// every input the user gives on the canvas. Signals fire only on real changes.
class SimulationController : public QObject {
    Q_OBJECT

public:
    enum class Status { stopped, running, paused };
    /// Receives the simulator and the step's time after every step in which a thread ran.
    using SampleSink = std::function<void(Simulator& simulator, double now)>;

    /// The block types a click sets as its SimulMode asks.
    static constexpr std::array<std::string_view, 4> variableTypes{"BoolVar", "IntVar", "LongVar",
                                                                   "FloatVar"};
    /// How often at most the views are asked to redraw.
    static constexpr std::chrono::milliseconds redrawInterval{33};

    /// On the system's boot-time clock.
    explicit SimulationController(QObject* parent = nullptr);
    /// On that clock, which must outlive the controller.
    explicit SimulationController(const SimulationClock& clock, QObject* parent = nullptr);

    Status status() const { return m_status; }
    /// The simulator of the current run; null while stopped.
    const std::shared_ptr<Simulator>& simulator() const { return m_simulator; }
    /// The redraw counter; it never goes back.
    std::int64_t frame() const { return m_frame; }

    /// The board picture of the simulator of the current run; none while stopped.
    std::optional<VirtualBoard::Snapshot> boardSnapshot() const;
    /// Runs the action on the simulator of the current run at once; nothing while stopped.
    void perform(const std::function<void(Simulator&)>& action) const;

    /// Set by the project window; publishes nothing.
    SampleSink onSample;

    /// Stopped: builds a simulator from the project and runs it; paused: resumes the same
    /// simulator, so edits made during the pause count only after a stop; running: nothing.
    void start(const QvnProject& project);
    /// Holds a running simulation; the redraws go on.
    void pause();
    /// Ends the run in every state and always bumps `frame`, so the views show their idle look.
    void stop();

    // The canvas's input while a simulator is set (running or paused). Each write bumps
    // `frame` so that every view shows it at once; without a simulator nothing happens.

    /// A press on a block, with the output pin under the pointer: an 8xDI toggles that output
    /// (output 0 without a pin), a variable block acts by its SimulMode. True when the canvas
    /// should open the block's slider (SimulMode 3).
    bool click(std::int64_t module, std::optional<int> pin);
    /// The end of that press: a push button (SimulMode 2) goes back to its LowValue.
    void release(std::int64_t module);
    /// A press on a page graphic bound to a block input by its INPUT child: a push button
    /// writes HIGH, a switch (BISTABIL "True") flips between LOW and HIGH.
    void pressInput(const XmlNode& element);
    /// The end of that press: a push button writes LOW, a switch stays.
    void releaseInput(const XmlNode& element);
    /// Writes a number into output 0 of a variable block, as the block's type holds it:
    /// integers round half away from zero and keep their low bits. A number an integer type
    /// cannot round (not finite, beyond 64 bits) leaves the variable as it is.
    void setVariable(const Simulator::Module& module, double value);
    /// Output 0 of the block as a number (through a 32-bit float); 0 when stopped or missing.
    double outputValue(const Simulator::Module& module) const;
    /// (LowValue, HighValue) of the block's element: 0 and 1 when absent or unreadable.
    static std::pair<double, double> lowHighValues(const Simulator::Module& module);

signals:
    void statusChanged();
    void simulatorChanged();
    void frameChanged();

private:
    void setStatus(Status status);
    void bumpFrame();
    /// One pass of the run loop; a cycle of an ended run does nothing.
    void cycle(std::uint64_t run, const std::shared_ptr<Simulator>& simulator);
    void schedule(std::uint64_t run, const std::shared_ptr<Simulator>& simulator,
                  std::chrono::milliseconds delay);
    /// Milliseconds since the run started.
    double runTime() const;

    const SimulationClock& m_clock;
    Status m_status = Status::stopped;
    std::shared_ptr<Simulator> m_simulator;
    std::int64_t m_frame = 0;
    /// Raised by every start and stop: a timer left from an earlier run finds another number.
    std::uint64_t m_run = 0;
    std::chrono::nanoseconds m_runStart{};
    std::chrono::nanoseconds m_lastRedraw{};
};

} // namespace tarvik
