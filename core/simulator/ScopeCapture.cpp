/*
 * Records rows of channel values over time and analyses them. While capture is active, record has
 * sample turn the chosen sources into one row, which append adds to m_times and to every column of
 * m_values; triggerTime and measure then search those columns. The columns must stay as long as
 * m_times, and the times must never decrease, because sampleIndex does a binary search. The lock
 * covers only m_shared, so all other state relies on its callers not running at the same time.
 */
#include "simulator/ScopeCapture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tarvik {

namespace {

// Marks a channel with nothing to show. It compares false with everything, so the analysis tests
// for it with isnan before using a value.
constexpr double noValue = std::numeric_limits<double>::quiet_NaN();

double number(const SimValue& value) {
    switch (value.type()) {
    case PinDataType::boolean:
        return value.isTrue() ? 1.0 : 0.0;
    case PinDataType::integer:
        return value.intValue();
    case PinDataType::longInt:
        return value.longValue();
    default:
        return value.floatValue();
    }
}

// An index outside the list and a channel without a state both give the no-value mark, which keeps
// them apart from a real 0.
double channelValue(const std::vector<std::optional<bool>>& channels, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= channels.size() ||
        !channels[static_cast<std::size_t>(index)]) {
        return noValue;
    }
    return *channels[static_cast<std::size_t>(index)] ? 1.0 : 0.0;
}

} // namespace

std::string_view ScopeCapture::edgeText(Edge edge) {
    return edge == Edge::rising ? "rising" : "falling";
}

// Compares with what edgeText writes, so the two stay in step; the match is exact, including case.
std::optional<ScopeCapture::Edge> ScopeCapture::edgeFromText(std::string_view text) {
    for (const Edge edge : allEdges) {
        if (edgeText(edge) == text) {
            return edge;
        }
    }
    return std::nullopt;
}

// There is no frequency without a period. The factor 1000 makes it a rate per second for times in
// milliseconds: a period of 20 gives 50.
std::optional<double> ScopeCapture::Measurement::frequency() const {
    if (!period) {
        return std::nullopt;
    }
    return 1000 / *period;
}

ScopeCapture::ScopeCapture()
    : m_sources(channelCount), m_shared(channelCount), m_values(channelCount) {}

// Keeps two copies: record reads m_sources without locking, and other threads get m_shared through
// sharedSources. Call this only where record cannot be running at the same time.
void ScopeCapture::setSources(Sources sources) {
    m_sources = std::move(sources);
    const std::lock_guard<std::mutex> guard(m_lock);
    m_shared = m_sources;
}

ScopeCapture::Sources ScopeCapture::sharedSources() const {
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_shared;
}

void ScopeCapture::clear() {
    m_times.clear();
    for (std::vector<double>& channel : m_values) {
        channel.clear();
    }
}

void ScopeCapture::record(const LiveValues& outputs, const Board& board, double time) {
    const bool anySource = std::any_of(m_sources.begin(), m_sources.end(),
                                       [](const auto& source) { return source.has_value(); });
    if (!m_active || !anySource) {
        return;
    }
    append(time, sample(outputs, board, m_sources));
}

// Adds exactly one entry per source, a no-value mark if need be, so that position i in the row
// belongs to channel i.
std::vector<double> ScopeCapture::sample(const LiveValues& outputs, const Board& board,
                                         std::span<const std::optional<ScopeSource>> sources) {
    // The board lists cost a walk over every block: read each at most once per row.
    std::optional<std::vector<std::optional<bool>>> digitalOutputs;
    std::optional<std::vector<std::optional<bool>>> digitalInputs;
    std::vector<double> row;
    row.reserve(sources.size());
    for (const std::optional<ScopeSource>& source : sources) {
        if (!source) {
            row.push_back(noValue);
            continue;
        }
        switch (source->kind) {
        case ScopeSource::Kind::output: {
            const std::optional<PinState> state =
                outputs.outputValue(source->moduleID, source->index);
            row.push_back(state ? number(state->value) : noValue);
            break;
        }
        case ScopeSource::Kind::digitalOut:
            if (!digitalOutputs) {
                digitalOutputs = board.digitalOutputs();
            }
            row.push_back(channelValue(*digitalOutputs, source->index));
            break;
        case ScopeSource::Kind::digitalIn:
            if (!digitalInputs) {
                digitalInputs = board.digitalInputs();
            }
            row.push_back(channelValue(*digitalInputs, source->index));
            break;
        case ScopeSource::Kind::analogIn: {
            const std::optional<std::int16_t> value = board.analogInput(source->index);
            row.push_back(value ? static_cast<double>(*value) : noValue);
            break;
        }
        }
    }
    return row;
}

void ScopeCapture::append(double time, std::span<const double> values) {
    // A time earlier than the last one means the clock started again, so the old rows are dropped
    // to keep the times sorted. An equal time is accepted.
    if (!m_times.empty() && m_times.back() > time) {
        clear();
    }
    m_times.push_back(time);
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        // A short row is filled up with no-value marks, so every column grows by one together with
        // m_times.
        m_values[i].push_back(i < values.size() ? values[i] : noValue);
    }
    // Trimming a fifth of the capacity at once keeps appends amortised constant.
    const std::size_t count = m_times.size();
    // With a capacity of 1000, nothing is trimmed up to 1200 rows; row 1201 drops the oldest 201.
    // Times and columns must lose the same number of rows.
    if (count > m_capacity + m_capacity / 5) {
        const auto drop = static_cast<std::ptrdiff_t>(count - m_capacity);
        m_times.erase(m_times.begin(), m_times.begin() + drop);
        for (std::vector<double>& channel : m_values) {
            channel.erase(channel.begin(), channel.begin() + drop);
        }
    }
}

// Returns how many samples lie at or before the time, so the sample in force is one below the
// result. For times 0, 10, 20, time 10 gives 2 and time -1 gives 0.
std::size_t ScopeCapture::sampleIndex(double time) const {
    return static_cast<std::size_t>(std::upper_bound(m_times.begin(), m_times.end(), time) -
                                    m_times.begin());
}

// Searches backwards from `before` ahead of the newest sample, over at most `span`, and returns
// the latest crossing. With the newest time 100, before 20 and span 50 it looks from 80 down to
// 30.
std::optional<double> ScopeCapture::triggerTime(int channel, Edge edge, double level, double before,
                                                double span) const {
    if (channel < 0 || static_cast<std::size_t>(channel) >= m_values.size() || m_times.empty()) {
        return std::nullopt;
    }
    const std::vector<double>& values = m_values[static_cast<std::size_t>(channel)];
    const double end = m_times.back() - before;
    const double limit = end - span;
    const std::size_t first = sampleIndex(end);
    if (first == 0) {
        return std::nullopt;
    }
    // Stops at 1 because each step needs the sample before it, and an unsigned k must not pass
    // below 0.
    for (std::size_t k = first - 1; k >= 1 && m_times[k] >= limit; --k) {
        const double previous = values[k - 1];
        const double current = values[k];
        if (std::isnan(previous) || std::isnan(current)) {
            continue;
        }
        // Exactly one side includes the level, so a signal that reaches it and rests there
        // triggers once: 0, 5, 5 with level 5 rises only at the first 5.
        const bool crossed = edge == Edge::rising ? previous < level && level <= current
                                                  : previous >= level && level > current;
        if (crossed) {
            return m_times[k];
        }
    }
    return std::nullopt;
}

// Treats each sample as held until the next one and works in two passes: the first finds the range
// and so the threshold, the second adds up times and edges. For values 0, 1, 0, 1 at times 0, 10,
// 20, 30 and the window 0 to 40, the mean and duty are 0.5, the period 20 and the high width 10.
std::optional<ScopeCapture::Measurement> ScopeCapture::measure(int channel, double from,
                                                               double to) const {
    if (channel < 0 || static_cast<std::size_t>(channel) >= m_values.size() || !(to > from) ||
        m_times.empty()) {
        return std::nullopt;
    }
    const std::vector<double>& values = m_values[static_cast<std::size_t>(channel)];
    const std::size_t lo = sampleIndex(from);
    const std::size_t end = sampleIndex(to);
    // The sample in force at `from` started before it.
    const std::size_t start = std::max<std::size_t>(lo, 1) - 1;
    // True only when the window ends before the first sample.
    if (end <= start) {
        return std::nullopt;
    }

    std::optional<double> min;
    std::optional<double> max;
    for (std::size_t k = start; k < end; ++k) {
        if (!std::isnan(values[k])) {
            min = std::min(min.value_or(values[k]), values[k]);
            max = std::max(max.value_or(values[k]), values[k]);
        }
    }
    if (!min) {
        return std::nullopt;
    }
    const bool varies = *max > *min;
    // Halfway between the extremes, so edges are found at any signal scale: a signal between 0 and
    // 10 switches at 5.
    const double threshold = (*max + *min) / 2;

    double total = 0;
    double weighted = 0;
    double high = 0;
    std::size_t risings = 0;
    double firstRising = 0;
    double lastRising = 0;
    bool pulseOpen = false;
    double pulseStart = 0;
    std::size_t pulses = 0;
    double pulseWidths = 0;
    // Edges count only from the first sample later than `from`; the step into the sample already
    // in force happened before the window. The minimum of 1 keeps k - 1 valid.
    const std::size_t firstEdge = std::max<std::size_t>(lo, 1);
    for (std::size_t k = start; k < end; ++k) {
        const double v = values[k];
        if (std::isnan(v)) {
            continue;
        }
        const double held = k + 1 < m_times.size() ? m_times[k + 1] : to;
        // Clips the holding time to the window: a sample held from 0 to 10 counts 5 when `from` is
        // 5. A sample exactly at `to` gets no time, though it still counted for the minimum and
        // maximum.
        const double dt = std::min(held, to) - std::max(m_times[k], from);
        if (!(dt > 0)) {
            continue;
        }
        total += dt;
        weighted += v * dt;
        if (!varies) {
            continue;
        }
        if (v > threshold) {
            high += dt;
        }
        // A step out of a gap is no edge, since the level before it is unknown.
        if (k < firstEdge || std::isnan(values[k - 1])) {
            continue;
        }
        const double previous = values[k - 1];
        if (v > threshold && previous <= threshold) {
            if (risings == 0) {
                firstRising = m_times[k];
            }
            lastRising = m_times[k];
            ++risings;
            pulseOpen = true;
            pulseStart = m_times[k];
        } else if (v <= threshold && previous > threshold && pulseOpen) {
            pulseWidths += m_times[k] - pulseStart;
            ++pulses;
            pulseOpen = false;
        }
    }

    Measurement result;
    result.min = *min;
    result.max = *max;
    result.mean = total > 0 ? weighted / total : *min;
    if (risings >= 2) {
        // Averages over the whole run of rises: 10, 30 and 50 make two periods of 20.
        result.period = (lastRising - firstRising) / static_cast<double>(risings - 1);
    }
    // A constant signal has no threshold to be above, so its duty stays unset.
    if (total > 0 && varies) {
        result.duty = high / total;
    }
    if (pulses > 0) {
        result.highWidth = pulseWidths / static_cast<double>(pulses);
    }
    return result;
}

} // namespace tarvik
