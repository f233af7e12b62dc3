/*
 * Supplies the parts that the scenarios share. simulator builds one from a project, runTo moves it
 * through simulated time, and target wraps it with the shared breadboard so that a view or the
 * board can read and change it. The target refers to the simulator without owning it, so the
 * simulator has to outlive it.
 */
#include "selftest/HarnessBoard.h"

#include "breadboard/Breadboard.h"
#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"
#include "simulation/ToneOutput.h"
#include "simulation/VirtualBoardView.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"

namespace tarvik {

namespace {

// The launch modes play nothing: no sound device is ever opened.
class SilentOutput : public ToneOutput {
public:
    int preferredRate() override { return 0; }
    // Reports that playback did not start, so no samples are pulled from the device.
    bool start(QIODevice&, int) override { return false; }
    void stop() override {}
};

} // namespace

HarnessBoard::HarnessBoard(SettingsStore& settings)
    : m_settings(settings), m_tone(std::make_unique<SilentOutput>()) {}

std::unique_ptr<Simulator> HarnessBoard::simulator(const QvnProject& project) {
    return SimulatorBuilder::build(project, BlockCatalog::shared());
}

void HarnessBoard::runTo(Simulator& simulator, double until,
                         const std::function<void()>& afterStep) {
    // A delay that does not move time on would never reach the end: one step only.
    const double delay = simulator.cycleDelay() > 0 ? simulator.cycleDelay() : until;
    double t = 0;
    // The body runs before the test, so even an end of 0 gives one step. With a delay of 250 and
    // an end of 600, steps run at 0, 250 and 500.
    do {
        simulator.step(t);
        t += delay;
        if (afterStep) {
            afterStep();
        }
    } while (t < until);
}

BoardTarget HarnessBoard::target(Simulator& simulator, const BoardLook& look,
                                 const BoardPinout& pinout) {
    BoardTarget target;
    target.snapshot = [&simulator]() -> std::optional<VirtualBoard::Snapshot> {
        return VirtualBoard::snapshot(simulator);
    };
    // Runs the action at once, on the caller's thread.
    target.perform = [&simulator](const std::function<void(Simulator&)>& action) {
        action(simulator);
    };
    target.braxo = look.braxo;
    target.zariZez = look.zariZez;
    target.microbit = look.microbit;
    target.pinout = pinout;
    target.breadboard = Breadboard::shared();
    return target;
}

BoardLook HarnessBoard::look(const QvnProject& project) {
    // A project without a PROFILE is looked up by an empty name.
    return BoardLook::of(project.root()->attribute("PROFILE").value_or(""));
}

std::unique_ptr<VirtualBoardView> HarnessBoard::view(BoardTarget target, bool scrolls) {
    return std::make_unique<VirtualBoardView>(std::move(target), VirtualBoardView::runHint(),
                                              scrolls, m_settings, m_tone);
}

} // namespace tarvik
