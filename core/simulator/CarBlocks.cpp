#include "simulator/CarBlocks.h"

#include "simulator/BehaviourRegistry.h"
#include "simulator/BlockContext.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarvik::CarBlocks {

namespace {

const SimValue accepted{true};

VirtualCutebot& carOf(BlockContext& context) {
    return context.sim().cutebot;
}

/// The int16 read of a pin limited to lo ... hi.
int limited(const BlockContext& context, int slot, int lo, int hi) {
    return std::clamp<int>(context.readInt16(slot), lo, hi);
}

/// A colour 0xRRGGBB from three channel pins.
std::uint32_t colour(const BlockContext& context, int red, int green, int blue) {
    const auto channel = [&](int slot) {
        return static_cast<std::uint32_t>(limited(context, slot, 0, 255));
    };
    return channel(red) << 16 | channel(green) << 8 | channel(blue);
}

namespace motors {

enum Pin { left, right };

/// Sends a drive only when the inputs change, so a manoeuvre another block started runs to its
/// end beside a motors block whose inputs stay put. Power or speed by the template argument.
template <bool cruise> void run(BlockContext& context) {
    const std::int16_t l = context.readInt16(left);
    const std::int16_t r = context.readInt16(right);
    const std::int64_t key = std::int64_t{l} * 1009 + r;
    if (context.state("sent") == 0 || context.state("key") != key) {
        context.setState("sent", 1);
        context.setState("key", key);
        carOf(context).setDrive(l, r, cruise);
    }
    context.setOutput(0, accepted);
}

} // namespace motors

namespace manoeuvre {

// The stage of a manoeuvre block; 0 (absent) is idle.
constexpr std::int64_t running = 1;
constexpr std::int64_t finished = 2;

enum Pin { trigger, amount, mode };

/// A rising trigger starts the manoeuvre; it is done once the car's drive is no longer a move
/// (it ended, or another block set another drive). Outputs busy, done and accepted.
template <bool turn> void run(BlockContext& context) {
    VirtualCutebot& car = carOf(context);
    if (context.risingEdge(context.readMarkedBool(trigger), "tr")) {
        if constexpr (turn) {
            car.turn(context.readInt16(amount), context.readInt16(mode) == 1);
        } else {
            car.move(limited(context, amount, -6000, 6000));
        }
        context.setState("stage", running);
    }
    if (context.state("stage") == running && !car.isMoving()) {
        context.setState("stage", finished);
    }
    context.setOutput(0, SimValue(context.state("stage") == running));
    context.setOutput(1, SimValue(context.state("stage") == finished));
    context.setOutput(2, accepted);
}

} // namespace manoeuvre

namespace wheels {

enum Pin { rst };

/// A wheel's speed as a whole number: its magnitude up to 255, halves up.
SimValue speedOf(double speed) {
    return SimValue(static_cast<std::int16_t>(std::floor(std::min(std::abs(speed), 255.0) + 0.5)));
}

void run(BlockContext& context) {
    VirtualCutebot& car = carOf(context);
    car.touch();
    if (context.risingEdge(context.readMarkedBool(rst), "rst")) {
        car.resetEncoders();
    }
    const auto degrees = car.encoderDegrees();
    context.setOutput(0, speedOf(car.wheelSpeed().left));
    context.setOutput(1, speedOf(car.wheelSpeed().right));
    context.setOutput(2, SimValue(degrees.left));
    context.setOutput(3, SimValue(degrees.right));
    context.setOutput(4, accepted);
}

} // namespace wheels

namespace lights {

enum Pin { leftRed, leftGreen, leftBlue, rightRed, rightGreen, rightBlue };

void run(BlockContext& context) {
    VirtualCutebot& car = carOf(context);
    car.touch();
    car.headlights = {colour(context, leftRed, leftGreen, leftBlue),
                      colour(context, rightRed, rightGreen, rightBlue)};
    context.setOutput(0, accepted);
}

} // namespace lights

namespace leds {

enum Pin { red, green, blue, index };

/// "Idx" 0 lights the left under-body light, 1 the right one, anything else both.
void run(BlockContext& context) {
    VirtualCutebot& car = carOf(context);
    car.touch();
    const std::uint32_t c = colour(context, red, green, blue);
    const std::int16_t which = context.readInt16(index);
    if (which != 1) {
        car.underLights.left = c;
    }
    if (which != 0) {
        car.underLights.right = c;
    }
}

} // namespace leds

void line(BlockContext& context) {
    VirtualCutebot& car = carOf(context);
    car.touch();
    const auto seen = car.lineSensors();
    const auto readings = car.lineSensorValues();
    for (int k = 0; k < 4; ++k) {
        context.setOutput(k, SimValue(seen[static_cast<std::size_t>(k)]));
        context.setOutput(
            5 + k, SimValue(static_cast<std::int16_t>(readings[static_cast<std::size_t>(k)])));
    }
    context.setOutput(4, SimValue(static_cast<std::int16_t>(car.linePosition())));
    context.setOutput(9, accepted);
}

void sonar(BlockContext& context) {
    VirtualCutebot& car = carOf(context);
    car.touch();
    context.setOutput(0, SimValue(static_cast<std::int16_t>(car.sonarDistance())));
    context.setOutput(1, accepted);
}

void remote(BlockContext& context) {
    VirtualCutebot& car = carOf(context);
    car.touch();
    context.setOutput(0, SimValue(static_cast<std::int16_t>(car.remoteKey)));
    context.setOutput(1, SimValue(car.remoteKey != 0));
}

namespace servo {

enum Pin { type, angle, port };

/// The block's angle scale (180, 270 or 360 degrees by "Type") mapped onto the servo's 0 to 180.
void run(BlockContext& context) {
    VirtualCutebot& car = carOf(context);
    car.touch();
    const std::int16_t kind = context.readInt16(type);
    const int range = kind >= 360 ? 360 : kind >= 270 ? 270 : 180;
    const int a = limited(context, angle, 0, range);
    car.servos[static_cast<std::size_t>(limited(context, port, 1, 4) - 1)] = a * 180 / range;
    context.setOutput(0, accepted);
}

} // namespace servo

namespace motor {

enum Pin { speed };

void run(BlockContext& context) {
    VirtualCutebot& car = carOf(context);
    car.touch();
    car.extensionMotor = limited(context, speed, -100, 100);
    context.setOutput(0, accepted);
}

} // namespace motor

/// The car's hardware and firmware versions.
void info(BlockContext& context) {
    carOf(context).touch();
    context.setOutput(0, SimValue(std::int16_t{2}));
    context.setOutput(1, SimValue(std::int16_t{210}));
    context.setOutput(2, accepted);
}

} // namespace

void registerBehaviours(BehaviourRegistry& registry) {
    registry.add({"CutebotMotors"}, motors::run<false>, {"L", "R"});
    registry.add({"CutebotSpeed"}, motors::run<true>, {"L", "R"});
    registry.add({"CutebotDrive"}, manoeuvre::run<false>, {"Tr", "D"});
    registry.add({"CutebotTurn"}, manoeuvre::run<true>, {"Tr", "A", "Mode"});
    registry.add({"CutebotWheels"}, wheels::run, {"Rst"});
    registry.add({"CutebotLights"}, lights::run, {"LR", "LG", "LB", "RR", "RG", "RB"});
    registry.add({"CutebotLeds"}, leds::run, {"R", "G", "B", "Idx"});
    registry.add({"CutebotLine"}, line);
    registry.add({"CutebotSonar"}, sonar);
    registry.add({"CutebotIR"}, remote);
    registry.add({"CutebotServo"}, servo::run, {"Type", "A", "Port"});
    registry.add({"CutebotMotor"}, motor::run, {"S"});
    registry.add({"CutebotInfo"}, info);
}

} // namespace tarvik::CarBlocks
