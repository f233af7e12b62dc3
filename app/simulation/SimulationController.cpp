/*
 * Runs a project in a simulator and turns clicks on the canvas into values in it. start builds the
 * simulator and schedules the first cycle; each cycle steps the simulator, announces a frame when
 * one is due and schedules the next through a single-shot timer. Every run has a number, and a
 * cycle whose number is no longer current ends without rescheduling. The input methods write
 * straight into the simulator and bump the frame, so the canvas need not wait for the next cycle.
 */
#include "simulation/SimulationController.h"

#include "catalog/BlockCatalog.h"
#include "project/PinSource.h"
#include "project/QvnProject.h"
#include "project/XmlNode.h"
#include "simulator/NumberText.h"
#include "simulator/SimulatorBuilder.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace tarvik {

namespace {

/// What a click on a variable block does.
enum class SimulMode { standard = 0, toggle = 1, pushButton = 2, slider = 3 };

/// A number attribute in plain decimal notation; the fallback when absent or unreadable.
double numberAttribute(const XmlNode* node, std::string_view name, double fallback) {
    const std::string* text = node != nullptr ? node->findAttribute(name) : nullptr;
    if (text == nullptr) {
        return fallback;
    }
    return NumberText::parse(*text).value_or(fallback);
}

SimulMode simulMode(const Simulator::Module& module) {
    // A missing node, a missing attribute and a number outside 1 to 3 all give the standard mode,
    // in which a click writes nothing.
    const std::int64_t mode = module.node ? module.node->intAttribute("SimulMode").value_or(0) : 0;
    if (mode >= 1 && mode <= 3) {
        return static_cast<SimulMode>(mode);
    }
    return SimulMode::standard;
}

bool isVariable(const Simulator::Module& module) {
    return std::find(SimulationController::variableTypes.begin(),
                     SimulationController::variableTypes.end(),
                     module.type) != SimulationController::variableTypes.end();
}

/// A value as the switches compare it: through a 32-bit float, as the board shows numbers.
double numberOf(const SimValue& value) {
    return static_cast<double>(value.floatValue());
}

/// The value a variable block of that type holds for the number; none when an integer type
/// cannot round it, since converting such a number to an integer is undefined.
std::optional<SimValue> variableValue(std::string_view type, double number) {
    if (type == "BoolVar") {
        return SimValue(number != 0);
    }
    if (type == "IntVar" || type == "LongVar") {
        const double rounded = std::round(number);
        // The upper bound is excluded because 2^63 itself does not fit a 64-bit integer, while
        // -2^63 does. NaN and infinities fail the first test.
        if (!std::isfinite(rounded) || rounded < -0x1p63 || rounded >= 0x1p63) {
            return std::nullopt;
        }
        // Keeps the low bits, so values beyond the type wrap instead of saturating: 40000 in an
        // IntVar becomes 40000 - 65536 = -25536.
        const auto bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(rounded));
        if (type == "IntVar") {
            return SimValue(static_cast<std::int16_t>(static_cast<std::uint16_t>(bits)));
        }
        return SimValue(static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)));
    }
    return SimValue(static_cast<float>(number));
}

/// A page graphic's link to the block input it drives.
struct InputLink {
    std::int64_t module = 0;
    int pin = 0;
    double low = 0;
    double high = 1;
    bool isSwitch = false;
};

std::optional<InputLink> inputLink(const XmlNode& element) {
    const std::optional<InputSource> source = inputSource(element);
    const XmlNode* input = element.findChild("INPUT");
    // A pin beyond int is no pin of any block.
    if (!source || input == nullptr || source->pin < INT_MIN || source->pin > INT_MAX) {
        return std::nullopt;
    }
    return InputLink{source->moduleID, static_cast<int>(source->pin),
                     numberAttribute(input, "LOW", 0), numberAttribute(input, "HIGH", 1),
                     element.attribute("BISTABIL") == "True"};
}

/// The timer's delay for the simulator's cycle delay: whole milliseconds it can hold.
std::chrono::milliseconds cycleDelay(const Simulator& simulator) {
    // Negative delays become 0 and halves round up, so 2.5 gives 3 ms. A delay of 0 still goes
    // through the event loop, which keeps the window responsive.
    const double delay = std::clamp(simulator.cycleDelay(), 0.0, static_cast<double>(INT_MAX));
    return std::chrono::milliseconds(std::llround(delay));
}

} // namespace

SimulationController::SimulationController(QObject* parent)
    : SimulationController(SimulationClock::boottime(), parent) {}

SimulationController::SimulationController(const SimulationClock& clock, QObject* parent)
    : QObject(parent), m_clock(clock) {}

void SimulationController::start(const QvnProject& project) {
    // While paused the cycles go on without stepping, so resuming only needs the status. The
    // simulator and m_runStart stay as they are, and the run time therefore includes the pause.
    if (m_status == Status::paused) {
        setStatus(Status::running);
        return;
    }
    if (m_status == Status::running) {
        return;
    }
    std::shared_ptr<Simulator> simulator = SimulatorBuilder::build(project, BlockCatalog::shared());
    // The simulator may outlive the controller in a cycle already under way.
    simulator->setProbe([self = QPointer<SimulationController>(this)](Simulator& sim, double now) {
        // The sink is looked up at each sample, so it may be set or cleared during a run.
        if (self && self->onSample) {
            self->onSample(sim, now);
        }
    });
    m_simulator = simulator;
    emit simulatorChanged();
    setStatus(Status::running);
    ++m_run;
    m_runStart = m_clock.now();
    m_lastRedraw = m_runStart;
    schedule(m_run, simulator, std::chrono::milliseconds(0));
}

std::optional<VirtualBoard::Snapshot> SimulationController::boardSnapshot() const {
    if (m_simulator == nullptr) {
        return std::nullopt;
    }
    return VirtualBoard::snapshot(*m_simulator);
}

// Runs the action at once, before returning, and does nothing when no simulator exists.
void SimulationController::perform(const std::function<void(Simulator&)>& action) const {
    if (m_simulator != nullptr) {
        action(*m_simulator);
    }
}

void SimulationController::pause() {
    // Only a running simulation can pause. A paused status without a simulator would make start
    // take its resume branch and never build one.
    if (m_status == Status::running) {
        setStatus(Status::paused);
    }
}

void SimulationController::stop() {
    setStatus(Status::stopped);
    // Invalidates the cycle that is still queued: it carries the old number and returns at its
    // first check. This also tells a cycle that its own step led to the stop.
    ++m_run;
    if (m_simulator) {
        // The cycle in progress holds its own reference, so the simulator survives until that step
        // has returned.
        m_simulator.reset();
        emit simulatorChanged();
    }
    bumpFrame();
}

void SimulationController::setStatus(Status status) {
    if (m_status != status) {
        m_status = status;
        emit statusChanged();
    }
}

void SimulationController::bumpFrame() {
    ++m_frame;
    emit frameChanged();
}

double SimulationController::runTime() const {
    const std::chrono::nanoseconds elapsed = m_clock.now() - m_runStart;
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
    const std::chrono::nanoseconds rest = elapsed - seconds;
    // The result is in milliseconds, with the part below a second kept as a fraction: 90.5 s gives
    // 90 * 1000 + 500000000 / 1e6 = 90500.
    return static_cast<double>(seconds.count()) * 1000.0 + static_cast<double>(rest.count()) / 1e6;
}

void SimulationController::schedule(std::uint64_t run, const std::shared_ptr<Simulator>& simulator,
                                    std::chrono::milliseconds delay) {
    // The timer belongs to the controller, so a controller that goes away takes its next
    // cycle with it; the cycle holds the simulator it steps.
    QTimer::singleShot(delay, Qt::PreciseTimer, this,
                       [this, run, simulator] { cycle(run, simulator); });
}

void SimulationController::cycle(std::uint64_t run, const std::shared_ptr<Simulator>& simulator) {
    // The number is needed besides the status: after a quick stop and start the status is running
    // again, and the old run's timer would otherwise carry on as a second loop.
    if (run != m_run || m_status == Status::stopped) {
        return;
    }
    if (m_status == Status::running) {
        simulator->step(runTime());
        // The sample sink may have stopped the run.
        if (run != m_run) {
            return;
        }
    }
    // The simulator may step far more often than the canvas needs to be drawn, so frames are
    // spaced by at least redrawInterval. This goes on while paused.
    if (m_clock.now() - m_lastRedraw >= redrawInterval) {
        bumpFrame();
        m_lastRedraw = m_clock.now();
    }
    // The delay counts from the end of this cycle and is asked for anew each time, so cycles
    // cannot overlap and a changed delay takes effect at the next one.
    schedule(run, simulator, cycleDelay(*simulator));
}

// ---- Canvas input ----

bool SimulationController::click(std::int64_t module, std::optional<int> pin) {
    const Simulator::Module* block = m_simulator ? m_simulator->module(module) : nullptr;
    if (block == nullptr) {
        return false;
    }
    if (block->type == "8xDI") {
        // Without a pin the click counts for output 0. An output the simulator does not know
        // changes nothing.
        const int output = pin.value_or(0);
        const std::optional<PinState> state = m_simulator->outputValue(module, output);
        if (!state) {
            return false;
        }
        m_simulator->setUserValue(module, output, SimValue(!state->value.isTrue()));
        bumpFrame();
        return false;
    }
    if (!isVariable(*block)) {
        return false;
    }
    const auto [low, high] = lowHighValues(*block);
    switch (simulMode(*block)) {
    case SimulMode::toggle:
        // Every value other than high goes to high, so with 0 and 1 an output of 0.5 becomes 1 and
        // the next click gives 0.
        setVariable(*block, outputValue(*block) == high ? low : high);
        return false;
    case SimulMode::pushButton:
        setVariable(*block, high);
        return false;
    case SimulMode::slider:
        // The one case that returns true: nothing is written here, and the caller learns that the
        // block takes its value from a slider.
        return true;
    case SimulMode::standard:
        break;
    }
    return false;
}

void SimulationController::release(std::int64_t module) {
    const Simulator::Module* block = m_simulator ? m_simulator->module(module) : nullptr;
    // Only a push button springs back; a toggle keeps what the click gave it.
    if (block != nullptr && isVariable(*block) && simulMode(*block) == SimulMode::pushButton) {
        setVariable(*block, lowHighValues(*block).first);
    }
}

void SimulationController::pressInput(const XmlNode& element) {
    const std::optional<InputLink> link = m_simulator ? inputLink(element) : std::nullopt;
    if (!link) {
        return;
    }
    double value = link->high;
    if (link->isSwitch) {
        const std::optional<PinState> current =
            m_simulator->inputValue(link->module, link->pin, false);
        // An input without a value counts as low, so the first press of a switch sets it high.
        const double now = current ? numberOf(current->value) : link->low;
        value = now == link->high ? link->low : link->high;
    }
    m_simulator->setInputValue(link->module, link->pin, SimValue(static_cast<float>(value)));
    bumpFrame();
}

void SimulationController::releaseInput(const XmlNode& element) {
    const std::optional<InputLink> link = m_simulator ? inputLink(element) : std::nullopt;
    // A switch changes on the press alone, so its release must not undo it.
    if (!link || link->isSwitch) {
        return;
    }
    m_simulator->setInputValue(link->module, link->pin, SimValue(static_cast<float>(link->low)));
    bumpFrame();
}

void SimulationController::setVariable(const Simulator::Module& module, double value) {
    if (!m_simulator) {
        return;
    }
    const std::optional<SimValue> written = variableValue(module.type, value);
    // A number the integer type cannot hold leaves the old value in place and announces no frame.
    if (!written) {
        return;
    }
    m_simulator->setUserValue(module.id, 0, *written);
    bumpFrame();
}

double SimulationController::outputValue(const Simulator::Module& module) const {
    const std::optional<PinState> state =
        m_simulator ? m_simulator->outputValue(module.id, 0) : std::nullopt;
    return state ? numberOf(state->value) : 0.0;
}

std::pair<double, double> SimulationController::lowHighValues(const Simulator::Module& module) {
    // Without a node or the attributes the pair is 0 and 1, which suits a BoolVar.
    return {numberAttribute(module.node.get(), "LowValue", 0),
            numberAttribute(module.node.get(), "HighValue", 1)};
}

} // namespace tarvik
