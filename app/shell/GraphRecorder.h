#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>

namespace tarvik {

class LiveValues;

/// The signal recorder of a project window's graph: which block outputs are charted and the
/// samples taken of them while the simulation runs or a board is watched. A signal key is the
/// block's identifier, a full stop and the output's index ("12.0").
class GraphRecorder {
public:
    using Clock = std::chrono::steady_clock;

    struct Sample {
        /// Seconds since start.
        double t = 0;
        std::map<std::string, double> values;

        bool operator==(const Sample&) const = default;
    };

    explicit GraphRecorder(std::size_t maxSamples = 20000) : maxSamples(maxSamples) {}

    /// Signal key -> chart number; 1 or more charts the signal, 0 or less does not.
    std::map<std::string, int> graphNumber;
    /// Oldest first, never more than maxSamples.
    std::deque<Sample> samples;
    /// When the first sample was taken.
    std::optional<Clock::time_point> start;
    std::size_t maxSamples;

    /// Takes one sample of the charted signals from the source. A steady signal costs at most
    /// two samples a second: a sample equal to the last one is kept only 0.5 s after it.
    /// Keys that name no two numbers, and outputs the source has no value for, are left out.
    void record(const LiveValues& source, Clock::time_point now = Clock::now());
};

} // namespace tarvik
