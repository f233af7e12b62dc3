/*
 * Steps a simulated two-wheeled car through time and checks how drive commands become wheel
 * speeds, rolled distance, position, heading and sensor readings. A command merely sets the drive;
 * the motion happens in step(), which takes the current time in milliseconds and moves the car by
 * the time since the last call. The first call has nothing to compare with and just stores the
 * time, so the fixture makes it before a test begins. Crashes, tracks and line sensors are then
 * checked against positions on the field.
 */
#include "simulator/VirtualCutebot.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <variant>
#include <vector>

namespace tarvik {
namespace {

using Car = VirtualCutebot;

/// A car stepped by a clock of its own, already past the first step that only records time.
class VirtualCutebotTest : public ::testing::Test {
protected:
    // Without this the first step of a test would move nothing and the distances would come out
    // one step short.
    void SetUp() override { car.step(now); }

    void run(double seconds, double stepMs = 10) {
        // The small tolerance keeps rounding in the summed times from dropping the last step. A
        // remainder shorter than stepMs is not run.
        const double until = now + seconds * 1000;
        while (now + stepMs <= until + 1e-9) {
            now += stepMs;
            car.step(now);
        }
    }

    /// Steps until the manoeuvre is over, at most a minute of simulated time.
    void finishMove(double stepMs = 10) {
        for (int i = 0; i < 6000 && car.isMoving(); ++i) {
            now += stepMs;
            car.step(now);
        }
        // A failed ASSERT leaves this helper but not the test that called it, so the checks after
        // it still run.
        ASSERT_FALSE(car.isMoving());
    }

    Car car;
    double now = 1000;
};

// The car gets full power first, so a step that took 5000 as elapsed time would show up in the
// position.
TEST(VirtualCutebotStart, TheFirstStepOnlyRecordsTheTime) {
    Car car;
    car.setPwm(100, 100);
    car.step(5000);
    EXPECT_EQ(car.lastStep(), 5000.0);
    EXPECT_EQ(car.position(), (Car::Point{94, 28}));
    EXPECT_EQ(car.travelled(), (Car::Wheels<double>{0, 0}));
}

TEST_F(VirtualCutebotTest, DrivesGiveTheirWheelSpeeds) {
    struct Case {
        Car::Drive drive;
        double left;
        double right;
    };
    // Power below 10 does not move a wheel; from there a wheel makes 0.6 units a second per point,
    // with the power limited to 100, so 150 gives 60. Cruise is a speed: anything but 0 is brought
    // into 20 to 50 with its sign kept, so 5 becomes 20 and -60 becomes -50.
    const Case cases[] = {
        {Car::Pwm{9, 9}, 0, 0},           {Car::Pwm{10, 10}, 6, 6},
        {Car::Pwm{150, 0}, 60, 0},        {Car::Pwm{-100, -50}, -60, -30},
        {Car::Pwm{-9, 50}, 0, 30},        {Car::Cruise{5, 5}, 20, 20},
        {Car::Cruise{49, 49}, 49, 49},    {Car::Cruise{60, 60}, 50, 50},
        {Car::Cruise{-5, -60}, -20, -50}, {Car::Cruise{0, -50}, 0, -50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case " << (&c - cases));
        // The car and its counters go back to zero for each case, as the distances below are
        // totals.
        car.placeAtStart();
        car.resetEncoders();
        if (const auto* pwm = std::get_if<Car::Pwm>(&c.drive)) {
            car.setPwm(pwm->left, pwm->right);
        } else {
            const auto& cruise = std::get<Car::Cruise>(c.drive);
            car.setCruise(cruise.left, cruise.right);
        }
        // The command is kept as it was given, 150 included; the limits apply to the wheel speed
        // alone.
        EXPECT_EQ(car.drive(), c.drive);
        // One step of 100 ms, so the distance is a tenth of the speed: 60 gives 6.
        run(0.1, 100);
        EXPECT_DOUBLE_EQ(car.wheelSpeed().left, c.left);
        EXPECT_DOUBLE_EQ(car.wheelSpeed().right, c.right);
        EXPECT_DOUBLE_EQ(car.travelled().left, c.left * 0.1);
        EXPECT_DOUBLE_EQ(car.travelled().right, c.right * 0.1);
    }
}

// Power 10 is 6 units a second, so a second takes x from 94 to 100. Heading 0 points along +x.
TEST_F(VirtualCutebotTest, StraightDrivingMovesAlongTheHeading) {
    car.setPwm(10, 10);
    run(1);
    EXPECT_NEAR(car.position().x, 100, 1e-9);
    EXPECT_NEAR(car.position().y, 28, 1e-9);
    EXPECT_DOUBLE_EQ(car.heading(), 0);
}

TEST_F(VirtualCutebotTest, ALongPauseMovesAtMostATenthOfASecond) {
    car.setPwm(100, 100);
    now += 5000;
    car.step(now);
    // Full power for the whole 5 seconds would be 300 units; the step counts 0.1 s of it, which is
    // 6.
    EXPECT_NEAR(car.position().x, 94 + 6, 1e-9);
    // A clock that stands or goes back moves nothing but is remembered.
    car.step(now);
    car.step(now - 500);
    EXPECT_NEAR(car.position().x, 100, 1e-9);
    EXPECT_EQ(car.lastStep(), now - 500);
}

TEST_F(VirtualCutebotTest, AMoveRollsItsDistanceAndStops) {
    car.move(10);
    EXPECT_TRUE(car.isMoving());
    // A Move holds what is left for each wheel and the speed of 25.
    EXPECT_EQ(car.drive(), (Car::Drive{Car::Move{10, 10, 25}}));
    for (int step = 1; step <= 4; ++step) {
        SCOPED_TRACE(step);
        run(0.1, 100);
        EXPECT_NEAR(car.position().x, 94 + 2.5 * step, 1e-9);
        EXPECT_NEAR(car.wheelSpeed().left, 25, 1e-9);
        // The move ends within the step that rolls its last part, so the fourth step still reports
        // speed 25 although the car is no longer moving.
        EXPECT_EQ(car.isMoving(), step < 4);
    }
    EXPECT_EQ(car.drive(), (Car::Drive{Car::Pwm{0, 0}}));
    EXPECT_EQ(car.moveLeft(), 0);
    run(0.5);
    EXPECT_NEAR(car.position().x, 104, 1e-9);
    EXPECT_EQ(car.wheelSpeed(), (Car::Wheels<double>{0, 0}));
}

TEST_F(VirtualCutebotTest, MovesOfNothingAndTooFarAndBackwards) {
    car.move(0);
    run(0.01);
    EXPECT_FALSE(car.isMoving());
    EXPECT_EQ(car.position(), (Car::Point{94, 28}));

    car.move(10000);
    // The 10000 is clamped to 6000 units. No step follows, so the next command replaces this move
    // before it has rolled anything.
    EXPECT_EQ(car.moveLeft(), 6000);
    EXPECT_EQ(car.moveRight(), 6000);

    car.move(-15);
    finishMove();
    EXPECT_NEAR(car.position().x, 94 - 15, 1e-9);
    // One turn of the wheel is 15 units, so rolling back 15 gives -360 degrees on both wheels.
    EXPECT_EQ(car.encoderDegrees(), (Car::Wheels<std::int32_t>{-360, -360}));
    car.resetEncoders();
    EXPECT_EQ(car.encoderDegrees(), (Car::Wheels<std::int32_t>{0, 0}));
}

TEST_F(VirtualCutebotTest, TurnsRollTheirArcAndChangeTheHeading) {
    // The wheels are 9.6 apart. In a pivot one wheel stands and the other rolls an arc of radius
    // 9.6; in a spin both roll in opposite directions with half that radius, hence quarter / 2.
    const double quarter = std::numbers::pi / 2 * 9.6;
    struct Case {
        int degrees;
        bool pivot;
        double left;
        double right;
        double heading;
    };
    // A positive angle drives the left wheel forward and raises the heading, which is kept within
    // one circle: -90 ends at 270. A turn of 450 rolls five quarters and ends at 90.
    const Case cases[] = {
        {90, false, quarter / 2, -quarter / 2, 90},
        {-90, false, -quarter / 2, quarter / 2, 270},
        {90, true, quarter, 0, 90},
        {-90, true, 0, quarter, 270},
        {0, true, 0, 0, 0},
        {450, false, 5 * quarter / 2, -5 * quarter / 2, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.degrees << (c.pivot ? " pivot" : " spin"));
        car.placeAtStart();
        car.resetEncoders();
        car.turn(c.degrees, c.pivot);
        // The remaining arcs are set by the command itself, so they can be read before the first
        // step.
        EXPECT_DOUBLE_EQ(car.moveLeft(), c.left);
        EXPECT_DOUBLE_EQ(car.moveRight(), c.right);
        finishMove();
        EXPECT_NEAR(car.travelled().left, c.left, 1e-9);
        EXPECT_NEAR(car.travelled().right, c.right, 1e-9);
        EXPECT_NEAR(car.heading(), c.heading, 1e-9);
    }
    // A spin of 90 degrees rolls each wheel a quarter of the turning circle, 7.54.
    EXPECT_NEAR(quarter / 2, 7.54, 0.005);
}

TEST_F(VirtualCutebotTest, ASpinStaysInPlaceAndTurnsAreClamped) {
    car.turn(90, false);
    finishMove();
    EXPECT_NEAR(car.position().x, 94, 1e-9);
    EXPECT_NEAR(car.position().y, 28, 1e-9);
    car.turn(100000, false);
    // 100000 degrees are cut to 3600, ten full turns, which is about 301.6 units for each wheel.
    EXPECT_DOUBLE_EQ(car.moveLeft(), 3600 * std::numbers::pi / 180 * 9.6 / 2);
}

TEST_F(VirtualCutebotTest, AnObstacleStopsTheCarButNotItsWheels) {
    car.setTrack(Car::Track::empty);
    car.setPwm(100, 100);
    // Three seconds at 60 a second would carry the car from x 50 to 230, well past the obstacle.
    run(3);
    ASSERT_TRUE(car.crashed());
    const Car::Point stopped = car.position();
    // The obstacle begins at x 150; the car's centre keeps 6 away from it.
    EXPECT_LT(stopped.x, 144);
    // A step at this power is 0.6 units. One that would bring the car too close is not made, so it
    // stops less than a step short of 144.
    EXPECT_GT(stopped.x, 143);
    const std::int32_t counted = car.encoderDegrees().left;
    run(1);
    // A crashed car keeps its exact position while the wheels go on slipping, so the encoders
    // cannot be used to tell where it is.
    EXPECT_EQ(car.position(), stopped);
    // A second at full power rolls 60 units, four turns of the wheel.
    EXPECT_NEAR(car.encoderDegrees().left, counted + 1440, 1);
    EXPECT_EQ(car.sonarDistance(), 2);

    car.setPwm(-50, -50);
    // Backing away is possible at once, and the first free step clears the crash.
    run(0.1);
    EXPECT_FALSE(car.crashed());
    EXPECT_LT(car.position().x, stopped.x);
}

// The centre stays at least 6 inside the edge at x 200, so 194 is the limit; the car gets there in
// under two seconds.
TEST_F(VirtualCutebotTest, TheFieldEdgeStopsTheCar) {
    car.setPwm(100, 100);
    run(3);
    EXPECT_TRUE(car.crashed());
    EXPECT_LE(car.position().x, 194);
    EXPECT_GT(car.position().x, 193);
    EXPECT_EQ(car.sonarDistance(), 2);
}

TEST_F(VirtualCutebotTest, ATrackChangePlacesTheCarButKeepsDriveAndCounters) {
    // Unequal power curves the path, so the heading has left 0 before the track change sets it
    // back.
    car.setPwm(50, 30);
    run(0.5);
    const Car::Wheels<double> travelled = car.travelled();
    car.setTrack(Car::Track::square);
    EXPECT_EQ(car.position(), (Car::Point{60, 25}));
    EXPECT_EQ(car.heading(), 0);
    // The speed is 0 until the next step works it out again from the drive that was kept.
    EXPECT_EQ(car.wheelSpeed(), (Car::Wheels<double>{0, 0}));
    EXPECT_EQ(car.drive(), (Car::Drive{Car::Pwm{50, 30}}));
    EXPECT_EQ(car.travelled(), travelled);
    EXPECT_EQ(car.obstacles(), (std::vector<Car::Rect>{{92, 60, 16, 20}}));
}

TEST(VirtualCutebotSensors, EachTrackStartSeesItsLineAndMeasuresTheSonar) {
    struct Case {
        Car::Track track;
        Car::Point start;
        std::array<bool, 4> sensors;
        std::array<int, 4> readings;
        int sonar;
    };
    // A sensor over the line reads 86 and one beside it 200. On the three line tracks the start x
    // and the sonar add up to 194, as in 94 + 100, because nothing stands before the field edge;
    // on the empty track the obstacle is nearer and gives 93.
    const Case cases[] = {
        {Car::Track::oval, {94, 28}, {false, true, true, false}, {200, 86, 86, 200}, 100},
        {Car::Track::eight, {52, 30}, {false, true, true, false}, {200, 86, 86, 200}, 142},
        {Car::Track::square, {60, 25}, {false, true, true, false}, {200, 86, 86, 200}, 134},
        {Car::Track::empty, {50, 70}, {false, false, false, false}, {200, 200, 200, 200}, 93},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Car::title(c.track));
        Car car;
        car.setTrack(c.track);
        EXPECT_EQ(car.position(), c.start);
        EXPECT_EQ(car.lineSensors(), c.sensors);
        EXPECT_EQ(car.lineSensorValues(), c.readings);
        EXPECT_EQ(car.sonarDistance(), c.sonar);
    }
}

TEST(VirtualCutebotSensors, DistancesToTheLine) {
    Car car;
    car.setTrack(Car::Track::square);
    // The line has a corner at 30, 25. The point 0, 25 is 30 away from it, 100, 70 lies 45 from
    // the side at y 25, and 27, 21 is off by 3 and 4, which makes 5.
    EXPECT_DOUBLE_EQ(car.distanceToLine(0, 25), 30);
    EXPECT_DOUBLE_EQ(car.distanceToLine(100, 70), 45);
    EXPECT_DOUBLE_EQ(car.distanceToLine(30, 25), 0);
    EXPECT_DOUBLE_EQ(car.distanceToLine(27, 21), 5);
    car.setTrack(Car::Track::empty);
    // With no line the distance is infinite, while the line position falls back to 0, the value of
    // a centred line as well.
    EXPECT_EQ(car.distanceToLine(100, 70), std::numeric_limits<double>::infinity());
    EXPECT_EQ(car.linePosition(), 0);
}

TEST_F(VirtualCutebotTest, TheLinePositionFollowsASidewaysShift) {
    struct Case {
        int shift;
        int position;
        std::array<bool, 4> sensors;
    };
    // A shift towards +y leaves the line on the side of the negative sensor offsets.
    const Case cases[] = {
        {0, 0, {false, true, true, false}},
        {1, -1000, {false, true, false, false}},
        {-1, 1000, {false, false, true, false}},
        {2, -2000, {true, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shift);
        car.setTrack(Car::Track::square);
        // The car cannot move sideways, so it turns to face +y, rolls the shift and turns back. A
        // negative shift makes it reverse.
        car.turn(90, false);
        finishMove();
        car.move(c.shift);
        finishMove();
        car.turn(-90, false);
        finishMove();
        EXPECT_NEAR(car.position().y, 25 + c.shift, 1e-6);
        // A unit of shift is worth 1000. The margin of 50 takes up the small errors left by the
        // two turns and the move.
        EXPECT_NEAR(car.linePosition(), c.position, 50);
        EXPECT_EQ(car.lineSensors(), c.sensors);
    }
}

TEST(VirtualCutebotStart, EveryCommandMarksTheCarUsed) {
    // The unary plus turns each lambda into a plain function pointer. Without it every lambda has
    // its own type and the list could not be deduced.
    const auto commands = {
        +[](Car& c) { c.setPwm(0, 0); }, +[](Car& c) { c.setCruise(0, 0); },
        +[](Car& c) { c.move(0); },      +[](Car& c) { c.turn(0, false); },
        +[](Car& c) { c.touch(); },      +[](Car& c) { c.resetEncoders(); },
    };
    for (auto command : commands) {
        Car fresh;
        fresh.step(0);
        // Stepping and choosing a track do not count as use, whereas commands that move nothing
        // do, such as power 0 or a move of 0.
        fresh.setTrack(Car::Track::eight);
        EXPECT_FALSE(fresh.used());
        command(fresh);
        EXPECT_TRUE(fresh.used());
    }
}

} // namespace
} // namespace tarvik
