#pragma once

#include "simulator/ScopeCapture.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>

namespace tarvik {

/// What the user set on one oscilloscope: run state, trigger, time base and each trace's scale
/// and offset, with the window last held on the screen. Each field announces a write that
/// changes it (lists element by element); the held window and the triggered flag are plain
/// fields that announce nothing. Main thread only.
class ScopeState : public QObject {
    Q_OBJECT

public:
    enum class Mode { automatic, normal };
    static constexpr std::array<Mode, 2> allModes{Mode::automatic, Mode::normal};
    /// "Auto" or "Normal", as the pickers show them.
    static QString modeText(Mode mode);
    static std::optional<Mode> modeFromText(const QString& text);

    /// Milliseconds per division; the screen spans 10 divisions.
    static constexpr std::array<double, 12> timeBases{1,   2,   5,   10,   20,   50,
                                                      100, 200, 500, 1000, 2000, 5000};
    /// Values per vertical division, 1-2-5 from 0.01 to 5000.
    static constexpr std::array<double, 18> scaleSteps{
        0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000};
    using Channels = std::array<double, ScopeCapture::channelCount>;

    explicit ScopeState(QObject* parent = nullptr);

    /// The screen follows new samples; false freezes it.
    bool running() const { return m_running; }
    void setRunning(bool value);
    /// A single shot is armed.
    bool single() const { return m_single; }
    void setSingle(bool value);
    Mode mode() const { return m_mode; }
    void setMode(Mode value);
    /// Index into timeBases.
    int timeIndex() const { return m_timeIndex; }
    void setTimeIndex(int value);
    /// Milliseconds per division of the current time base.
    double division() const;
    int triggerChannel() const { return m_triggerChannel; }
    void setTriggerChannel(int value);
    ScopeCapture::Edge edge() const { return m_edge; }
    void setEdge(ScopeCapture::Edge value);
    /// In the value units of the trigger channel.
    double level() const { return m_level; }
    void setLevel(double value);
    const Channels& scale() const { return m_scale; }
    void setScale(const Channels& value);
    void setScale(int channel, double value);
    /// Divisions of each trace's zero line above the centre line.
    const Channels& offset() const { return m_offset; }
    void setOffset(const Channels& value);
    void setOffset(int channel, double value);

    /// Start in ms of the window held on the screen.
    std::optional<double> shownStart;
    /// The window last chosen came from a trigger.
    bool triggered = false;

signals:
    void runningChanged();
    void singleChanged();
    void modeChanged();
    void timeIndexChanged();
    void triggerChannelChanged();
    void edgeChanged();
    void levelChanged();
    void scaleChanged();
    void offsetChanged();

private:
    bool m_running = true;
    bool m_single = false;
    Mode m_mode = Mode::automatic;
    int m_timeIndex = 4;
    int m_triggerChannel = 0;
    ScopeCapture::Edge m_edge = ScopeCapture::Edge::rising;
    double m_level = 0.5;
    Channels m_scale{1, 1, 1, 1};
    Channels m_offset{2.5, 0.5, -1.5, -3.5};
};

} // namespace tarvik
