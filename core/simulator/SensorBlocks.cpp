#include "simulator/SensorBlocks.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tarvik::SensorBlocks {

namespace {

SimValue int16Value(std::int64_t value) {
    return SimValue(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)));
}

/// The value the user forced on output n, if any.
const SimValue* forced(const BlockContext& context, int n) {
    const auto& values = context.block().userValues;
    const auto found = values.find(n);
    return found == values.end() ? nullptr : &found->second;
}

/// The forced output n as a 16-bit integer, else the simulated reading.
std::int16_t forcedOr(const BlockContext& context, int n, std::int16_t reading) {
    const SimValue* value = forced(context, n);
    return value != nullptr ? value->intValue() : reading;
}

// ---- Bus sensors: readings the user may override ----

const SimValue ok{true};

void thermometer(BlockContext& context) {
    context.setOutputs({int16Value(215), ok});
}

void hygrometer(BlockContext& context) {
    context.setOutputs({int16Value(215), int16Value(450), ok});
}

void rangeFinder(BlockContext& context) {
    context.setOutputs({int16Value(100), ok});
}

namespace encoder {

enum Pin { pinA, rst };

/// The position since the last reset and the direction of the change since the last cycle.
void run(BlockContext& context) {
    const auto& counts = context.sim().encoderSteps();
    const auto found = counts.find(context.readInt16(pinA));
    const std::int64_t steps = found != counts.end() ? found->second : 0;
    if (context.readMarkedBool(rst)) {
        context.setState("zero", steps);
    }
    const std::int64_t change = context.state("seen") == 1 ? steps - context.state("last") : 0;
    context.setState("seen", 1);
    context.setState("last", steps);
    context.setOutput(0, int16Value(steps - context.state("zero")));
    context.setOutput(1, int16Value((change > 0) - (change < 0)));
}

} // namespace encoder

// ---- micro:bit inputs ----

bool digitalInput(const BlockContext& context, std::size_t n) {
    const std::vector<bool>& inputs = context.sim().microbit.digitalInputs;
    return n < inputs.size() && inputs[n];
}

void buttons(BlockContext& context) {
    const bool a = digitalInput(context, 0);
    const bool b = digitalInput(context, 1);
    context.setOutput(0, SimValue(a));
    context.setOutput(1, SimValue(b));
    context.setOutput(2, SimValue(a && b));
}

void touch(BlockContext& context) {
    context.setOutput(0, SimValue(digitalInput(context, 2)));
}

void light(BlockContext& context) {
    context.setOutput(0, SimValue(context.sim().microbit.light));
}

void temperature(BlockContext& context) {
    context.setOutput(0, SimValue(context.sim().microbit.temperature));
}

/// An angle in whole degrees, halves away from zero.
std::int16_t degrees(double radians) {
    return static_cast<std::int16_t>(std::round(radians * 180 / std::numbers::pi));
}

/// Forced x, y and z also steer the two angles.
void motion(BlockContext& context) {
    const SimMicrobit& board = context.sim().microbit;
    const int x = forcedOr(context, 0, board.accel.x);
    const int y = forcedOr(context, 1, board.accel.y);
    const int z = forcedOr(context, 2, board.accel.z);
    // Negated as integers: negated double zeros would give a board on its side -180.
    const std::int16_t pitch =
        degrees(std::atan2(static_cast<double>(-y), static_cast<double>(-z)));
    const double across = std::sqrt(static_cast<double>(y) * y + static_cast<double>(z) * z);
    const std::int16_t roll = degrees(std::atan2(static_cast<double>(x), across));
    const SimValue* shake = forced(context, 5);
    const int heading = forcedOr(context, 6, board.heading) % 360;
    context.setOutput(0, int16Value(x));
    context.setOutput(1, int16Value(y));
    context.setOutput(2, int16Value(z));
    context.setOutput(3, SimValue(forcedOr(context, 3, pitch)));
    context.setOutput(4, SimValue(forcedOr(context, 4, roll)));
    context.setOutput(5, SimValue(shake != nullptr ? shake->isTrue() : board.shake));
    context.setOutput(6, int16Value(heading < 0 ? heading + 360 : heading));
}

namespace sound {

enum Pin { play, frequency, threshold };

/// The level and a clap (true in the cycle the level reaches the threshold); the speaker sounds
/// while "Play" is on.
void run(BlockContext& context) {
    const std::int16_t level =
        std::clamp<std::int16_t>(forcedOr(context, 0, context.sim().microbit.sound), 0, 255);
    const bool clap = context.risingEdge(level >= context.readInt16(threshold), "over");
    context.setOutput(0, SimValue(level));
    context.setOutput(1, SimValue(clap));
    const int tone =
        context.readMarkedBool(play) ? std::max<int>(context.readInt16(frequency), 0) : 0;
    context.sim().displayState.microbitSpeakerFreq = tone;
}

} // namespace sound

} // namespace

void registerBehaviours(BehaviourRegistry& registry) {
    registry.add({"DS18B20"}, thermometer);
    registry.add({"DHT22"}, hygrometer);
    registry.add({"Distance"}, rangeFinder);
    registry.add({"Encoder"}, encoder::run, {"PinA", "Rst"});
    registry.add({"MicrobitButtons"}, buttons);
    registry.add({"MicrobitTouch"}, touch);
    registry.add({"MicrobitLight"}, light);
    registry.add({"MicrobitTemperature"}, temperature);
    registry.add({"MicrobitMotion"}, motion);
    registry.add({"MicrobitSound"}, sound::run, {"Play", "F", "Thr"});
}

} // namespace tarvik::SensorBlocks
