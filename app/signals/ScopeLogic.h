#pragma once

#include "simulator/ScopeCapture.h"
#include "simulator/ScopeSource.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tarvik {

class QvnProject;
class ScopeState;

/// What the oscilloscope panel decides, without any widget: which stretch of the capture the
/// screen shows (trigger, free run, hold, single shot), the operations behind its buttons and
/// menus, and the texts of its status line, readouts and channel names.
class ScopeLogic : public QObject {
    Q_OBJECT

public:
    using DigitalOutputs = std::vector<std::optional<bool>>;

    /// What a panel shows; the capture, the settings and the project belong to its host.
    struct Source {
        ScopeCapture* scope = nullptr;
        ScopeState* view = nullptr;
        /// The frame number of whatever feeds the capture.
        std::int64_t frame = 0;
        /// A simulation or program runs; else the status line shows idleText.
        bool running = false;
        QString idleText;
        /// Whose blocks the channel menus offer and name; none on the virtual school board.
        QvnProject* project = nullptr;
        /// The board's digital outputs, none while nothing runs.
        std::function<std::optional<DigitalOutputs>()> digitalOutputs;
    };

    explicit ScopeLogic(Source source, QObject* parent = nullptr);

    Source& source() { return m_source; }
    const Source& source() const { return m_source; }
    ScopeCapture& scope() const { return *m_source.scope; }
    ScopeState& view() const { return *m_source.view; }
    /// Raised by clearing and by choosing or removing a source, so that the panel redraws.
    int revision() const { return m_revision; }

    /// The start in ms of the window to draw now, none for the grid alone. Called once per
    /// drawing; it holds the window it chose and, after a single shot, stops the screen one
    /// main-loop turn later.
    std::optional<double> windowStart();

    void toggleRun();
    void armSingle();
    void clearCapture();
    void shorterTimeBase();
    void longerTimeBase();
    /// Fits the channel's scale and offset to what the current window shows.
    void autoScale(int channel);
    void setSource(const ScopeSource& source, int channel);
    void removeSource(int channel);
    /// With no channel in use, the driven digital outputs (at most four) become the channels.
    void assignDefaultChannels();

    /// An integer below 10^9 as itself, anything else as "%.3g".
    static QString numberText(double value);
    /// Milliseconds as "20 ms" or, from a second up, "1.5 s".
    static QString timeText(double milliseconds);

    /// The status word, three spaces and the time base per division.
    QString statusLine() const;
    QColor statusColour() const;
    /// "CH1 DO3:  ..." with the channel's measurements over the 10 divisions from the held
    /// start (time 0 when none); none for a channel without source.
    std::optional<QString> measurementRow(int channel, std::optional<double> heldStart) const;
    static QString measurementText(const ScopeCapture::Measurement& measurement);
    /// A board channel by its name ("DO3"), a block output as "NAME.label" or "blok ID".
    QString sourceName(const ScopeSource& source) const;

    static const std::array<QColor, ScopeCapture::channelCount>& traceColours();
    static const QColor& background();
    /// The system colours of the status line and the trigger marker.
    static const QColor& green();
    static const QColor& orange();
    static const QColor& red();

signals:
    void revisionChanged();

private:
    double span() const;
    /// The newest sample's time, 0 for an empty capture.
    double now() const;
    void publish(int channel, const std::optional<ScopeSource>& source);
    void raiseRevision();

    Source m_source;
    int m_revision = 0;
};

} // namespace tarvik
