/*
 * Keeps what the user has set on the board and turns it into simulator calls, which go out through
 * the board target's perform. Snapshots come the other way: setSnapshot stores one, repaints the
 * board and signals the change to listeners. Sensor setters store a value in m_state and then send
 * it, while clap and shake raise a flag, send the effect and leave a pulse to undo both. Showing
 * the view sends the stored sensor values again, and the destructor finishes pending pulses while
 * the state still exists.
 */
#include "simulation/MicrobitBoardView.h"

#include "simulation/MicrobitBoardArea.h"
#include "simulation/MicrobitPanel.h"
#include "simulation/VirtualBoardView.h"
#include "simulator/Simulator.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tarvik {

// The board and panel receive this view while it is still being built; of its own members only
// m_state, declared before them, is ready when the board is created.
MicrobitBoardView::MicrobitBoardView(VirtualBoardView& view, QWidget* footer, QWidget* parent)
    : DrawnBoardView(view, parent), m_board(new MicrobitBoardArea(*this, this)),
      m_panel(new MicrobitPanel(*this, footer, this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(m_board, 0, Qt::AlignTop);
    row->addWidget(m_panel, 0, Qt::AlignTop);
}

MicrobitBoardView::~MicrobitBoardView() {
    // A pulse cut short still sends its reset, but nothing is shown any more.
    m_closing = true;
    m_pulses.finishAll();
}

void MicrobitBoardView::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    // The comparison has to precede the assignment. Following the groups only on a change keeps
    // the user's choice: if group 7 is picked while snapshots go on reporting {1}, it stays 7.
    const bool groupsChanged = snapshot.microbitRadioGroups != m_snapshot.microbitRadioGroups;
    m_snapshot = snapshot;
    if (groupsChanged) {
        followRadioGroups();
    }
    m_board->update();
    emit snapshotChanged();
}

// A channel that is on beats its PWM value, and PWM beats off: off with PWM 51 gives 51 / 255 =
// 0.2. An absent digital value equals neither true nor false, so without PWM it falls through to
// none.
std::optional<double> MicrobitBoardView::outputLevel(const VirtualBoard::Snapshot& s, int n) {
    const auto index = std::size_t(n);
    const std::optional<bool> out = index < s.dout.size() ? s.dout[index] : std::nullopt;
    if (out == true) {
        return 1.0;
    }
    if (index < s.pwm.size() && s.pwm[index]) {
        return std::clamp(*s.pwm[index] / 255.0, 0.0, 1.0);
    }
    if (out == false) {
        return 0.0;
    }
    return std::nullopt;
}

// The clapping flag lights the microphone at once, without waiting for a snapshot to report the
// louder level.
bool MicrobitBoardView::micActive() const {
    return m_snapshot.microbitSoundLevel >= 91 || m_state.clapping;
}

// The test is for the presence of a level, not its size: a pin driven at 0.0 still belongs to the
// program and cannot be clicked.
bool MicrobitBoardView::ringClickable(int pin) const {
    return !outputLevel(m_snapshot, pin) && !m_view.isAnalogInputWired(pin);
}

void MicrobitBoardView::pressGroup(const std::vector<int>& inputs) {
    // An empty result means there is nothing to send for this contact; otherwise it holds the one
    // value that all inputs of the group get.
    const std::optional<bool> pressed = hold(m_state.held, inputs);
    if (!pressed) {
        return;
    }
    m_view.perform([inputs, value = *pressed](Simulator& sim) {
        for (const int input : inputs) {
            sim.setDigitalInput(input, value);
        }
    });
}

// A group is released only if all its inputs are still held, so a repeated release changes and
// sends nothing.
void MicrobitBoardView::releaseGroup(const std::vector<int>& inputs) {
    const bool allHeld = std::all_of(inputs.begin(), inputs.end(),
                                     [this](int input) { return m_state.held.contains(input); });
    if (!allHeld) {
        return;
    }
    for (const int input : inputs) {
        m_state.held.erase(input);
    }
    // In switch mode the inputs keep their value. They have already left the held set, so the next
    // press counts as a new one.
    if (m_view.switches()) {
        return;
    }
    m_view.perform([inputs](Simulator& sim) {
        for (const int input : inputs) {
            sim.setDigitalInput(input, false);
        }
    });
}

// Here the program's first radio group is taken over even if it has not changed, replacing a group
// the user picked earlier.
void MicrobitBoardView::showEvent(QShowEvent* event) {
    DrawnBoardView::showEvent(event);
    followRadioGroups();
    pushSensorState();
}

void MicrobitBoardView::followRadioGroups() {
    if (!m_snapshot.microbitRadioGroups.empty()) {
        // Clamping in 64 bits before narrowing turns an oversized group such as 5000000000 into 83
        // and not into a truncated number. An empty list keeps the current group.
        m_state.radioGroup =
            int(std::clamp<std::int64_t>(m_snapshot.microbitRadioGroups.front(), 0, 83));
        emit stateChanged();
    }
}

int MicrobitBoardView::micValue() const {
    return int(std::clamp<long>(std::lround(m_state.micLevel), 0, 255));
}

// The level goes to two places, the microphone's sound level and analog input 5, and both must
// carry the same number.
void MicrobitBoardView::sendMic(int value) {
    const auto level = std::int16_t(value);
    m_view.perform([level](Simulator& sim) {
        sim.setMicrobitSoundLevel(level);
        sim.setAnalogInput(5, level);
    });
}

void MicrobitBoardView::sendLight() {
    // On a wired channel the circuit supplies the reading, so the slider's value must not
    // overwrite it. The temperature on channel 4 follows the same rule.
    if (!m_view.isAnalogInputWired(3)) {
        const auto value = std::int16_t(std::lround(m_state.lightLevel));
        m_view.perform([value](Simulator& sim) { sim.setAnalogInput(3, value); });
    }
}

void MicrobitBoardView::sendTemperature() {
    if (!m_view.isAnalogInputWired(4)) {
        // The simulator takes tenths of a degree: 23.5 becomes 235.
        const auto tenths = std::int16_t(std::lround(10 * m_state.chipTempC));
        m_view.perform([tenths](Simulator& sim) { sim.setAnalogInput(4, tenths); });
    }
}

void MicrobitBoardView::sendHeading() {
    // Rounding can reach 360, which wraps to 0 (359.6 gives 0). Adding 360 before the second
    // remainder brings negatives into range, so -90 gives 270.
    const auto degrees = std::int16_t(((std::lround(m_state.heading) % 360) + 360) % 360);
    m_view.perform([degrees](Simulator& sim) { sim.setMicrobitHeading(degrees); });
}

void MicrobitBoardView::setTilt(double pitch, double roll) {
    m_state.pitch = pitch;
    m_state.roll = roll;
    m_view.perform([pitch, roll](Simulator& sim) { sim.setMicrobitTilt(pitch, roll); });
    emit stateChanged();
}

void MicrobitBoardView::setLightLevel(double value) {
    setSensor(m_state.lightLevel, value, 0.0, 255.0, [this] { sendLight(); });
}

void MicrobitBoardView::setChipTemperature(double celsius) {
    setSensor(m_state.chipTempC, celsius, -10.0, 60.0, [this] { sendTemperature(); });
}

void MicrobitBoardView::setHeading(double degrees) {
    setSensor(m_state.heading, degrees, 0.0, 359.0, [this] { sendHeading(); });
}

void MicrobitBoardView::setMicLevel(double value) {
    setSensor(m_state.micLevel, value, 0.0, 255.0, [this] {
        // During a clap the new level is only stored, so it does not cut the loud sound short; the
        // end of the pulse sends it.
        if (!m_state.clapping) {
            sendMic(micValue());
        }
    });
}

// Choosing a group or a value sends nothing by itself; both are read when sendRadio runs.
void MicrobitBoardView::setRadioGroup(int group) {
    m_state.radioGroup = std::clamp(group, 0, 83);
    emit stateChanged();
}

void MicrobitBoardView::setRadioValue(int value) {
    m_state.radioValue = value;
    emit stateChanged();
}

void MicrobitBoardView::clap() {
    m_state.clapping = true;
    sendMic(245);
    m_board->update();
    emit stateChanged();
    // The reset goes through its own copy of the target: it may come after the board is gone.
    const auto perform = m_view.target().perform;
    // The level is worked out when the pulse ends, so a slider moved during the clap counts. The
    // two simulator calls repeat those of sendMic because this reset must not go through m_view.
    m_pulses.start(clapLength, [this, perform] {
        m_state.clapping = false;
        const auto level = std::int16_t(micValue());
        if (perform) {
            perform([level](Simulator& sim) {
                sim.setMicrobitSoundLevel(level);
                sim.setAnalogInput(5, level);
            });
        }
        if (!m_closing) {
            m_board->update();
            emit stateChanged();
        }
    });
}

void MicrobitBoardView::shake() {
    m_state.shaking = true;
    m_view.perform([](Simulator& sim) { sim.setMicrobitShake(true); });
    emit stateChanged();
    const auto perform = m_view.target().perform;
    m_pulses.start(shakeLength, [this, perform] {
        m_state.shaking = false;
        if (perform) {
            perform([](Simulator& sim) { sim.setMicrobitShake(false); });
        }
        // While the view is being destroyed the simulator still gets its reset, but no signal is
        // emitted.
        if (!m_closing) {
            emit stateChanged();
        }
    });
}

void MicrobitBoardView::sendRadio() {
    const auto group = std::int64_t(m_state.radioGroup);
    // Values beyond 16 bits are held at the limit before the cast, so 40000 is sent as 32767.
    const auto value = std::int16_t(std::clamp(m_state.radioValue, -32768, 32767));
    m_view.perform(
        [group, value](Simulator& sim) { sim.receiveMicrobitRadio(group, value, radioStrength); });
}

// Light and temperature still skip wired channels here. The radio value is not included, since it
// goes out only on request.
void MicrobitBoardView::pushSensorState() {
    sendLight();
    sendTemperature();
    sendMic(micValue());
    const double pitch = m_state.pitch;
    const double roll = m_state.roll;
    m_view.perform([pitch, roll](Simulator& sim) { sim.setMicrobitTilt(pitch, roll); });
    sendHeading();
}

} // namespace tarvik
