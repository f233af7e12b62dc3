/*
 * Turns presses, drags and wheel turns on the drawn board into simulator inputs, and snapshots
 * into output levels. User input changes m_state first and then goes to the simulator as a lambda
 * through m_view.perform. Buttons 2 to 4 share analog channel 5, so a change of one recomputes
 * their common value. Wheel events arrive through an application-wide event filter installed while
 * the view is shown, and the hovered name decides which control they turn.
 */
#include "simulation/ZariZezBoardView.h"

#include "catalog/BoardPinout.h"
#include "settings/SettingsStore.h"
#include "simulation/BoardSettings.h"
#include "simulation/EncoderLines.h"
#include "simulation/VirtualBoardView.h"
#include "simulation/ZariZezBoardArea.h"
#include "simulator/Simulator.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tarvik {

ZariZezBoardView::ZariZezBoardView(VirtualBoardView& view, QWidget* parent)
    : DrawnBoardView(view, parent), m_area(new ZariZezBoardArea(*this, this)),
      m_lines(std::make_shared<EncoderLines>()) {
    m_state.sevenSegmentDip = view.settings().store().boolValue(dipKey);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_area);
}

void ZariZezBoardView::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    m_snapshot = snapshot;
    m_area->snapshotChanged();
}

// A digital on wins and gives 1.0. Otherwise PWM counts if the pin has an effective level, so a
// channel that is digitally off but has an effective level of 128 gives about 0.502. Only then
// does a digital off give 0.0.
std::optional<double> ZariZezBoardView::outputLevel(const VirtualBoard::Snapshot& s, int c) {
    const auto index = std::size_t(c);
    const bool driven = index < s.dout.size() && s.dout[index].has_value();
    const bool on = driven && *s.dout[index];
    if (on) {
        return 1.0;
    }
    const BoardPinout& pinout = BoardPinout::zariZez();
    const auto pin = std::find_if(pinout.pins.begin(), pinout.pins.end(),
                                  [c](const BoardPinout::Pin& p) { return p.dout == c; });
    if (pin != pinout.pins.end() && index < s.pwm.size() && s.pwm[index]) {
        if (const std::optional<int> v = pinout.effectiveLevel(*s.pwm[index], pin->number)) {
            return std::clamp(*v / 255.0, 0.0, 1.0);
        }
    }
    if (driven) {
        return 0.0;
    }
    return std::nullopt;
}

std::int16_t ZariZezBoardView::ladderValue(int mask) {
    static constexpr std::array<std::int16_t, 8> values{0, 209, 512, 570, 93, 269, 536, 588};
    return values[std::size_t(mask & 7)];
}

// The value falls as light grows: at 10 lux r is 15000, which gives 1023 * 15000 / 25000, about
// 614. The 0.01 floor keeps zero lux out of the negative power, which would be infinite.
double ZariZezBoardView::lightValue(double lux) {
    double r = 15000 * std::pow(std::max(lux, 0.01) / 10, -0.7);
    r = r < 2000000 ? std::max(r, 80.0) : 2000000;
    return 1023 * r / (r + 10000);
}

bool ZariZezBoardView::buzzerSounds() const {
    const std::optional<double> level = outputLevel(m_snapshot, 5);
    return (level && *level > 0) || speakerActive(m_snapshot);
}

void ZariZezBoardView::pressButton(int button) {
    if (const std::optional<bool> pressed = hold(m_state.held, {button})) {
        setButton(button, *pressed);
        m_area->update();
    }
}

void ZariZezBoardView::releaseButton(int button) {
    m_state.held.erase(button);
    // With switches() on, a release only clears held; the input stays as the last press set it.
    if (!m_view.switches()) {
        setButton(button, false);
    }
    m_area->update();
}

void ZariZezBoardView::setButton(int button, bool pressed) {
    if (button < 2 || button > 4) {
        m_view.perform([button, pressed](Simulator& sim) { sim.setDigitalInput(button, pressed); });
        return;
    }
    if (pressed) {
        m_state.analogButtons.insert(button);
    } else {
        m_state.analogButtons.erase(button);
    }
    // Rebuilt from the whole set because the channel carries one value for all three buttons, so
    // releasing one must keep the others' share. Buttons 2 and 4 together give 1 | 4 = 5, hence
    // 269.
    int mask = 0;
    for (const int member : m_state.analogButtons) {
        mask |= 1 << (member - 2);
    }
    const std::int16_t ladder = ladderValue(mask);
    m_view.perform([button, pressed, ladder](Simulator& sim) {
        sim.setDigitalInput(button, pressed);
        sim.setAnalogInput(5, ladder);
    });
}

void ZariZezBoardView::pushAnalogInputs() {
    std::vector<std::pair<int, double>> values{{0, m_state.pot * 1023},
                                               {2, lightValue(m_state.lux)},
                                               {3, m_state.celsius * 0.01 / 5 * 1023}};
    // A wired channel is dropped here, so the board's own sensor does not overwrite what the
    // circuit supplies.
    std::erase_if(values,
                  [this](const auto& pair) { return m_view.isAnalogInputWired(pair.first); });
    std::vector<std::pair<int, std::int16_t>> sent;
    for (const auto& [channel, value] : values) {
        // Rounds to the nearest step: 22 °C gives 0.22 / 5 * 1023 = 45.01, sent as 45.
        sent.emplace_back(channel, std::int16_t(std::lround(value)));
    }
    m_view.perform([sent](Simulator& sim) {
        for (const auto& [channel, value] : sent) {
            sim.setAnalogInput(channel, value);
        }
    });
}

void ZariZezBoardView::setPot(double value) {
    setSensor(m_state.pot, value, 0.0, 1.0, [this] { pushAnalogInputs(); });
}

void ZariZezBoardView::setLux(double value) {
    setSensor(m_state.lux, value, 1.0, 2000.0, [this] { pushAnalogInputs(); });
}

void ZariZezBoardView::setCelsius(double value) {
    setSensor(m_state.celsius, value, 0.0, 100.0, [this] { pushAnalogInputs(); });
}

void ZariZezBoardView::setDip(bool on) {
    m_state.sevenSegmentDip = on;
    m_view.settings().store().set(dipKey, on);
    emit stateChanged();
}

void ZariZezBoardView::setPopover(const std::optional<QString>& name) {
    m_state.popover = name;
    emit stateChanged();
}

void ZariZezBoardView::setHovering(const std::optional<QString>& name) {
    m_state.hovering = name;
    emit stateChanged();
}

// Distances count from the drag's start, so only the change since the last call is applied. Upward
// movement raises the value: going from 0 to -30 adds 0.2.
void ZariZezBoardView::dragPot(double distance) {
    const double pot = std::clamp(m_state.pot + (distance - m_state.lastDrag) / -150, 0.0, 1.0);
    m_state.lastDrag = distance;
    setPot(pot);
}

void ZariZezBoardView::endPotDrag() {
    // The next drag counts from zero again; a kept distance would make its first call jump.
    m_state.lastDrag = 0;
}

void ZariZezBoardView::showEvent(QShowEvent* event) {
    DrawnBoardView::showEvent(event);
    pushAnalogInputs();
    installScrollMonitor();
}

void ZariZezBoardView::hideEvent(QHideEvent* event) {
    removeScrollMonitor();
    DrawnBoardView::hideEvent(event);
}

void ZariZezBoardView::dragEncoder(double distance) {
    const double delta = distance - m_state.encoderDrag;
    // Stays set until the drag ends, so moving back near the start does not press the button
    // again.
    if (std::abs(distance) > 3) {
        m_state.encoderMoved = true;
    }
    // At most one step per call, and the current distance becomes the new origin: after a step at
    // -20 the next comes at -34 or -6.
    if (m_state.encoderMoved && std::abs(delta) >= 14) {
        stepEncoder(delta < 0 ? 1 : -1);
        m_state.encoderDrag = distance;
    }
    if (!m_state.encoderMoved && !m_state.held.contains(4)) {
        m_state.held.insert(4);
        setButton(4, true);
        m_area->update();
    }
}

void ZariZezBoardView::endEncoderDrag() {
    m_state.encoderDrag = 0;
    m_state.encoderMoved = false;
    if (m_state.held.erase(4) > 0) {
        setButton(4, false);
        m_area->update();
    }
}

void ZariZezBoardView::stepEncoder(int direction) {
    // A turn ends a press that is still held, so the step is not made with the button down.
    if (m_state.held.erase(4) > 0) {
        setButton(4, false);
    }
    m_state.encoderAngle += 18 * direction;
    m_view.perform([direction](Simulator& sim) { sim.turnEncoder(encoderKey, direction); });
    m_lines->runQuadrature(direction, m_view.target().perform);
    m_area->update();
}

int ZariZezBoardView::encoderPhase() const {
    return m_lines->phase();
}

bool ZariZezBoardView::handleScroll(double delta, bool precise) {
    if (m_state.hovering == QStringLiteral("pot")) {
        setPot(m_state.pot + delta / (precise ? 400.0 : 40.0));
        return true;
    }
    if (m_state.hovering == QStringLiteral("encoder")) {
        // A line counts as 10, and what is left under 14 waits for the next event: two lines give
        // 20, so one step and a remainder of 6.
        m_wheel += precise ? delta : 10 * delta;
        while (std::abs(m_wheel) >= 14) {
            const int direction = m_wheel > 0 ? 1 : -1;
            stepEncoder(direction);
            m_wheel -= 14 * direction;
        }
        return true;
    }
    return false;
}

void ZariZezBoardView::installScrollMonitor() {
    if (m_monitorInstalled) {
        return;
    }
    m_wheel = 0;
    qApp->installEventFilter(this);
    m_monitorInstalled = true;
}

void ZariZezBoardView::removeScrollMonitor() {
    if (m_monitorInstalled) {
        qApp->removeEventFilter(this);
        m_monitorInstalled = false;
    }
}

bool ZariZezBoardView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const bool precise = !wheel->pixelDelta().isNull();
        const double delta = precise ? wheel->pixelDelta().y() : wheel->angleDelta().y() / 120.0;
        // Returning true stops the event here, so the widget under the pointer does not scroll as
        // well.
        if (handleScroll(delta, precise)) {
            return true;
        }
    }
    return DrawnBoardView::eventFilter(watched, event);
}

} // namespace tarvik
