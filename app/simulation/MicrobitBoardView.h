#pragma once

#include "simulation/BoardTimer.h"
#include "simulation/DrawnBoardView.h"

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace tarvik {

class MicrobitBoardArea;
class MicrobitPanel;

/// What the user has set on the micro:bit's sensors; lives as long as its view.
struct MicrobitViewState {
    std::set<int> held;
    double pitch = 0;
    double roll = 0;
    bool shaking = false;
    double lightLevel = 120;
    double chipTempC = 24;
    double micLevel = 25;
    bool clapping = false;
    double heading = 0;
    int radioGroup = 1;
    int radioValue = 42;
};

/// The virtual BBC micro:bit V2: the drawn board beside its sensor and radio panel. Shows the
/// snapshots it is given and sends every press and sensor value through the board target.
class MicrobitBoardView : public DrawnBoardView {
    Q_OBJECT

public:
    MicrobitBoardView(VirtualBoardView& view, QWidget* footer, QWidget* parent = nullptr);
    ~MicrobitBoardView() override;

    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;
    MicrobitViewState& state() { return m_state; }
    const MicrobitViewState& state() const { return m_state; }
    VirtualBoardView& boardView() const { return m_view; }
    MicrobitBoardArea* board() const { return m_board; }
    MicrobitPanel* panel() const { return m_panel; }

    /// Output channel n's level 0-1: 1 when on, PWM / 255 when dimmed, 0 when off; none when
    /// the program does not drive it.
    static std::optional<double> outputLevel(const VirtualBoard::Snapshot& snapshot, int channel);
    bool micActive() const;
    /// Ring pin P0-P2 may be clicked: the program does not drive it and no circuit feeds it.
    bool ringClickable(int pin) const;

    /// The start of a press on a group of inputs: the first contact sets them all (on, or in
    /// switch mode the opposite of their common state); further moves send nothing.
    void pressGroup(const std::vector<int>& inputs);
    /// The end of that press: outside switch mode the inputs go back off.
    void releaseGroup(const std::vector<int>& inputs);

    /// Sensor values, each sent as its control changes it.
    void setTilt(double pitch, double roll);
    void setLightLevel(double value);
    void setChipTemperature(double celsius);
    void setHeading(double degrees);
    void setMicLevel(double value);
    void setRadioGroup(int group);
    void setRadioValue(int value);
    /// A loud sound for a moment: 245 on the microphone for 0.22 s.
    void clap();
    /// The board shaken for 0.32 s.
    void shake();
    /// The radio value to the chosen group, as the program's receive block hears it.
    void sendRadio();
    /// Puts every sensor value of the view into the simulator.
    void pushSensorState();

    /// The whole-number microphone value 0-255.
    int micValue() const;

    /// Lengths of the pulses.
    static constexpr std::chrono::milliseconds clapLength{220};
    static constexpr std::chrono::milliseconds shakeLength{320};
    static constexpr std::int16_t radioStrength = -42;

signals:
    void snapshotChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sendMic(int value);
    void sendLight();
    void sendTemperature();
    void sendHeading();
    void followRadioGroups();

    MicrobitViewState m_state;
    MicrobitBoardArea* m_board;
    MicrobitPanel* m_panel;
    bool m_closing = false;
    /// Last among the members: the pulses end while the state still exists.
    PendingPulses m_pulses;
};

} // namespace tarvik
