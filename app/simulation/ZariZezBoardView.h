#pragma once

#include "simulation/DrawnBoardView.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>

namespace tarvik {

class EncoderLines;
class ZariZezBoardArea;

/// What the user has set on the ZariZez; lives as long as its view, except S6, which is kept
/// in the settings.
struct ZariZezViewState {
    std::set<int> held;
    std::set<int> analogButtons;
    double pot = 0.5;
    double lux = 300;
    double celsius = 22.0;
    double lastDrag = 0;
    double encoderAngle = 0;
    double encoderDrag = 0;
    bool encoderMoved = false;
    std::optional<QString> popover;
    std::optional<QString> hovering;
    bool sevenSegmentDip = false;
};

/// The virtual ZariZez board: its picture with the live LEDs, LCD, display, relay, buzzer and
/// motor laid over it, and its buttons, potentiometer, sensors and S6 switch. Every press and
/// sensor value goes to the simulator through the board target.
class ZariZezBoardView : public DrawnBoardView {
    Q_OBJECT

public:
    explicit ZariZezBoardView(VirtualBoardView& view, QWidget* parent = nullptr);

    static constexpr double scale = 0.62;
    /// The settings key of S6.
    static constexpr const char* dipKey = "zariZezS6";

    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;
    const ZariZezViewState& state() const { return m_state; }
    ZariZezBoardArea* area() const { return m_area; }
    VirtualBoardView& boardView() const { return m_view; }

    /// Output channel c's level 0-1 (PWM through the pin's effective level); none when the
    /// program does not drive it.
    static std::optional<double> outputLevel(const VirtualBoard::Snapshot& snapshot, int channel);
    /// AI5 for the pressed members of the ladder (bit 0 S3, bit 1 S4, bit 2 the encoder).
    static std::int16_t ladderValue(int mask);
    /// The photoresistor's divider value on A2 at that light.
    static double lightValue(double lux);
    /// Whether the buzzer sounds: DO5 or any tone.
    bool buzzerSounds() const;

    void pressButton(int button);
    void releaseButton(int button);
    void setButton(int button, bool pressed);
    /// Sends the potentiometer, light and temperature, except channels a circuit feeds.
    void pushAnalogInputs();

    void setPot(double value);
    void setLux(double value);
    void setCelsius(double value);
    void setDip(bool on);
    void setPopover(const std::optional<QString>& name);
    void setHovering(const std::optional<QString>& name);
    /// A potentiometer drag has moved to `distance` points below its start.
    void dragPot(double distance);
    void endPotDrag();

    /// The encoder's drag has moved to `distance` points below its start: a press of its
    /// button until it moves more than 3 points, then a step for every 14.
    void dragEncoder(double distance);
    void endEncoderDrag();
    /// One detent, +1 or -1.
    void stepEncoder(int direction);
    int encoderPhase() const;
    /// A wheel turn of `delta` (pixels when precise, else lines) over the hovered control;
    /// true when it was used.
    bool handleScroll(double delta, bool precise);
    void installScrollMonitor();
    void removeScrollMonitor();
    bool scrollMonitorInstalled() const { return m_monitorInstalled; }
    /// The encoder's simulator key: its A pin.
    static constexpr std::int64_t encoderKey = 6;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ZariZezViewState m_state;
    ZariZezBoardArea* m_area;
    std::shared_ptr<EncoderLines> m_lines;
    bool m_monitorInstalled = false;
    double m_wheel = 0;
};

} // namespace tarvik
