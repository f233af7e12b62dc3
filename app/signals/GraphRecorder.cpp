/*
 * Keeps the chart number of each signal key and turns live output values into a bounded series of
 * timed samples. The chart numbers decide what is sampled: record() asks for the keys numbered 1
 * or more, splits each into block ID and output index, and looks both up in the source. Time zero
 * is set by the first recording step that has a charted key. Presets are read and written as XML
 * by block ID and output label, and applying one drops the samples and time zero.
 */
#include "signals/GraphRecorder.h"

#include "comm/LiveValues.h"
#include "signals/GraphSignal.h"

#include <algorithm>
#include <limits>
#include <set>
#include <string_view>

namespace tarvik {

namespace {

/// The numbers between the full stops of a key; parts that are empty or no number are dropped.
std::vector<std::int64_t> keyNumbers(const std::string& key) {
    std::vector<std::int64_t> numbers;
    std::size_t from = 0;
    // For "12.0" the parts are [0,2) and [3,4), giving 12 and 0; from then becomes 5, past the
    // size of 4, and the loop ends. With no further full stop, the size serves as the end of the
    // last part.
    while (from <= key.size()) {
        const std::size_t dot = std::min(key.find('.', from), key.size());
        if (dot > from) {
            if (const auto number = parseDecimal(std::string_view(key).substr(from, dot - from))) {
                numbers.push_back(*number);
            }
        }
        from = dot + 1;
    }
    return numbers;
}

} // namespace

GraphRecorder::GraphRecorder(QObject* parent) : QObject(parent) {}

void GraphRecorder::setGraphNumber(const std::map<std::string, int>& value) {
    if (m_graphNumber != value) {
        m_graphNumber = value;
        emit graphNumberChanged();
    }
}

void GraphRecorder::setGraphNumber(const std::string& key, int number) {
    const auto found = m_graphNumber.find(key);
    // A missing key and a stored 0 are told apart here, though graphNumber() gives 0 for both: the
    // first 0 written for a key still adds an entry and signals.
    if (found != m_graphNumber.end() && found->second == number) {
        return;
    }
    m_graphNumber[key] = number;
    emit graphNumberChanged();
}

int GraphRecorder::graphNumber(const std::string& key) const {
    const auto found = m_graphNumber.find(key);
    return found != m_graphNumber.end() ? found->second : 0;
}

void GraphRecorder::setSamples(std::deque<Sample> value) {
    m_samples = std::move(value);
    emit samplesChanged();
}

void GraphRecorder::setStart(const std::optional<Clock::time_point>& value) {
    if (m_start != value) {
        m_start = value;
        emit startChanged();
    }
}

// Lowering the limit removes nothing by itself; record() trims when it next keeps a sample.
void GraphRecorder::setMaxSamples(std::size_t value) {
    if (m_maxSamples != value) {
        m_maxSamples = value;
        emit maxSamplesChanged();
    }
}

std::vector<int> GraphRecorder::activeGraphs() const {
    // The set drops duplicates and sorts: numbers 2, 1, 2 and 0 give charts 1 and 2.
    std::set<int> numbers;
    for (const auto& [key, number] : m_graphNumber) {
        if (number >= 1) {
            numbers.insert(number);
        }
    }
    return {numbers.begin(), numbers.end()};
}

std::vector<std::string> GraphRecorder::activeKeys() const {
    // The map orders its keys by plain character order already.
    std::vector<std::string> keys;
    for (const auto& [key, number] : m_graphNumber) {
        if (number >= 1) {
            keys.push_back(key);
        }
    }
    return keys;
}

void GraphRecorder::record(const LiveValues& source, Clock::time_point now) {
    const std::vector<std::string> keys = activeKeys();
    if (keys.empty()) {
        return;
    }
    if (!m_start) {
        setStart(now);
    }
    Sample sample;
    for (const std::string& key : keys) {
        const std::vector<std::int64_t> numbers = keyNumbers(key);
        // The range check makes the cast to int below lossless. A key such as "12.x" yields one
        // number and is skipped without stopping the others.
        if (numbers.size() != 2 || numbers[1] < 0 || numbers[1] > std::numeric_limits<int>::max()) {
            continue;
        }
        if (const auto state = source.outputValue(numbers[0], static_cast<int>(numbers[1]))) {
            sample.values[key] = state->value.number();
        }
    }
    sample.t = std::chrono::duration<double>(now - *m_start).count();
    // The gap counts from the last kept sample: after one at 2.0 s, equal values at 2.3 s are
    // dropped and at 2.5 s kept. A changed value, or a key that appears or vanishes, is kept at
    // once.
    if (!m_samples.empty() && m_samples.back().values == sample.values &&
        sample.t - m_samples.back().t < 0.5) {
        return;
    }
    m_samples.push_back(std::move(sample));
    // A loop, because a lowered limit can leave more than one sample to drop.
    while (m_samples.size() > m_maxSamples) {
        m_samples.pop_front();
    }
    emit samplesChanged();
}

void GraphRecorder::applyPreset(const XmlNode& preset, const std::vector<GraphSignal>& signalList) {
    std::map<std::string, int> numbers;
    for (const XmlNodePtr& child : preset.children) {
        if (child->name != "SIGNAL") {
            continue;
        }
        const std::optional<std::int64_t> id = child->intAttribute("Id");
        const std::optional<std::int64_t> number = child->intAttribute("GN");
        const std::optional<std::string> pin = child->attribute("Pin");
        // A chart number beyond int would wrap into another chart: such an entry is unreadable.
        if (!id || !number || !pin || *number < std::numeric_limits<int>::min() ||
            *number > std::numeric_limits<int>::max()) {
            continue;
        }
        const auto match =
            std::find_if(signalList.begin(), signalList.end(), [&](const GraphSignal& signal) {
                return signal.moduleID == *id && signal.pinLabel == *pin;
            });
        if (match != signalList.end()) {
            // Two entries for the same signal share a key, so the later one wins.
            numbers[match->key()] = static_cast<int>(*number);
        }
    }
    // The whole map is replaced, so signals the preset does not mention lose their number.
    // Clearing the start as well makes the next recording count from 0 again.
    setGraphNumber(numbers);
    setSamples({});
    setStart(std::nullopt);
}

XmlNodePtr GraphRecorder::presetNode(const std::string& name,
                                     const std::vector<GraphSignal>& signalList) const {
    XmlNodePtr preset = XmlNode::make("PRESET", {{"NAME", name}});
    // Walks the list rather than the number map, so numbers whose key belongs to no listed signal
    // are not saved.
    for (const GraphSignal& signal : signalList) {
        const int number = graphNumber(signal.key());
        if (number >= 1) {
            preset->append(XmlNode::make("SIGNAL", {{"Id", std::to_string(signal.moduleID)},
                                                    {"Pin", signal.pinLabel},
                                                    {"GN", std::to_string(number)}}));
        }
    }
    return preset;
}

} // namespace tarvik
