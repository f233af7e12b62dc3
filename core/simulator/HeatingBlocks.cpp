#include "simulator/HeatingBlocks.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvik::HeatingBlocks {

namespace {

std::int16_t low16(std::int64_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

namespace calibTransf {

enum Pin { x };

/// The parameters are the table: the first half its X points (falling), the rest its Y points.
class Table {
public:
    explicit Table(const BlockContext& context)
        : m_params(context.block().params), m_memory(context.sim().memory().get()) {}

    std::size_t size() const { return m_params.size(); }
    bool hasError() const {
        for (const SimInput& param : m_params) {
            if (param.value(m_memory).error != 0) {
                return true;
            }
        }
        return false;
    }
    std::int64_t at(std::size_t i) const { return m_params[i].value(m_memory).value.intValue(); }

private:
    const std::vector<SimInput>& m_params;
    const PlcMemory* m_memory;
};

std::int64_t lookup(const Table& table, std::int64_t value) {
    const std::size_t half = table.size() / 2;
    const auto xAt = [&](std::size_t k) { return table.at(k); };
    const auto yAt = [&](std::size_t k) { return table.at(half + k); };
    if (value > xAt(0)) {
        return yAt(0);
    }
    for (std::size_t k = 0; k + 1 < half; ++k) {
        const std::int64_t upper = xAt(k);
        const std::int64_t lower = xAt(k + 1);
        if (lower < value) {
            // Stepping stopped here, so lower < value <= upper: the divisor is positive.
            return yAt(k + 1) + (yAt(k) - yAt(k + 1)) * (value - lower) / (upper - lower);
        }
    }
    return yAt(table.size() - half - 1);
}

void run(BlockContext& context) {
    const Table table(context);
    if (table.hasError() || context.firstError({x}) != 0 || table.size() < 2) {
        return;
    }
    context.setOutput(0, SimValue(low16(lookup(table, context.readInt16(x)))));
}

} // namespace calibTransf

namespace equitherm {

enum Pin { outdoor, ax, ay, bx, by };

/// A straight heating curve through A and B, flat outside them.
void run(BlockContext& context) {
    if (const std::uint8_t error = context.firstError({outdoor, ax, ay, bx, by})) {
        context.fail(0, error);
        return;
    }
    const std::int64_t t = context.readInt16(outdoor);
    const std::int64_t aX = context.readInt16(ax);
    const std::int64_t aY = context.readInt16(ay);
    const std::int64_t bX = context.readInt16(bx);
    const std::int64_t bY = context.readInt16(by);
    const bool aFirst = aX <= bX;
    const std::int64_t x1 = aFirst ? aX : bX;
    const std::int64_t y1 = aFirst ? aY : bY;
    const std::int64_t x2 = aFirst ? bX : aX;
    const std::int64_t y2 = aFirst ? bY : aY;
    std::int64_t result = 0;
    if (t <= x1) {
        result = y1;
    } else if (aX == bX) {
        result = aY;
    } else if (t >= x2) {
        result = y2;
    } else {
        result = y1 + (t - x1) * (y2 - y1) / (x2 - x1);
    }
    context.setOutput(0, SimValue(low16(result)));
}

} // namespace equitherm

namespace valve {

enum Pin { open, close, step, max, min };

/// The position lives in output 0; open and close may both act in one run.
void run(BlockContext& context) {
    if (context.firstError({open, close, step, max, min}) != 0) {
        return;
    }
    std::int16_t position = context.outputCount() > 0 ? context.output(0).value.intValue() : 0;
    const std::int16_t st = context.readInt16(step);
    if (context.readMarkedBool(open)) {
        position = low16(position + st);
    }
    if (context.readMarkedBool(close)) {
        position = low16(position - st);
    }
    // The lower limit is applied last, so it wins when the limits cross.
    if (const std::int16_t upper = context.readInt16(max); position > upper) {
        position = upper;
    }
    if (const std::int16_t lower = context.readInt16(min); position < lower) {
        position = lower;
    }
    context.setOutput(0, SimValue(position));
}

} // namespace valve

namespace waterRegulator {

enum Pin { measured, required, deadBand, halfHysteresis, cooling };

constexpr std::int64_t coolingBit = 4;

/// Raise, hold or lower with a dead band around ReqT and a hysteresis strip on each side; the
/// state remembers the last outputs and the mode they were decided in.
void run(BlockContext& context) {
    const std::int64_t prev = context.state("st");
    if (const std::uint8_t error =
            context.firstError({measured, required, deadBand, halfHysteresis, cooling})) {
        context.setOutput(0, SimValue((prev & 1) != 0), error);
        context.setOutput(1, SimValue((prev & 2) != 0), error);
        return;
    }
    const bool cool = context.readMarkedBool(cooling);
    const std::int64_t t = context.readInt16(measured);
    const std::int64_t req = context.readInt16(required);
    const std::int64_t band = context.readInt16(deadBand);
    const std::int64_t hyst = context.readInt16(halfHysteresis);
    const std::int64_t modeBit = cool ? coolingBit : 0;
    const std::int64_t raise = cool ? 2 : 1;
    // Holding means holding a decision of the same mode; a mode change starts from off.
    const std::int64_t keep = (prev & coolingBit) == modeBit ? prev : 0;
    std::int64_t decision = keep & 3;
    if (t < req - band - hyst) {
        decision = raise;
    } else if (t > req + band + hyst) {
        decision = raise ^ 3;
    } else if (req - band + hyst < t && t < req + band - hyst) {
        decision = 0;
    }
    context.setState("st", (decision & 3) | modeBit);
    context.setOutput(0, SimValue((decision & 1) != 0));
    context.setOutput(1, SimValue((decision & 2) != 0));
}

} // namespace waterRegulator

} // namespace

void registerBehaviours(BehaviourRegistry& registry) {
    registry.add({"CalibTransf"}, calibTransf::run, {"X"});
    registry.add({"Equitherm"}, equitherm::run, {"OT", "AX", "AY", "BX", "BY"});
    registry.add({"Valve"}, valve::run, {"Op", "Cl", "St", "Max", "Min"});
    registry.add({"WaterRegulator"}, waterRegulator::run,
                 {"T", "ReqT", "InsensBand", "HalfHyst", "Cooling"});
}

} // namespace tarvik::HeatingBlocks
