/*
 * Simulates blocks that measure time by counting their own runs, so a delay of 3 means three
 * executions rather than a clock interval. A run reads the inputs, stops early on an input error,
 * advances a counter kept between runs and derives the outputs from it. The timer has its mode and
 * output inversion packed into settings bits taken from the project element, while the other
 * blocks work directly on a BlockContext. Registration ties the type names to the run functions
 * and their input labels, whose order must match the Pin enumerators.
 */
#include "simulator/TimerBlocks.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"
#include "simulator/CompiledPins.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace tarvik::TimerBlocks {

namespace {

// Keeps the low 16 bits by going through the unsigned type, so a count past the range wraps: 32768
// becomes -32768.
std::int16_t low16(std::int64_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

namespace timer {

enum Pin { in, rst, dly };

/// The settings bits: whether the count goes on after In drops, whether output 1 is on while
/// counting (pulse modes) or after the delay (on-delay modes), and whether output 1 is shown
/// negated.
constexpr std::uint32_t keepsRunning = 1;
constexpr std::uint32_t pulse = 2;
constexpr std::uint32_t outputInverted = 4;

// A missing or unreadable MODE counts as 0, a plain on-delay that clears when In drops. Mode 1 and
// any unlisted number give the on-delay that keeps running.
std::uint32_t modeOf(const SimModule& block) {
    const auto text = block.node ? block.node->attribute("MODE") : std::nullopt;
    const std::int64_t mode = text ? parseDecimal(*text).value_or(0) : 0;
    switch (mode) {
    case 0:
        return 0;
    case 2:
        return keepsRunning | pulse;
    case 3:
        return pulse;
    default:
        return keepsRunning;
    }
}

/// The second output pin of the block's element shows output 1 negated when marked.
bool isOutputInverted(const SimModule& block) {
    const XmlNodePtr pins = block.node ? block.node->child("OUT_PINS") : nullptr;
    return pins && pins->children.size() >= 2 && pins->children[1]->attribute("INVERTED") == "True";
}

std::uint32_t settingsOf(const SimModule& block) {
    return modeOf(block) | (isOutputInverted(block) ? outputInverted : 0);
}

/// The on-delay and pulse timer; cell `previousIn` holds In's last truth, `count` the cycles.
struct Logic {
    // The enumerators index cellKeys, so both must keep the same order.
    enum Cell { previousIn, count };
    static constexpr std::array<std::string_view, 3> labels = {"In", "Rst", "Dly"};
    static constexpr std::array<std::string_view, 2> cellKeys = {"prev", "cnt"};

    template <typename Pins> static void run(Pins& pins) {
        const auto inPin = pins.pin(in);
        const auto resetPin = pins.pin(rst);
        const auto delayPin = pins.pin(dly);
        if (firstPinError(inPin, resetPin, delayPin) != 0) {
            return;
        }
        const std::uint32_t settings = pins.settings();
        const bool input = inPin && inPin->markedTruth();
        // Taken before the reset test, so an edge that arrives during a reset is used up and does
        // not start the timer once the reset ends.
        const bool edge = pins.risingEdge(input, previousIn);
        std::int64_t cycles = pins.state(count);
        bool out = false;
        if ((resetPin && resetPin->state.value.isTrue()) ||
            (!input && (settings & keepsRunning) == 0)) {
            cycles = 0;
        } else {
            if (edge) {
                cycles = 0; // a new edge restarts the timer
            }
            // A count of 0 means idle and 1 or more means running, so only an edge gets the timer
            // out of idle.
            if (edge || cycles >= 1) {
                // With Dly 3 the count goes 1, 2, 3 over the first three runs. Pulse modes have
                // output 1 on during those runs and return to 0 in the fourth; on-delay modes
                // switch it on in the fourth and hold the count at 3.
                if (delayPin && cycles < delayPin->state.value.intValue()) {
                    ++cycles;
                    out = (settings & pulse) != 0;
                } else if ((settings & pulse) != 0) {
                    cycles = 0;
                } else {
                    out = true;
                    // With a delay of 0 the count would stay idle and output 1 would drop after
                    // the run with the edge; setting it to 1 keeps the timer in its elapsed state.
                    if (cycles == 0) {
                        cycles = 1;
                    }
                }
            }
        }
        pins.setState(count, cycles);
        pins.setOutput(0, SimValue(low16(cycles)));
        if (pins.outputCount() > 1) {
            pins.setOutput(1, SimValue(out != ((settings & outputInverted) != 0)));
        }
    }
};

} // namespace timer

namespace pulseGen {

enum Pin { act, tOn, tOff };

void run(BlockContext& context) {
    if (context.firstError({act, tOn, tOff}) != 0) {
        return;
    }
    const std::int16_t phase = low16(context.state("cnt"));
    const bool active = context.readBool(act);
    // The sum is formed as int, so two long 16-bit times cannot overflow the period.
    const int on = context.readInt16(tOn);
    const int period = on + context.readInt16(tOff);
    // Output 1 uses the phase before it advances, output 0 shows it afterwards. With TOn 2 and
    // TOff 3 the phases run 0 to 4: output 1 is on in phases 0 and 1, while output 0 shows 1, 2,
    // 3, 4, 0.
    context.setOutput(1, SimValue(active && phase < on));
    const std::int16_t following = low16(phase + 1);
    // An inactive generator returns to phase 0, so it starts again with a full on part.
    const std::int16_t next = active && following < period ? following : std::int16_t{0};
    context.setState("cnt", next);
    context.setOutput(0, SimValue(next));
}

} // namespace pulseGen

namespace singlePulse {

enum Pin { tr, tOn };

void run(BlockContext& context) {
    if (context.firstError({tr, tOn}) != 0) {
        return;
    }
    // Evaluated on each error-free run, also during a pulse, so an input that is still held when
    // the pulse ends does not start another.
    const bool edge = context.risingEdge(context.readBool(tr), "prev");
    const std::int64_t count = context.state("cnt");
    std::int64_t next = 0;
    if (count > 0) {
        // Edges during a pulse are ignored.
        next = count < context.readInt16(tOn) ? count + 1 : 0;
    } else if (edge && count == 0) {
        // The run with the edge already counts as 1. With TOn 3 the count goes 1, 2, 3, 0 and
        // output 1 is on for three runs; a TOn of 0 still gives one run.
        next = 1;
    }
    context.setState("cnt", next);
    context.setOutput(0, SimValue(low16(next)));
    context.setOutput(1, SimValue(next != 0));
}

} // namespace singlePulse

namespace delayFilter {

enum Pin { in, dly };

void run(BlockContext& context) {
    if (const std::uint8_t error = context.firstError({in, dly})) {
        context.fail(0, error);
        context.fail(1, error);
        return;
    }
    std::int16_t remaining = low16(context.state("cnt"));
    bool out = false;
    if (context.readMarkedBool(in)) {
        // With Dly 3 the remaining count is 3, 2, 1 on successive runs with In on, so the output
        // turns on in the third run and stays on at 0.
        out = remaining == 0 || remaining == 1;
        if (remaining > 0) {
            --remaining;
        }
    } else {
        // One run with In off reloads the whole delay, so a bouncing contact has to stay on for
        // Dly runs in a row.
        remaining = context.readInt16(dly);
    }
    context.setState("cnt", remaining);
    context.setOutput(0, SimValue(remaining));
    context.setOutput(1, SimValue(out));
}

} // namespace delayFilter

namespace pulseLen {

enum Pin { in };

/// The length lives in output 0 itself, so it holds the last pulse's length after it ends.
void run(BlockContext& context) {
    if (const std::uint8_t error = context.firstError({in})) {
        context.fail(0, error);
        return;
    }
    std::int16_t length = context.outputCount() > 0 ? context.output(0).value.intValue() : 0;
    if (context.readMarkedBool(in)) {
        // The "last" cell tells a continuing pulse from a new one: a new pulse starts again at 1
        // instead of adding to the length still held in the output.
        length = context.state("last") != 0 ? low16(length + 1) : std::int16_t{1};
        context.setState("last", 1);
    } else {
        context.setState("last", 0);
    }
    context.setOutput(0, SimValue(length));
}

} // namespace pulseLen

} // namespace

void registerBehaviours(BehaviourRegistry& registry) {
    // The timer hands over a settings function besides its logic, because its mode comes from the
    // project element and not from an input pin.
    addStateful<timer::Logic>(registry, {"Timer"}, timer::settingsOf);
    registry.add({"PulseGen"}, pulseGen::run, {"Act", "TOn", "TOff"});
    registry.add({"SinglePulse"}, singlePulse::run, {"Tr", "TOn"});
    registry.add({"DelayFilter"}, delayFilter::run, {"In", "Dly"});
    registry.add({"PulseLen"}, pulseLen::run, {"In"});
}

} // namespace tarvik::TimerBlocks
