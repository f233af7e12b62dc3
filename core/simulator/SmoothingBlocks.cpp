#include "simulator/SmoothingBlocks.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvik::SmoothingBlocks {

namespace {

std::int16_t low16(std::int64_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

/// The ramp and the filter keep their value in output 0.
std::int16_t previousOutput(const BlockContext& context) {
    return context.outputCount() > 0 ? context.output(0).value.intValue() : 0;
}

namespace ramp {

enum Pin { x, stepUp, stepDown };

void run(BlockContext& context) {
    const std::int16_t prev = previousOutput(context);
    if (const std::uint8_t error = context.firstError({x, stepUp, stepDown})) {
        context.setOutput(0, SimValue(prev), error);
        return;
    }
    const std::int16_t target = context.readInt16(x);
    std::int16_t next = prev;
    if (prev < target && context.pin(stepUp)) {
        next = std::min(target, low16(prev + context.readInt16(stepUp)));
    } else if (prev > target && context.pin(stepDown)) {
        next = std::max(target, low16(prev - context.readInt16(stepDown)));
    }
    context.setOutput(0, SimValue(next));
}

} // namespace ramp

namespace filter {

enum Pin { x, timeConstant };

/// Moves by 1/T of the difference per run; the remainder carried in "rem" makes the output
/// reach its input exactly.
void run(BlockContext& context) {
    if (const std::uint8_t error = context.firstError({x, timeConstant})) {
        context.fail(0, error);
        return;
    }
    const std::int64_t t = context.readInt16(timeConstant);
    if (t == 0) {
        context.fail(0, 3);
        return;
    }
    const std::int16_t prev = previousOutput(context);
    const std::int64_t gap = context.state("rem") + context.readInt16(x) - prev;
    const std::int64_t quotient = gap / t;
    context.setState("rem", gap - quotient * t);
    context.setOutput(0, SimValue(low16(prev + quotient)));
}

} // namespace filter

namespace mean {

enum Pin { trigger, x };

constexpr std::int16_t empty = -32768;
constexpr std::int64_t defaultLength = 12;
/// The most slots a program image can give the block; a longer window would only stall the
/// simulator.
constexpr std::int64_t maxLength = 0x3FFF;

/// The window length from "BUFFER_LENGTH": 12 when absent or unreadable, at least 1.
std::int64_t windowLength(const SimModule& block) {
    const auto text = block.node ? block.node->attribute("BUFFER_LENGTH") : std::nullopt;
    const std::int64_t length = text ? parseDecimal(*text).value_or(defaultLength) : defaultLength;
    return std::clamp<std::int64_t>(length, 1, maxLength);
}

/// Slot k: the samples written so far, absent ones empty.
std::int16_t slot(const BlockContext& context, std::int64_t k) {
    const std::vector<std::int16_t>& slots = context.block().state.samples();
    return k < static_cast<std::int64_t>(slots.size()) ? slots[static_cast<std::size_t>(k)]
                                                        : empty;
}

/// Shifts the first `length` slots by one and puts X in front; slots beyond the window keep
/// their samples for a longer window later.
void sample(BlockContext& context, std::int64_t length) {
    std::vector<std::int16_t>& slots = context.block().state.samples();
    const auto window = static_cast<std::size_t>(length);
    if (slots.size() < window) {
        slots.resize(window, empty);
    }
    std::copy_backward(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(window) - 1,
                       slots.begin() + static_cast<std::ptrdiff_t>(window));
    slots[0] = context.readInt16(x);
}

/// Samples X while Tr is true (a level, not an edge) and shows the slots and their average.
void run(BlockContext& context) {
    const std::int64_t length = windowLength(context.block());
    std::uint8_t error = context.firstError({trigger});
    if (error == 0 && context.readBool(trigger)) {
        error = context.firstError({x});
        if (error == 0) {
            sample(context, length);
        }
    }
    std::int64_t sum = 0;
    std::int64_t count = 0;
    for (std::int64_t k = 0; k < length; ++k) {
        if (const std::int16_t value = slot(context, k); value != empty) {
            sum += value;
            ++count;
        }
    }
    const std::int16_t average = count > 0 ? low16(sum / count) : context.readInt16(x);
    const int outputs = context.outputCount();
    if (outputs == 0) {
        return;
    }
    const int shown = static_cast<int>(std::min<std::int64_t>(outputs - 1, length));
    for (int k = 0; k < shown; ++k) {
        context.setOutput(k, SimValue(slot(context, k)));
    }
    context.setOutput(outputs - 1, SimValue(average), error);
}

} // namespace mean

} // namespace

void registerBehaviours(BehaviourRegistry& registry) {
    registry.add({"Ramp"}, ramp::run, {"X", "SU", "SD"});
    registry.add({"Filter"}, filter::run, {"X", "T"});
    registry.add({"Mean"}, mean::run, {"Tr", "X"});
}

} // namespace tarvik::SmoothingBlocks
