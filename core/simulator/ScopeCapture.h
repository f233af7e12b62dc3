#pragma once

#include "comm/LiveValues.h"
#include "simulator/ScopeSource.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tarvik {

/// Records up to four channels over the simulator's time for an oscilloscope view and answers
/// its questions: the last trigger crossing, the sample at a time, and the measurements of a
/// channel over a window. Times are milliseconds; NaN is "no value". Everything but the
/// shared copy of the sources belongs to the thread that draws the view.
class ScopeCapture {
public:
    static constexpr std::size_t channelCount = 4;

    /// The direction of a trigger crossing.
    enum class Edge { rising, falling };
    static constexpr std::array<Edge, 2> allEdges{Edge::rising, Edge::falling};
    /// "rising" or "falling", as view settings store it.
    static std::string_view edgeText(Edge edge);
    static std::optional<Edge> edgeFromText(std::string_view text);

    /// What `measure` finds in one channel over a window.
    struct Measurement {
        double min = 0;
        double max = 0;
        /// Time-weighted.
        double mean = 0;
        /// Milliseconds between rising edges; none with fewer than two.
        std::optional<double> period;
        /// Fraction of the time above the midpoint of min and max; none for a flat signal.
        std::optional<double> duty;
        /// Mean width of the complete high pulses in milliseconds; none without one.
        std::optional<double> highWidth;

        /// In hertz; none without a period.
        std::optional<double> frequency() const;
        bool operator==(const Measurement&) const = default;
    };

    /// The board channels sampling reads, as the running simulator computes them.
    class Board {
    public:
        virtual ~Board() = default;
        /// The digital outputs, none where no block drives the channel.
        virtual std::vector<std::optional<bool>> digitalOutputs() const = 0;
        /// The digital inputs as the program reads them, none where no block reads one.
        virtual std::vector<std::optional<bool>> digitalInputs() const = 0;
        /// An analog input as the program reads it, none when no block reads it.
        virtual std::optional<std::int16_t> analogInput(int channel) const = 0;
    };

    using Sources = std::vector<std::optional<ScopeSource>>;

    /// Inactive, with four channels that record nothing.
    ScopeCapture();
    ScopeCapture(const ScopeCapture&) = delete;
    ScopeCapture& operator=(const ScopeCapture&) = delete;

    const Sources& sources() const { return m_sources; }
    /// Also publishes the sources to `sharedSources` for sampling threads.
    void setSources(Sources sources);
    /// The sources for a thread that samples a simulator of its own.
    Sources sharedSources() const;

    /// Recording happens only while active.
    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    /// The samples kept after a trim; the buffer grows to 1.2 times it before trimming.
    std::size_t capacity() const { return m_capacity; }
    void setCapacity(std::size_t capacity) { m_capacity = capacity; }

    /// Sample times, ascending.
    const std::vector<double>& times() const { return m_times; }
    /// One list per channel, each as long as `times`.
    const std::vector<std::vector<double>>& values() const { return m_values; }

    /// Empties every list, keeping its storage.
    void clear();
    /// Samples `sources` and appends the row, when active and some channel has a source; the
    /// simulator's probe after every tick in which a thread ran.
    void record(const LiveValues& outputs, const Board& board, double time);
    /// One value per source: block outputs come from `outputs`, board channels from `board`.
    static std::vector<double> sample(const LiveValues& outputs, const Board& board,
                                      std::span<const std::optional<ScopeSource>> sources);
    /// Appends one row (NaN for channels beyond `values`); a time earlier than the last one
    /// means the run restarted and clears the capture first.
    void append(double time, std::span<const double> values);

    /// The latest crossing of `level` in the channel, searching from `before` ms ahead of the
    /// newest sample back over `span` ms; none when there is none.
    std::optional<double> triggerTime(int channel, Edge edge, double level, double before,
                                      double span) const;
    /// The number of samples at or before `time`.
    std::size_t sampleIndex(double time) const;
    /// The channel's measurements over `from` ... `to`, including the sample in force at
    /// `from`; none when the window holds no value.
    std::optional<Measurement> measure(int channel, double from, double to) const;

private:
    Sources m_sources;
    mutable std::mutex m_lock;
    Sources m_shared;
    bool m_active = false;
    std::vector<double> m_times;
    std::vector<std::vector<double>> m_values;
    std::size_t m_capacity = 120000;
};

} // namespace tarvik
