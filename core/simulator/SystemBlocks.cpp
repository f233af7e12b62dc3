/*
 * Implements counters, calendar conversion, board commands and macro pass-through as functions
 * that run once per block execution, reading pins and writing outputs through the context they are
 * given. What must survive between runs lives in the block, as state cells or as output 0, and not
 * in this code. The calendar blocks share one day-number conversion and exchange dates as days
 * since 1 January 1980. The two register functions at the end bind the behaviours to block names,
 * and a pin name list there has to follow the order of the matching Pin enum.
 */
#include "simulator/SystemBlocks.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"
#include "simulator/CompiledPins.h"
#include "simulator/SimDisplays.h"
#include "simulator/TarvikDevices.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace tarvik::SystemBlocks {

namespace {

// Wraps modulo 65536 by way of the unsigned type, so counting past the top continues at the
// bottom: 32768 becomes -32768.
std::int16_t low16(std::int64_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

std::int32_t low32(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

namespace counter {

enum Pin { tr, step, rst };

/// The count lives in cell `count`, so it reappears once an input error goes away.
struct Logic {
    // The enumerators index cellKeys, as those of Pin index labels, so the lists must change
    // together.
    enum Cell { previousTrigger, count };
    static constexpr std::array<std::string_view, 3> labels = {"Tr", "St", "Rst"};
    static constexpr std::array<std::string_view, 2> cellKeys = {"prev", "y"};

    template <typename Pins> static void run(Pins& pins) {
        const auto trigger = pins.pin(tr);
        const auto reset = pins.pin(rst);
        const auto stepPin = pins.pin(step);
        // Leaves before the edge cell or the count is touched, so a trigger that rises during an
        // error and stays high still counts once the error is gone.
        if (const std::uint8_t error = firstPinError(trigger, reset, stepPin)) {
            pins.fail(0, error);
            return;
        }
        std::int16_t total = low16(pins.state(count));
        if (pins.risingEdge(trigger && trigger->state.value.isTrue(), previousTrigger)) {
            // An unconnected step adds 0, so edges then leave the count where it is.
            total = low16(total + (stepPin ? stepPin->state.value.intValue() : 0));
        }
        // Tested after the edge, so reset wins within a run and an edge that arrives during reset
        // is used up rather than counted later.
        if (reset && reset->state.value.isTrue()) {
            total = 0;
        }
        pins.setState(count, total);
        pins.setOutput(0, SimValue(total));
    }
};

} // namespace counter

namespace advCounter {

enum Pin { tr, step, rst, preset, presetValue, max, min, limitHigh, limitLow };

/// Counts on from its own output 0; a preset wins over a reset, which wins over a count.
void run(BlockContext& context) {
    if (const std::uint8_t error = context.firstError(
            {tr, rst, preset, limitHigh, limitLow, presetValue, max, min, step})) {
        context.fail(0, error);
        return;
    }
    // Output 0 holds the limited value of the last run, so counting resumes from the limit and not
    // from the overshoot beyond it.
    std::int16_t count = context.outputCount() > 0 ? context.output(0).value.intValue() : 0;
    if (context.risingEdge(context.readBool(tr), "prev")) {
        count = low16(count + context.readInt16(step));
    }
    if (context.readBool(rst)) {
        count = 0;
    }
    if (context.readBool(preset)) {
        count = context.readInt16(presetValue);
    }
    const std::int16_t upper = context.readInt16(max);
    const std::int16_t lower = context.readInt16(min);
    // The flags report reaching a limit even when its enable is off; the enable only decides
    // whether the value is held. With Max 10 and a count of 12, output 1 is true either way, while
    // output 0 shows 10 with EnH and 12 without.
    const bool atUpper = count >= upper;
    const std::int16_t held = atUpper && context.readBool(limitHigh) ? upper : count;
    // Compares against the value already held at the upper limit, so with both enables on and Min
    // above Max, Min wins.
    const bool atLower = lower >= held;
    const std::int16_t shown = atLower && context.readBool(limitLow) ? lower : held;
    context.setOutput(0, SimValue(shown));
    context.setOutput(1, SimValue(atUpper));
    context.setOutput(2, SimValue(atLower));
}

} // namespace advCounter

/// Gregorian dates as days since 1 January 1970 (proleptic, any year).
namespace civil {

// Counts years from March, which puts the leap day last and lets one formula give the month
// offsets. Years are grouped into eras of 400, each 146097 days long. For 1 January 1980 the year
// becomes 1979, era 4, year 379 of the era, day 306 of the year, and the result is 3652.
std::int64_t daysFrom(std::int64_t year, std::int64_t month, std::int64_t day) {
    year -= month <= 2 ? 1 : 0;
    // Division truncates toward zero, so negative years are shifted first to round down and keep
    // yearOfEra within 0 to 399.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

struct Date {
    std::int64_t year;
    std::int64_t month;
    std::int64_t day;
};

// Inverse of daysFrom. Day 0 becomes 719468: era 4, year 369 of the era, day 306 of the year,
// shifted month 10, hence 1 January, and the year is raised by one to 1970 because January and
// February close the March-based year.
Date dateOf(std::int64_t days) {
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days before dividing by 365, so the last day of a leap year does not
    // spill into the next year.
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    const std::int64_t day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    const std::int64_t month = shifted < 10 ? shifted + 3 : shifted - 9;
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

/// 1 January 1980, the day the boards count from.
constexpr std::int64_t epoch1980 = 3652;

} // namespace civil

namespace dateTime {

enum Pin { offset };

// 3652 days of 86400 seconds.
constexpr std::int64_t secondsTo1980 = 315532800;

/// Writes one output found by its label.
void setLabelled(BlockContext& context, std::string_view label, const SimValue& value) {
    // A label that no output carries writes nothing, so a block may have any subset of the outputs
    // in any order.
    const auto& labels = context.block().outputLabels;
    for (std::size_t n = 0; n < labels.size(); ++n) {
        if (labels[n] == label) {
            context.setOutput(static_cast<int>(n), value);
        }
    }
}

/// Local wall-clock time as the boards keep it: seconds since 1980 as an unsigned 32-bit
/// number.
void run(BlockContext& context) {
    const std::int64_t local = context.sim().clock().localSeconds();
    // The offset is added in 64 bits and the sum then wraps to 32 bits. A result of 90061 gives
    // day 1, 01:01:01, and day of week 2, a Wednesday.
    const auto seconds =
        static_cast<std::uint32_t>(local - secondsTo1980 + context.readInt32(offset));
    const std::uint32_t days = seconds / 86400;
    const std::uint32_t ofDay = seconds % 86400;
    setLabelled(context, "D", SimValue(static_cast<std::int32_t>(days)));
    setLabelled(context, "H", SimValue(static_cast<std::int16_t>(ofDay / 3600)));
    setLabelled(context, "M", SimValue(static_cast<std::int16_t>(ofDay / 60 % 60)));
    setLabelled(context, "S", SimValue(static_cast<std::int16_t>(ofDay % 60)));
    // Day 0 was a Tuesday; 0 is Monday.
    setLabelled(context, "DOW", SimValue(static_cast<std::int16_t>((days + 1) % 7)));
    setLabelled(context, "SOD", SimValue(static_cast<std::int32_t>(ofDay)));
}

} // namespace dateTime

namespace decodeDate {

enum Pin { date };

void run(BlockContext& context) {
    // On an error the four outputs keep their last date.
    if (context.firstError({date}) != 0) {
        return;
    }
    const civil::Date d = civil::dateOf(civil::epoch1980 + context.readInt32(date));
    context.setOutput(0, SimValue(static_cast<std::int16_t>(d.day)));
    context.setOutput(1, SimValue(static_cast<std::int16_t>(d.month)));
    context.setOutput(2, SimValue(low16(d.year)));
    // Month and day in one sortable number: 24 December gives 1224.
    context.setOutput(3, SimValue(static_cast<std::int16_t>(d.month * 100 + d.day)));
}

} // namespace decodeDate

namespace encodeDate {

enum Pin { day, month, year };

// 2000 and 2024 are leap years, 1900 is not.
bool isLeap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table directly.
std::int64_t daysInMonth(std::int64_t y, std::int64_t m) {
    constexpr std::int64_t lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : lengths[m - 1];
}

/// Refuses a day past the month's end rather than rolling it over; a refused date leaves the
/// output as it was.
void run(BlockContext& context) {
    if (context.firstError({day, month, year}) != 0) {
        return;
    }
    const auto yearPin = context.pin(year);
    if (!yearPin) {
        return;
    }
    std::int64_t y = 0;
    // A boolean year is accepted too: true stands for year 1, false refuses the date.
    if (yearPin->state.value.type() == PinDataType::boolean) {
        if (!yearPin->state.value.isTrue()) {
            return;
        }
        y = 1;
    } else {
        y = yearPin->state.value.intValue();
        if (y < 1 || y > 9999) {
            return;
        }
    }
    const std::int64_t m = context.readInt16(month);
    const std::int64_t d = context.readInt16(day);
    // The month range is tested first, and short-circuiting keeps daysInMonth from being called
    // with a bad month.
    if (m < 1 || m > 12 || d < 1 || d > daysInMonth(y, m)) {
        return;
    }
    // Dates before 1980 come out negative. 29 February 2024 gives 19782 - 3652 = 16130; the same
    // day in 2023 is refused above.
    const std::int64_t days = civil::daysFrom(y, m, d) - civil::epoch1980;
    context.setOutput(0, SimValue(static_cast<std::int32_t>(days)));
}

} // namespace encodeDate

namespace systemCmd {

/// A root cut toward zero, kept as the low 32 bits of a 64-bit integer.
SimValue rootOf(double square) {
    const double root = std::sqrt(square);
    // NaN is caught first because converting it to an integer is undefined.
    return SimValue(std::isnan(root) ? 0 : low32(static_cast<std::int64_t>(root)));
}

/// Commands the board's firmware carries out; the simulator knows the arithmetic ones and the
/// micro:bit picture.
void run(BlockContext& context) {
    const SimModule& block = context.block();
    // The command needs input 1 for its code and two parameters for its operands; with fewer it
    // does nothing.
    if (block.inputs.size() < 2 || block.params.size() < 2) {
        return;
    }
    const PlcMemory* memory = context.sim().memory().get();
    const std::int16_t code = block.inputs[1].value(memory).value.intValue();
    const std::int32_t p1 = block.params[0].value(memory).value.longValue();
    const std::int32_t p2 = block.params[1].value(memory).value.longValue();
    const auto squared = [](std::int32_t v) {
        // Multiplies in 64 bits, as 46341 squared already exceeds the 32-bit range.
        return static_cast<double>(static_cast<std::int64_t>(v) * v);
    };
    switch (code) {
    case 34: {
        // P2 is the high half and P1 the low half. Both pass through unsigned, otherwise a
        // negative P1 would fill the high half with ones. P1 = 0 and P2 = 1 give the root of 2^32,
        // 65536.
        const std::uint64_t wide =
            (std::uint64_t{static_cast<std::uint32_t>(p2)} << 32) | static_cast<std::uint32_t>(p1);
        context.setOutput(0, rootOf(static_cast<double>(wide)));
        break;
    }
    case 35:
        context.setOutput(0, rootOf(squared(p1) + squared(p2)));
        break;
    case 36: {
        const double difference = squared(p1) - squared(p2);
        // A negative difference counts as 0, so 5 and 3 give 4, while 3 and 5 give 0.
        context.setOutput(0, rootOf(difference < 0 ? 0 : difference));
        break;
    }
    case 800:
        // A picture on the micro:bit matrix: LED i lit when bit i of P2 is set.
        context.sim().displayState.setMicrobitMatrix(TarvikDevices::bitPattern(
            static_cast<std::uint32_t>(p2), static_cast<std::uint8_t>(std::clamp(p1, 0, 255))));
        context.setOutput(0, SimValue(std::int16_t{1}));
        break;
    // Other codes leave the output as it was.
    default:
        break;
    }
}

} // namespace systemCmd

/// A macro still present in the program passes each input, enable included, to the output of
/// the same position unchanged.
void macroPassThrough(BlockContext& context) {
    const SimModule& block = context.block();
    const PlcMemory* memory = context.sim().memory().get();
    // Stops at the shorter list: surplus inputs are dropped and surplus outputs keep their state.
    const std::size_t count = std::min(block.inputs.size(), block.outputs.size());
    for (std::size_t i = 0; i < count; ++i) {
        const PinState state = block.inputs[i].value(memory);
        context.setOutput(static_cast<int>(i), state.value, state.error);
    }
}

} // namespace

void registerCounters(BehaviourRegistry& registry) {
    // Registered through its Logic type, whose labels and cell keys take the place of a pin name
    // list.
    addStateful<counter::Logic>(registry, {"Counter"});
    registry.add({"AdvCounter"}, advCounter::run,
                 {"Tr", "St", "Rst", "Pres", "PV", "Max", "Min", "EnH", "EnL"});
}

void registerCalendarAndSystem(BehaviourRegistry& registry) {
    registry.add({"DateTime"}, dateTime::run, {"Offs"});
    registry.add({"DecodeDate"}, decodeDate::run, {"Date"});
    registry.add({"EncodeDate"}, encodeDate::run, {"Day", "Mon", "Year"});
    registry.add({"SystemCmd"}, systemCmd::run);
    registry.add({"Macro"}, macroPassThrough);
}

} // namespace tarvik::SystemBlocks
