// Sensors and micro:bit inputs read the simulated board and let the user override readings.

#include "DeviceProject.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvik {
namespace {

using testing::DeviceProject;
using testing::i16;

TEST(SensorBlocksTest, BusSensorsGiveFixedReadingsThatForcedOutputsReplace) {
    struct Case {
        const char* type;
        int forcedOutput;
        std::vector<SimValue> plain;
        std::vector<SimValue> withForced;
    };
    // The forced value replaces just the output with that index, so on the DHT22 the 450 becomes
    // 600 while 215 stays. The final true output is the same with and without forcing.
    const Case cases[] = {
        {"DS18B20", 0, {i16(215), SimValue(true)}, {i16(600), SimValue(true)}},
        {"DHT22", 1, {i16(215), i16(450), SimValue(true)}, {i16(215), i16(600), SimValue(true)}},
        {"Distance", 0, {i16(100), SimValue(true)}, {i16(600), SimValue(true)}},
    };
    for (const Case& c : cases) {
        DeviceProject p;
        const auto plain = p.add(c.type);
        // A second block of the same type in the same project shows that a forced value belongs to
        // one block and does not reach its neighbour.
        const auto overridden = p.add(c.type);
        p.sim().setUserValue(overridden, c.forcedOutput, i16(600));
        p.tick().tick();
        const int count = static_cast<int>(c.plain.size());
        EXPECT_EQ(p.values(plain, count), c.plain) << c.type;
        EXPECT_EQ(p.values(overridden, count), c.withForced) << c.type;
    }
}

TEST(SensorBlocksTest, AnEncoderCountsFromItsLastResetAndShowsTheDirectionOfEachChange) {
    DeviceProject p;
    const auto encoder = p.add("Encoder");
    p.preset(encoder, "PinA", "4", true);
    // Output 0 is the count and output 1 the direction of the change in this tick.
    const auto read = [&] { return p.values(encoder, 2); };

    p.tick();
    EXPECT_EQ(read(), (std::vector{i16(0), i16(0)})) << "never turned";
    p.sim().turnEncoder(4, 3);
    // Only turns on the pin preset for PinA count, so these 100 steps must not show up in the
    // block.
    p.sim().turnEncoder(5, 100); // another encoder's pin
    p.tick();
    EXPECT_EQ(read(), (std::vector{i16(3), i16(1)}));
    // Nothing was turned since the last tick, so the direction falls back to 0 while the count
    // stays at 3.
    p.tick();
    EXPECT_EQ(read(), (std::vector{i16(3), i16(0)}));
    // 3 - 5 gives -2, and the direction shows only the sign of the change, not its size.
    p.sim().turnEncoder(4, -5);
    p.tick();
    EXPECT_EQ(read(), (std::vector{i16(-2), i16(-1)}));
    p.set(encoder, "Rst", SimValue(true));
    p.tick();
    EXPECT_EQ(read(), (std::vector{i16(0), i16(0)})) << "reset in this cycle";
    // After the reset, counting starts from the position held at that time. All turns together
    // make 3 - 5 + 2 = 0, yet the block shows 2.
    p.set(encoder, "Rst", SimValue(false));
    p.sim().turnEncoder(4, 2);
    p.tick();
    EXPECT_EQ(read(), (std::vector{i16(2), i16(1)}));
}

TEST(SensorBlocksTest, MicrobitInputBlocksShowTheBoardAndIgnoreForcedOutputs) {
    DeviceProject p;
    const auto buttons = p.add("MicrobitButtons");
    const auto touch = p.add("MicrobitTouch");
    const auto light = p.add("MicrobitLight");
    const auto temperature = p.add("MicrobitTemperature");
    // The forced 1 has no effect: the light output still shows the board's 120 below.
    p.sim().setUserValue(light, 0, i16(1));
    p.tick();
    EXPECT_EQ(p.values(buttons, 3),
              (std::vector{SimValue(false), SimValue(false), SimValue(false)}));
    EXPECT_EQ(p.out(light, 0).value, i16(120));
    EXPECT_EQ(p.out(temperature, 0).value, i16(220));

    // The first two inputs are the buttons and the third is the touch input. The third button
    // output is true only when both buttons are pressed, which the first state leaves false.
    const std::vector<bool> states[] = {{true, false, false}, {true, true, true}};
    for (const auto& inputs : states) {
        p.sim().microbit.digitalInputs = inputs;
        p.sim().microbit.light = 33;
        p.tick();
        EXPECT_EQ(p.values(buttons, 3), (std::vector{SimValue(inputs[0]), SimValue(inputs[1]),
                                                     SimValue(inputs[0] && inputs[1])}));
        EXPECT_EQ(p.out(touch, 0).value, SimValue(inputs[2]));
        EXPECT_EQ(p.out(light, 0).value, i16(33));
    }
}

TEST(SensorBlocksTest, MotionGivesTheAnglesOfTheAccelerationAndANonNegativeHeading) {
    struct Case {
        SimMicrobit::Accel accel;
        std::int16_t heading;
        int pitch;
        int roll;
        int shownHeading;
    };
    // Headings are brought into 0 to 359: -90 shows as 270, 450 as 90 and 360 as 0. With x and z
    // both -1000 the second angle is -45, and with y at -1024 alone the first is 90.
    const Case cases[] = {
        {{0, 0, -1024}, 0, 0, 0, 0},
        // Level on its side: y and z are zero, which must not flip the first angle to 180.
        {{1024, 0, 0}, 0, 0, 90, 0},
        {{0, -1024, 0}, -90, 90, 0, 270},
        {{-1000, 0, -1000}, 450, 0, -45, 90},
        {{0, 0, -1000}, 360, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DeviceProject p;
        const auto motion = p.add("MicrobitMotion");
        p.sim().microbit.accel = c.accel;
        p.sim().microbit.heading = c.heading;
        p.tick();
        EXPECT_EQ(p.values(motion, 7),
                  (std::vector{i16(c.accel.x), i16(c.accel.y), i16(c.accel.z), i16(c.pitch),
                               i16(c.roll), SimValue(false), i16(c.shownHeading)}))
            << c.accel.x << " " << c.accel.y << " " << c.accel.z << " " << c.heading;
    }
}

TEST(SensorBlocksTest, ForcedMotionOutputsSteerTheAngles) {
    DeviceProject p;
    const auto motion = p.add("MicrobitMotion");
    // Forcing x to 1024 and z to 0 gives the second angle 90, so the angles are computed from the
    // forced values and not from the board's own.
    p.sim().setUserValue(motion, 0, i16(1024));
    p.sim().setUserValue(motion, 2, i16(0));
    p.sim().setUserValue(motion, 5, i16(3)); // any true value shakes
    p.sim().setUserValue(motion, 6, i16(-1));
    p.tick();
    EXPECT_EQ(p.values(motion, 7),
              (std::vector{i16(1024), i16(0), i16(0), i16(0), i16(90), SimValue(true), i16(359)}));
    // A forced angle wins over the computed one, so the 90 from before becomes 12.
    p.sim().setUserValue(motion, 4, i16(12));
    p.tick();
    EXPECT_EQ(p.out(motion, 4).value, i16(12));
}

TEST(SensorBlocksTest, SoundClapsOnceWhenTheLevelReachesTheThreshold) {
    DeviceProject p;
    const auto sound = p.add("MicrobitSound");
    p.preset(sound, "Thr", "60");
    p.sim().microbit.sound = 80;
    std::vector<SimValue> claps;
    // The level stays at 80 for both ticks but claps only in the first, because a clap marks the
    // moment of reaching the threshold of 60, not the time spent above it.
    for (int i = 0; i < 2; ++i) {
        claps.push_back(p.tick().out(sound, 1).value);
    }
    // Dropping below the threshold arms the block again; without this step the next level would
    // not count as a new clap.
    p.sim().microbit.sound = 10;
    claps.push_back(p.tick().out(sound, 1).value);
    // The board still reports 10, so this clap can come only from the forced level, which is cut
    // to 255 and so still reaches 60.
    p.sim().setUserValue(sound, 0, i16(300));
    claps.push_back(p.tick().out(sound, 1).value);
    EXPECT_EQ(claps,
              (std::vector{SimValue(true), SimValue(false), SimValue(false), SimValue(true)}));
    EXPECT_EQ(p.out(sound, 0).value, i16(255)) << "a forced level is limited too";
}

TEST(SensorBlocksTest, TheSpeakerSoundsOnlyWhilePlayIsOnAndNeverBelowZero) {
    struct Case {
        const char* play;
        bool inverted;
        const char* frequency;
        int tone;
    };
    // A frequency of -5 gives 0 rather than a negative tone, and inverting the Play pin turns its
    // 0 into on.
    const Case cases[] = {
        {"0", false, "440", 0},
        {"1", false, "440", 440},
        {"1", false, "-5", 0},
        {"0", true, "262", 262},
    };
    for (const Case& c : cases) {
        DeviceProject p;
        const auto sound = p.add("MicrobitSound");
        p.preset(sound, "Play", c.play);
        p.preset(sound, "F", c.frequency);
        if (c.inverted) {
            p.invert(sound, "Play");
        }
        // Starts from a value no case expects, so a tone of 0 proves that the block wrote it and
        // did not just leave the field alone.
        p.sim().displayState.microbitSpeakerFreq = 999;
        p.tick();
        EXPECT_EQ(p.sim().displayState.microbitSpeakerFreq, c.tone) << c.play << " " << c.frequency;
    }
}

} // namespace
} // namespace tarvik
