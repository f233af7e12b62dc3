// The robot car blocks drive and read the simulator's virtual car, which every tick advances.

#include "DeviceProject.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

using testing::DeviceProject;
using testing::i16;
using Car = VirtualCutebot;

// The first step at 0 gives the car its starting time, so the step at 50 has a span to move over.
// Thread 1 does not run in that second step, which is why the distance can only come from the
// simulator itself.
TEST(CarBlocksTest, TheSimulatorAdvancesItsCarOnEveryTickBeforeTheThreads) {
    DeviceProject p;
    p.add("CutebotMotors");
    Simulator& sim = p.sim();
    sim.step(0);
    sim.cutebot.setPwm(100, 100);
    EXPECT_EQ(sim.cutebot.lastStep(), 0.0);
    // Thread 1 is not due 50 ms later, yet the car moves on.
    EXPECT_FALSE(sim.step(50));
    EXPECT_EQ(sim.cutebot.lastStep(), 50.0);
    // At 100 the wheels roll 60 units a second, so 50 ms give 60 * 0.05 = 3 units.
    EXPECT_NEAR(sim.cutebot.travelled().left, 3.0, 1e-9);
}

TEST(CarBlocksTest, MotorsBlocksSendADriveOnlyWhenTheirInputsChange) {
    struct Case {
        const char* type;
        Car::Drive drive;
    };
    // Both blocks take the same inputs but send a different kind of drive, so the comparison below
    // checks the kind as well as the two speeds.
    const Case cases[] = {{"CutebotMotors", Car::Pwm{50, -20}},
                          {"CutebotSpeed", Car::Cruise{50, -20}}};
    for (const Case& c : cases) {
        DeviceProject p;
        const auto motors = p.add(c.type);
        p.preset(motors, "L", "50");
        p.preset(motors, "R", "-20");
        // Presetting inputs must not touch the car; it counts as used only once a block has run.
        EXPECT_FALSE(p.sim().cutebot.used());
        p.tick();
        EXPECT_EQ(p.sim().cutebot.drive(), c.drive) << c.type;
        EXPECT_EQ(p.out(motors, 0).value, SimValue(true));
        EXPECT_TRUE(p.sim().cutebot.used());
        // The view stops the car; the block with unchanged inputs leaves it stopped.
        p.sim().cutebot.setPwm(0, 0);
        p.tick();
        EXPECT_EQ(p.sim().cutebot.drive(), Car::Drive(Car::Pwm{0, 0})) << c.type;
        // A change of one, from -20 to -19, is enough to send the drive again and end the stop.
        p.set(motors, "R", i16(-19));
        p.tick();
        EXPECT_NE(p.sim().cutebot.drive(), Car::Drive(Car::Pwm{0, 0})) << c.type;
    }
}

TEST(CarBlocksTest, ADriveRunsItsWholeDistanceBesideAnUnchangedMotorsBlock) {
    DeviceProject p;
    const auto motors = p.add("CutebotMotors");
    const auto drive = p.add("CutebotDrive");
    p.preset(motors, "L", "50");
    p.preset(motors, "R", "50");
    p.preset(drive, "D", "10");
    // The outputs in order are busy, done and a third that stays true throughout this test.
    const auto flags = [&] { return p.values(drive, 3); };
    const std::vector idle{SimValue(false), SimValue(false), SimValue(true)};
    const std::vector busy{SimValue(true), SimValue(false), SimValue(true)};
    const std::vector done{SimValue(false), SimValue(true), SimValue(true)};

    p.tick().tick();
    EXPECT_EQ(p.sim().cutebot.drive(), Car::Drive(Car::Pwm{50, 50}));
    EXPECT_EQ(flags(), idle);
    // The trigger stays true from here to the end, so a block that looked at its level rather than
    // its edge would start over after the move.
    p.set(drive, "Tr", SimValue(true));
    p.tick();
    // The car advances before the blocks run, so the tick that starts the move still rolled at the
    // old Pwm of 50. Measuring from here leaves that out, and four steps of 2.5 give exactly 10.
    const double before = p.sim().cutebot.travelled().left;
    // 2.5 units a step: busy from the rising edge until the fourth step ends the move.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(flags(), busy) << i;
        p.tick();
    }
    EXPECT_EQ(flags(), busy);
    p.tick();
    // The fourth step ends the move before the block runs, so done shows in that same tick.
    EXPECT_EQ(flags(), done);
    EXPECT_NEAR(p.sim().cutebot.travelled().left - before, 10.0, 1e-9);
    // The motors block sent 50, 50 once and its inputs have not changed since, so it neither cuts
    // the move short nor sets the car going again afterwards.
    EXPECT_EQ(p.sim().cutebot.drive(), Car::Drive(Car::Pwm{0, 0}));
    p.tick();
    EXPECT_EQ(flags(), done) << "done until the next rising edge";
    EXPECT_EQ(p.sim().cutebot.drive(), Car::Drive(Car::Pwm{0, 0}));
}

TEST(CarBlocksTest, ManoeuvresStartOnARisingTriggerWithTheirClampedCommand) {
    struct Case {
        const char* type;
        const char* label;
        const char* amount;
        const char* mode;
        // A car given the same manoeuvre directly. The test compares against its state, so it need
        // not know how a move or a turn is stored.
        Car expected;
    };
    std::vector<Case> cases;
    cases.push_back({"CutebotDrive", "D", "10000", nullptr, {}});
    // The block limits 10000 to 6000, while the -30 below passes unchanged and keeps its sign.
    cases.back().expected.move(6000);
    cases.push_back({"CutebotDrive", "D", "-30", nullptr, {}});
    cases.back().expected.move(-30);
    cases.push_back({"CutebotTurn", "A", "90", "1", {}});
    // Mode 1 becomes true in the second argument of the turn, and Mode 0 becomes false.
    cases.back().expected.turn(90, true);
    cases.push_back({"CutebotTurn", "A", "-45", "0", {}});
    cases.back().expected.turn(-45, false);
    for (const Case& c : cases) {
        DeviceProject p;
        const auto block = p.add(c.type);
        p.preset(block, c.label, c.amount);
        if (c.mode != nullptr) {
            p.preset(block, "Mode", c.mode);
        }
        p.tick();
        EXPECT_FALSE(p.sim().cutebot.used()) << "no manoeuvre without a rising trigger";
        p.set(block, "Tr", SimValue(true));
        p.tick();
        EXPECT_EQ(p.sim().cutebot.drive(), c.expected.drive()) << c.type << " " << c.amount;
        // The manoeuvre starts after the car's step in this tick, so nothing of it has been used
        // up and the amounts equal those of a car that was never stepped.
        EXPECT_EQ(p.sim().cutebot.moveLeft(), c.expected.moveLeft());
        EXPECT_EQ(p.sim().cutebot.moveRight(), c.expected.moveRight());
        EXPECT_TRUE(p.sim().cutebot.used());
    }
}

TEST(CarBlocksTest, AnotherDriveEndsAManoeuvreAsDone) {
    DeviceProject p;
    const auto turn = p.add("CutebotTurn");
    p.preset(turn, "A", "720");
    // A trigger that is already true at the first run counts as a rising edge.
    p.preset(turn, "Tr", "1");
    p.tick();
    EXPECT_EQ(p.out(turn, 0).value, SimValue(true));
    // This replaces the turn from outside the block. The block must then report done instead of
    // staying busy with a turn that will not finish.
    p.sim().cutebot.setCruise(20, 20);
    p.tick();
    EXPECT_EQ(p.values(turn, 2), (std::vector{SimValue(false), SimValue(true)}));
}

TEST(CarBlocksTest, WheelsShowSpeedsAndCountersAndARisingResetClearsTheCounters) {
    DeviceProject p;
    const auto wheels = p.add("CutebotWheels");
    p.sim().cutebot.setPwm(50, -100);
    // The first tick only sets the car's starting time, so three ticks make two steps.
    p.tick().tick().tick();
    // Two steps of 0.1 s: 6 and -12 units rolled, 144 and -288 degrees of a 15-unit wheel.
    EXPECT_EQ(p.values(wheels, 5), (std::vector{i16(30), i16(60), SimValue(std::int32_t{144}),
                                                SimValue(std::int32_t{-288}), SimValue(true)}));
    p.set(wheels, "Rst", SimValue(true));
    p.tick();
    EXPECT_EQ(p.out(wheels, 2).value, SimValue(std::int32_t{0}));
    // Rst is still true here. One step of 3 units adds 72 degrees, where a reset by level would
    // show 0 again.
    p.tick();
    EXPECT_EQ(p.out(wheels, 2).value, SimValue(std::int32_t{72})) << "reset only on the edge";
}

TEST(CarBlocksTest, SensorBlocksReadTheCarAtItsStart) {
    DeviceProject p;
    const auto line = p.add("CutebotLine");
    const auto sonar = p.add("CutebotSonar");
    const auto remote = p.add("CutebotIR");
    const auto info = p.add("CutebotInfo");
    p.tick();
    // The outputs are four flags, the position, four readings and a final true. The flags are true
    // for the inner two sensors, whose readings are the lower 86.
    EXPECT_EQ(p.values(line, 10),
              (std::vector{SimValue(false), SimValue(true), SimValue(true), SimValue(false),
                           i16(p.sim().cutebot.linePosition()), i16(200), i16(86), i16(86),
                           i16(200), SimValue(true)}));
    EXPECT_EQ(p.values(sonar, 2), (std::vector{i16(100), SimValue(true)}));
    EXPECT_EQ(p.values(remote, 2), (std::vector{i16(0), SimValue(false)}));
    EXPECT_EQ(p.values(info, 3), (std::vector{i16(2), i16(210), SimValue(true)}));
    // Only reading blocks are placed here, so reading alone marks the car as used.
    EXPECT_TRUE(p.sim().cutebot.used());
    p.sim().cutebot.remoteKey = 70;
    p.tick();
    EXPECT_EQ(p.values(remote, 2), (std::vector{i16(70), SimValue(true)}));
}

TEST(CarBlocksTest, LightsTakeTheirChannelsLimitedToOneByte) {
    struct Case {
        const char* index;
        std::uint32_t left;
        std::uint32_t right;
    };
    // 300 is limited to 255 and -4 to 0, so the channels 255, 10, 0 pack into 0xFF0A00 with red
    // highest. Idx picks left, right or both, and the side not picked stays 0.
    const Case cases[] = {{"0", 0xFF0A00, 0}, {"1", 0, 0xFF0A00}, {"2", 0xFF0A00, 0xFF0A00}};
    for (const Case& c : cases) {
        DeviceProject p;
        const auto leds = p.add("CutebotLeds");
        p.preset(leds, "R", "300");
        p.preset(leds, "G", "10");
        p.preset(leds, "B", "-4");
        p.preset(leds, "Idx", c.index);
        p.tick();
        EXPECT_EQ(p.sim().cutebot.underLights, (Car::Wheels<std::uint32_t>{c.left, c.right}))
            << c.index;
        EXPECT_TRUE(p.sim().cutebot.used());
    }
    DeviceProject p;
    const auto lights = p.add("CutebotLights");
    // Each headlight has its own three channels, and the distinct values show up any two that are
    // swapped: 1, 2, 3 pack into 0x010203 and 255, 128, 0 into 0xFF8000.
    const std::pair<const char*, const char*> channels[] = {
        {"LR", "1"}, {"LG", "2"}, {"LB", "3"}, {"RR", "255"}, {"RG", "128"}, {"RB", "0"}};
    for (const auto& [label, value] : channels) {
        p.preset(lights, label, value);
    }
    p.tick();
    EXPECT_EQ(p.sim().cutebot.headlights, (Car::Wheels<std::uint32_t>{0x010203, 0xFF8000}));
    EXPECT_EQ(p.out(lights, 0).value, SimValue(true));
}

TEST(CarBlocksTest, ServosMapTheirAngleScaleOntoHalfATurn) {
    struct Case {
        const char* type;
        const char* angle;
        const char* port;
        std::array<int, 4> servos;
    };
    // The result is angle / scale * 180, with the angle first limited to the scale: 300 of 270
    // gives 180, and 90 of 360 gives 45. Ports count from 1 and are limited too, so 9 drives the
    // last servo and 0 the first. Untouched servos stand at 90.
    const Case cases[] = {
        {"270", "135", "2", {90, 90, 90, 90}}, {"270", "300", "2", {90, 180, 90, 90}},
        {"360", "90", "9", {90, 90, 90, 45}},  {"0", "-20", "0", {0, 90, 90, 90}},
        {"180", "45", "3", {90, 90, 45, 90}},
    };
    for (const Case& c : cases) {
        DeviceProject p;
        const auto servo = p.add("CutebotServo");
        p.preset(servo, "Type", c.type);
        p.preset(servo, "A", c.angle);
        p.preset(servo, "Port", c.port);
        p.tick();
        EXPECT_EQ(p.sim().cutebot.servos, c.servos) << c.type << " " << c.angle << " " << c.port;
        EXPECT_EQ(p.out(servo, 0).value, SimValue(true));
    }
}

TEST(CarBlocksTest, TheExtensionMotorSpeedIsLimitedToAHundred) {
    // The limit holds at both ends, and a value within it is stored as it is.
    const std::pair<const char*, int> cases[] = {{"150", 100}, {"-150", -100}, {"42", 42}};
    for (const auto& [speed, stored] : cases) {
        DeviceProject p;
        const auto motor = p.add("CutebotMotor");
        p.preset(motor, "S", speed);
        p.tick();
        EXPECT_EQ(p.sim().cutebot.extensionMotor, stored) << speed;
        EXPECT_EQ(p.out(motor, 0).value, SimValue(true));
    }
}

} // namespace
} // namespace tarvik
