/*
 * Checks how drags, wheel turns and direct calls become encoder steps, and how each step is played
 * out on inputs 5 and 6. ManualBoardTimer stands in for real time, so the phases move only when a
 * test calls advance(); it is created before the rig in each test. steps() reads the simulator's
 * net count, while z.input() shows the two lines at the current moment.
 */
#include "ManualBoardTimer.h"
#include "ZariZezRig.h"
#include "simulation/EncoderLines.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

namespace tarvik::testing {
namespace {

using namespace std::chrono_literals;
using Part = ZariZezBoardArea::Part;

// The simulator has no entry for the encoder before its first step, which counts as zero. Steps
// back lower the count.
std::int64_t steps(ZariZezRig& z) {
    const auto& all = z.rig.sim->encoderSteps();
    const auto found = all.find(ZariZezBoardView::encoderKey);
    return found == all.end() ? 0 : found->second;
}

TEST(ZariZezEncoder, DragsTurnOneStepPerFourteenPointsAndAtMostOnePerUpdate) {
    ManualBoardTimer timer;
    ZariZezRig z;
    const QPoint knob = ZariZezBoardArea::target(Part::encoder).center().toPoint();
    QTest::mousePress(z.area, Qt::LeftButton, {}, knob);
    EXPECT_TRUE(z.input(4));
    EXPECT_EQ(z.ai(5), 93);
    QTest::mouseMove(z.area, knob - QPoint(0, 3));
    EXPECT_EQ(steps(z), 0);
    EXPECT_TRUE(z.input(4)) << "3 points are still a click";
    QTest::mouseMove(z.area, knob - QPoint(0, 14));
    EXPECT_EQ(steps(z), 1);
    EXPECT_FALSE(z.input(4)) << "the first step lets the button go";
    EXPECT_EQ(z.ai(5), 0);
    // The 40 points hold more than two steps of 14, but one update gives one step and the rest is
    // dropped. Counting starts anew at 54, so 67 is 13 points on and does nothing, while 68
    // completes the next step.
    QTest::mouseMove(z.area, knob - QPoint(0, 54));
    EXPECT_EQ(steps(z), 2) << "a jump of 40 points is one step";
    QTest::mouseMove(z.area, knob - QPoint(0, 67));
    EXPECT_EQ(steps(z), 2);
    QTest::mouseMove(z.area, knob - QPoint(0, 68));
    EXPECT_EQ(steps(z), 3);
    QTest::mouseMove(z.area, knob - QPoint(0, 40));
    EXPECT_EQ(steps(z), 2) << "downwards turns back";
    QTest::mouseRelease(z.area, Qt::LeftButton, {}, knob - QPoint(0, 40));
    // Three steps up and one back leave two, at 18 degrees each.
    EXPECT_EQ(z.board->state().encoderAngle, 36);
    EXPECT_FALSE(z.board->state().encoderMoved);
}

TEST(ZariZezEncoder, EachStepIsAFullQuadratureCycle) {
    struct Case {
        int direction;
        // The states of inputs 5 and 6 at 0, 15, 30 and 45 ms. The direction shows in which line
        // rises first; both end low.
        std::array<std::pair<bool, bool>, 4> lines;
    };
    const Case cases[] = {
        {1, {{{true, false}, {true, true}, {false, true}, {false, false}}}},
        {-1, {{{false, true}, {true, true}, {true, false}, {false, false}}}},
    };
    for (const Case& c : cases) {
        ManualBoardTimer timer;
        ZariZezRig z;
        z.board->stepEncoder(c.direction);
        for (int t = 0; t < 4; ++t) {
            if (t > 0) {
                // One millisecond before each change the previous state must still hold, which
                // pins the change to the full 15 ms.
                timer.advance(14ms);
                EXPECT_EQ(std::make_pair(z.input(5), z.input(6)), c.lines[std::size_t(t - 1)]);
                timer.advance(1ms);
            }
            EXPECT_EQ(std::make_pair(z.input(5), z.input(6)), c.lines[std::size_t(t)])
                << c.direction << " at " << 15 * t << " ms";
        }
        EXPECT_EQ(z.board->encoderPhase(), 0);
        // After the fourth state no timer may be left over to move the lines again.
        EXPECT_EQ(timer.pending(), 0u);
    }
}

TEST(ZariZezEncoder, APhaseSequenceOutlivesItsView) {
    ManualBoardTimer timer;
    ZariZezRig z;
    z.board->stepEncoder(1);
    timer.advance(15ms);
    // The view goes while both lines are high. The rest of the sequence must still run, or the
    // program would see the inputs stuck on.
    z.view.reset();
    timer.advance(30ms);
    EXPECT_FALSE(z.input(5));
    EXPECT_FALSE(z.input(6));
}

TEST(ZariZezEncoder, TheWheelTurnsWhatThePointerRestsOn) {
    ManualBoardTimer timer;
    ZariZezRig z;
    EXPECT_TRUE(z.board->scrollMonitorInstalled());
    // The event's own position is always (5, 5); what turns is decided by the part the last
    // mouseMove() left the pointer on.
    const auto wheel = [&z](QPoint angle, QPoint pixels = {}) {
        QWheelEvent event(QPointF(5, 5), z.area->mapToGlobal(QPointF(5, 5)), pixels, angle,
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(z.area, &event);
        return event.isAccepted();
    };
    // Over nothing and over S6 the wheel passes on untouched.
    QTest::mouseMove(z.area, ZariZezBoardArea::target(Part::s6).center().toPoint());
    EXPECT_EQ(z.board->state().hovering, QStringLiteral("s6"));
    EXPECT_FALSE(z.board->handleScroll(1, false));
    wheel({0, 120});
    EXPECT_EQ(z.board->state().pot, 0.5);

    QTest::mouseMove(z.area, ZariZezBoardArea::target(Part::pot).center().toPoint());
    // Eight notches of 120 add 0.2, so one notch is 0.025; 0.7 * 1023 is 716.1, sent as 716.
    for (int i = 0; i < 8; ++i) {
        wheel({0, 120});
    }
    EXPECT_NEAR(z.board->state().pot, 0.7, 1e-9);
    EXPECT_EQ(z.ai(0), 716);
    // With no angle the pixel distance counts: 40 pixels down take off 0.1.
    wheel({0, 0}, {0, -40});
    EXPECT_NEAR(z.board->state().pot, 0.6, 1e-9);

    QTest::mouseMove(z.area, ZariZezBoardArea::target(Part::encoder).center().toPoint());
    // A scroll of 1 counts as 10 points of the 14 a step needs. The first call is taken but gives
    // no step; the second makes 20, one step with 6 left.
    EXPECT_TRUE(z.board->handleScroll(1, false));
    EXPECT_EQ(steps(z), 0);
    EXPECT_TRUE(z.board->handleScroll(1, false));
    EXPECT_EQ(steps(z), 1);
    EXPECT_TRUE(z.board->handleScroll(0.8, false)); // 6 left + 8
    EXPECT_EQ(steps(z), 2);

    z.view->hide();
    EXPECT_FALSE(z.board->scrollMonitorInstalled());
}

} // namespace
} // namespace tarvik::testing
