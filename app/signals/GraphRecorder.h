#pragma once

#include "project/XmlNode.h"

#include <QObject>

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class LiveValues;
struct GraphSignal;

/// The signal recorder of a project window's graph: which block outputs are charted in which
/// chart and the samples taken of them while the simulation runs or a board is watched. Keys
/// are signal keys ("12.0"). Each field announces a write that changes it; a write of the
/// samples always does. Main thread only.
class GraphRecorder : public QObject {
    Q_OBJECT

public:
    /// Monotonic, so that a step of the wall clock cannot break the ascending sample times.
    using Clock = std::chrono::steady_clock;

    struct Sample {
        /// Seconds since start.
        double t = 0;
        /// Signal key -> value; only keys whose value could be read.
        std::map<std::string, double> values;

        bool operator==(const Sample&) const = default;
    };

    explicit GraphRecorder(QObject* parent = nullptr);

    /// Signal key -> chart number; 1 or more charts the signal, 0 or less does not.
    const std::map<std::string, int>& graphNumber() const { return m_graphNumber; }
    void setGraphNumber(const std::map<std::string, int>& value);
    /// Writes one entry (a 0 is stored, not removed).
    void setGraphNumber(const std::string& key, int number);
    /// The chart number of a key, 0 when it has none.
    int graphNumber(const std::string& key) const;
    /// Oldest first, never more than maxSamples after a recording step.
    const std::deque<Sample>& samples() const { return m_samples; }
    void setSamples(std::deque<Sample> value);
    /// When the current recording began; none before its first sample.
    const std::optional<Clock::time_point>& start() const { return m_start; }
    void setStart(const std::optional<Clock::time_point>& value);
    std::size_t maxSamples() const { return m_maxSamples; }
    void setMaxSamples(std::size_t value);

    /// The charts that exist: the distinct chart numbers of 1 or more, ascending.
    std::vector<int> activeGraphs() const;
    /// The charted keys, ascending in plain character order ("10.0" before "2.1").
    std::vector<std::string> activeKeys() const;

    /// Takes one sample of the charted signals from the source. A steady signal costs at most
    /// two samples a second: a sample equal to the last one is kept only 0.5 s after it.
    /// Keys that name no two numbers, and outputs the source has no value for, are left out.
    void record(const LiveValues& source, Clock::time_point now = Clock::now());

    /// Replaces the chart numbers by those of a PRESET element, matching its SIGNAL entries to
    /// the listed signals by block ID and output label, and starts a new recording.
    void applyPreset(const XmlNode& preset, const std::vector<GraphSignal>& signalList);
    /// A new PRESET element with the charted signals of the list, in list order.
    XmlNodePtr presetNode(const std::string& name,
                          const std::vector<GraphSignal>& signalList) const;

signals:
    void graphNumberChanged();
    void samplesChanged();
    void startChanged();
    void maxSamplesChanged();

private:
    std::map<std::string, int> m_graphNumber;
    std::deque<Sample> m_samples;
    std::optional<Clock::time_point> m_start;
    std::size_t m_maxSamples = 20000;
};

} // namespace tarvik
