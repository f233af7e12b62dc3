/*
 * Turns the charted keys into timed samples of the source's outputs. Each call to record picks the
 * keys to chart, splits them with keyNumbers, looks their values up and then decides whether the
 * sample is kept.
 */
#include "shell/GraphRecorder.h"

#include "comm/LiveValues.h"
#include "project/XmlNode.h"

#include <limits>
#include <vector>

namespace tarvik {

namespace {

/// The numbers between the full stops of a key; parts that are empty or no number are dropped.
std::vector<std::int64_t> keyNumbers(const std::string& key) {
    std::vector<std::int64_t> numbers;
    std::size_t from = 0;
    while (from <= key.size()) {
        const std::size_t dot = std::min(key.find('.', from), key.size());
        if (dot > from) {
            if (const auto number = parseDecimal(std::string_view(key).substr(from, dot - from))) {
                numbers.push_back(*number);
            }
        }
        // For "12.0" the first stop is at 2 and gives 12; the second search finds none, so dot
        // becomes the size 4, gives 0, and from = 5 ends the loop.
        from = dot + 1;
    }
    return numbers;
}

} // namespace

void GraphRecorder::record(const LiveValues& source, Clock::time_point now) {
    std::vector<const std::string*> keys;
    for (const auto& [key, number] : graphNumber) {
        if (number >= 1) {
            keys.push_back(&key);
        }
    }
    if (keys.empty()) {
        return;
    }
    if (!start) {
        start = now;
    }
    Sample sample;
    for (const std::string* key : keys) {
        const std::vector<std::int64_t> numbers = keyNumbers(*key);
        if (numbers.size() != 2 || numbers[1] < 0 || numbers[1] > std::numeric_limits<int>::max()) {
            continue;
        }
        if (const auto state = source.outputValue(numbers[0], static_cast<int>(numbers[1]))) {
            sample.values[*key] = state->value.number();
        }
    }
    sample.t = std::chrono::duration<double>(now - *start).count();
    // After a kept sample at 2.0 s, an equal one at 2.3 s is dropped and one at 2.5 s is kept; a
    // changed value is kept at once.
    if (!samples.empty() && samples.back().values == sample.values &&
        sample.t - samples.back().t < 0.5) {
        return;
    }
    samples.push_back(std::move(sample));
    // A loop, because maxSamples is public and may have been lowered since the last call.
    while (samples.size() > maxSamples) {
        samples.pop_front();
    }
}

} // namespace tarvik
