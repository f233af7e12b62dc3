/*
 * Checks how captured samples and panel settings become the start of the visible window, the
 * status texts and the channel settings. Tests put samples into a ScopeCapture and settings into a
 * ScopeState, then ask a ScopeLogic that points to both. windowStart() is more than a query: it
 * stores the window it holds in shownStart and leaves the trigger result in the state, where the
 * status line picks it up, so the order of calls matters. At the default 20 ms/div the window is
 * ten divisions, or 200 ms, which is the basis of nearly all the expected numbers. The last tests
 * cover number texts, the status colour and the defaults of ScopeState.
 */
#include "signals/ScopeLogic.h"

#include "signals/ScopeState.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvik {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

/// A capture and its settings under one panel's logic; the default time base is 20 ms/div.
struct LogicFixture : ::testing::Test {
    ScopeCapture capture;
    ScopeState view;
    // Without a value nothing is running. Tests assign it after `logic` exists, which works
    // because the lambda below reads the member at the time of the call.
    std::optional<ScopeLogic::DigitalOutputs> outputs;
    // Holds pointers to the two members above and captures `this`, so it has to be declared after
    // them: members are destroyed in reverse order, and the logic goes first.
    ScopeLogic logic{{&capture, &view, 0, true, QStringLiteral("Spusť simulaci (▶)"), nullptr,
                      [this] { return outputs; }}};

    /// Channel 0 a 0/1 square wave of period 40 ms (high from 20 ms in each period), one
    /// sample per ms from `from` to `to`.
    void square(int from, int to) {
        // The value depends on t alone, so square(0, 195) followed by square(196, 220) gives one
        // wave without a break in phase. Rising edges fall at 20, 60, 100 ms and so on, falling
        // edges at 40, 80, 120 ms.
        for (int t = from; t <= to; ++t) {
            capture.append(t, std::vector<double>{t % 40 >= 20 ? 1.0 : 0.0});
        }
    }
    // Starts at time 0 on each call, so a second call without clearing sends the time backwards.
    void constant(double value, int to) {
        for (int t = 0; t <= to; ++t) {
            capture.append(t, std::vector<double>{value});
        }
    }
};

// With no samples there is no window in any mode, and the call must leave the held start and the
// trigger flag as they were. The odd start of 7 would show up any overwriting.
TEST_F(LogicFixture, AnEmptyCaptureShowsTheGridAloneAndTouchesNothing) {
    view.shownStart = 7;
    view.triggered = true;
    for (const ScopeState::Mode mode : ScopeState::allModes) {
        view.setMode(mode);
        EXPECT_EQ(logic.windowStart(), std::nullopt);
    }
    EXPECT_EQ(view.shownStart, 7.0);
    EXPECT_TRUE(view.triggered);
}

// Each row sets mode, single, running, signal and held start, then checks the returned window,
// what is held afterwards and the status. The triggered start (220 - 20) and the free-running
// start (400 - 200) are both 200 here, so in automatic mode it is the status that tells the two
// apart.
TEST_F(LogicFixture, EachRowOfTheStateTable) {
    struct Case {
        const char* row;
        ScopeState::Mode mode;
        bool single;
        bool running;
        bool crossing;
        std::optional<double> held;
        std::optional<double> start;
        std::optional<double> heldAfter;
        const char* status;
    };
    using M = ScopeState::Mode;
    // With the square wave up to 400 ms, the latest rising edge at least 9 divisions (180 ms)
    // before the newest sample is at 220 ms: the window starts one division earlier.
    const Case cases[] = {
        {"auto, crossing", M::automatic, false, true, true, std::nullopt, 200, 200, "TRIG'D"},
        {"auto, none", M::automatic, false, true, false, std::nullopt, 200, 200, "AUTO"},
        {"normal, crossing", M::normal, false, true, true, 5, 200, 200, "TRIG'D"},
        {"normal, none, held", M::normal, false, true, false, 5, 5, 5, "ČEKÁM NA TRIGGER"},
        {"normal, none", M::normal, false, true, false, std::nullopt, std::nullopt, std::nullopt,
         "ČEKÁM NA TRIGGER"},
        {"single, none", M::automatic, true, true, false, std::nullopt, std::nullopt, std::nullopt,
         "SINGLE – čekám na trigger"},
        {"stopped, held", M::automatic, false, false, true, 5, 5, 5, "STOP"},
        {"stopped", M::automatic, false, false, true, std::nullopt, 200, std::nullopt, "STOP"},
    };
    for (const Case& c : cases) {
        capture.clear();
        c.crossing ? square(0, 400) : constant(0.0, 400);
        view.setMode(c.mode);
        view.setSingle(c.single);
        view.setRunning(c.running);
        view.shownStart = c.held;
        // Reset for each row, so that TRIG'D can come only from this row's windowStart() and not
        // from the row before.
        view.triggered = false;
        EXPECT_EQ(logic.windowStart(), c.start) << c.row;
        EXPECT_EQ(view.shownStart, c.heldAfter) << c.row;
        // Has to come after windowStart(), which decides whether the sweep was triggered.
        EXPECT_EQ(logic.statusLine(), QString::fromUtf8(c.status) + "   20 ms/dílek") << c.row;
    }
}

// Follows a single shot through its whole life: armed, waiting, caught, stopped and started again.
// The shot disarms `single` at once but leaves `running` set until the event loop turns, so a
// drawing that asked for the window still sees a running scope.
TEST_F(LogicFixture, ASingleShotHoldsItsWindowAndStopsOneTurnLater) {
    QSignalSpy stopped(&view, &ScopeState::runningChanged);
    // A trigger needs 9 divisions of samples after it. The edge at 20 ms needs samples up to 20 +
    // 180 = 200 ms, and 195 falls short.
    square(0, 195);
    logic.armSingle();
    EXPECT_EQ(logic.windowStart(), std::nullopt) << "the only edge, at 20 ms, is too new";
    // Now edges up to 220 - 180 = 40 ms qualify. The one at 20 ms is the latest of them, and the
    // window starts one division before it, at 0.
    square(196, 220);
    EXPECT_EQ(logic.windowStart(), 0.0) << "[t - 1 div, t + 9 div] for the edge at 20 ms";
    EXPECT_FALSE(view.single());
    EXPECT_TRUE(view.running()) << "the drawing in progress still runs";
    EXPECT_EQ(logic.statusLine(), QStringLiteral("TRIG'D   20 ms/dílek"));
    // Delivers the queued stop; without this turn of the event loop running() would still be true.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.running());
    EXPECT_EQ(logic.statusLine(), QStringLiteral("STOP   20 ms/dílek"));
    // New samples with newer edges must not move the window of a stopped scope.
    square(221, 600);
    EXPECT_EQ(logic.windowStart(), 0.0) << "the shot stays on the screen";

    logic.toggleRun();
    EXPECT_TRUE(view.running());
    // With the newest sample at 600 ms, edges up to 420 ms qualify. There is one at exactly 420,
    // so the start is 420 - 20 = 400.
    EXPECT_EQ(logic.windowStart(), 400.0) << "running again follows the latest edge";
}

// A constant signal has no crossing, so automatic mode shows the last 200 ms. At 150 ms the start
// would be -50 and is raised to 0; at 350 ms it is 350 - 200 = 150.
TEST_F(LogicFixture, FreeRunningShowsTheNewestTenDivisionsFromTimeZero) {
    constant(1.0, 150);
    EXPECT_EQ(logic.windowStart(), 0.0) << "newest below 10 divisions";
    constant(1.0, 0);
    capture.clear();
    constant(1.0, 350);
    EXPECT_EQ(logic.windowStart(), 150.0);
    EXPECT_FALSE(view.triggered);
}

// Normal mode holds its last triggered window when crossings stop, forgets it when the capture is
// cleared and then waits with no window at all.
TEST_F(LogicFixture, NormalModeKeepsItsLastWindowAndAfterClearingWaits) {
    view.setMode(ScopeState::Mode::normal);
    square(0, 400);
    EXPECT_EQ(logic.windowStart(), 200.0);
    // The wave's last rising edge is at 380 ms, 720 ms before the newest sample, which is too far
    // back to be found. The held 200 remains the answer.
    for (int t = 401; t <= 1100; ++t) {
        capture.append(t, std::vector<double>{0.0});
    }
    EXPECT_EQ(logic.windowStart(), 200.0) << "no crossing left in the search range";
    QSignalSpy revision(&logic, &ScopeLogic::revisionChanged);
    // Drops the held window along with the samples; otherwise the next windowStart() would return
    // the old 200 for the new signal. The revision goes up by one and is signalled once.
    logic.clearCapture();
    EXPECT_EQ(revision.count(), 1);
    EXPECT_EQ(logic.revision(), 1);
    constant(0.0, 300);
    EXPECT_EQ(logic.windowStart(), std::nullopt);

    // Stopping right after clearing follows the newest samples without holding them.
    logic.toggleRun();
    EXPECT_EQ(logic.windowStart(), 100.0);
    // The time goes back from 300 to 0 here, as when a run starts over. The start then follows the
    // new samples, 500 - 200 = 300, because the stopped scope held nothing.
    constant(0.0, 0);
    for (int t = 1; t <= 500; ++t) {
        capture.append(t, std::vector<double>{0.0});
    }
    EXPECT_EQ(logic.windowStart(), 300.0);
    EXPECT_EQ(view.shownStart, std::nullopt);
}

// Samples carry two channels here. Channel 0 goes from NaN to 1 at 100 ms, and channel 1 is NaN
// throughout; normal mode finds no trigger in either and returns no window.
TEST_F(LogicFixture, OnlyCrossingsBetweenNumbersOnTheTriggerChannelCount) {
    // A step from NaN to 1 is no crossing; neither is a channel without values.
    for (int t = 0; t <= 400; ++t) {
        capture.append(t, std::vector<double>{t < 100 ? nan : 1.0, nan});
    }
    view.setMode(ScopeState::Mode::normal);
    EXPECT_EQ(logic.windowStart(), std::nullopt);
    view.setTriggerChannel(1);
    EXPECT_EQ(logic.windowStart(), std::nullopt);
    view.setMode(ScopeState::Mode::automatic);
    EXPECT_EQ(logic.windowStart(), 200.0) << "auto free-runs";

    capture.clear();
    square(0, 400);
    view.setTriggerChannel(0);
    view.setEdge(ScopeCapture::Edge::falling);
    // The latest falling edge not newer than 400 - 180 = 220 ms is at 200, and one division
    // earlier is 180. The rising edge at 220 would have given 200, so the result shows that the
    // edge setting is obeyed.
    EXPECT_EQ(logic.windowStart(), 180.0) << "the falling edge at 200 ms";
}

// The time base is an index from 0 to 11, and a step beyond either end leaves it there. Changing
// it must not move a held window.
TEST_F(LogicFixture, TimeBaseStepsStopAtTheEnds) {
    struct Case {
        int from;
        bool longer;
        int to;
    } const cases[] = {{0, false, 0}, {4, false, 3}, {4, true, 5}, {11, true, 11}, {10, true, 11}};
    for (const Case& c : cases) {
        view.setTimeIndex(c.from);
        view.shownStart = 12;
        c.longer ? logic.longerTimeBase() : logic.shorterTimeBase();
        EXPECT_EQ(view.timeIndex(), c.to);
        EXPECT_EQ(view.shownStart, 12.0) << "a held window keeps its start";
    }
    view.setTimeIndex(9);
    // Index 9 is 1000 ms per division, which the text gives in seconds.
    EXPECT_EQ(logic.statusLine(), QStringLiteral("AUTO   1 s/dílek"));
}

// The range of the window is centred on the screen: the offset is minus the middle value divided
// by the scale. For 0..1 the scale is 0.2 and the offset -0.5 / 0.2 = -2.5; for 0..30000 it is
// -15000 / 5000 = -3. The scale depends on more than the span: 990..1010 spans 20 yet gets 50 per
// division, with an offset of -1000 / 50 = -20.
TEST_F(LogicFixture, AutomaticScalingFitsTheWindowsRange) {
    struct Case {
        double low;
        double high;
        double scale;
        double offset;
    } const cases[] = {
        {0, 0, 0.01, 0},    {5, 5, 0.2, -25},     {0, 1, 0.2, -2.5},
        {-100, 100, 50, 0}, {0, 30000, 5000, -3}, {990, 1010, 50, -20},
    };
    for (const Case& c : cases) {
        capture.clear();
        for (int t = 0; t <= 200; ++t) {
            // Alternates between the two limits, so both occur in the window from 0 to 200 ms.
            capture.append(t, std::vector<double>{t % 2 ? c.high : c.low});
        }
        view.setTriggerChannel(0);
        logic.autoScale(0);
        EXPECT_EQ(view.scale()[0], c.scale) << c.low << ".." << c.high;
        EXPECT_DOUBLE_EQ(view.offset()[0], c.offset) << c.low << ".." << c.high;
        // A negative zero compares equal to 0 and would pass the check above, so its sign bit is
        // looked at separately.
        EXPECT_FALSE(std::signbit(view.offset()[0]) && view.offset()[0] == 0);
        EXPECT_EQ(view.level(), (c.low + c.high) / 2) << "the trigger channel's level follows";
    }
    // The samples carry one value each, so channel 1 has nothing to measure. The level stays at
    // 1000, the middle of the last case, although channel 1 is now the trigger channel.
    view.setTriggerChannel(1);
    logic.autoScale(1);
    EXPECT_EQ(view.scale()[1], 1.0) << "no value: nothing changes";
    EXPECT_EQ(view.level(), 1000.0);
}

// Setting a source clears the samples and the held window, because old values would belong to
// another signal. An analogue input sets scale 200 and offset -2. For a digital output a scale
// above 50 goes back to 1, while the offset stays.
TEST_F(LogicFixture, ChoosingSourcesClearsAndSetsScales) {
    square(0, 100);
    view.shownStart = 10;
    QSignalSpy revision(&logic, &ScopeLogic::revisionChanged);
    logic.setSource(ScopeSource::analogIn(3), 1);
    EXPECT_EQ(capture.sources()[1], ScopeSource::analogIn(3));
    EXPECT_EQ(capture.sharedSources()[1], ScopeSource::analogIn(3)) << "published";
    EXPECT_TRUE(capture.times().empty());
    EXPECT_EQ(view.shownStart, std::nullopt);
    EXPECT_EQ(view.scale()[1], 200.0);
    EXPECT_EQ(view.offset()[1], -2.0);

    logic.setSource(ScopeSource::digitalOut(0), 1);
    EXPECT_EQ(view.scale()[1], 1.0);
    EXPECT_EQ(view.offset()[1], -2.0);
    view.setScale(2, 20);
    logic.setSource(ScopeSource::output(5, 1), 2);
    EXPECT_EQ(view.scale()[2], 20.0) << "50 and below stays";

    square(0, 100);
    view.shownStart = 10;
    // Removing a source clears the samples too, but keeps the held start and the channel's scale.
    logic.removeSource(1);
    EXPECT_EQ(capture.sharedSources()[1], std::nullopt);
    EXPECT_TRUE(capture.times().empty());
    EXPECT_EQ(view.shownStart, 10.0) << "kept by switching off";
    EXPECT_EQ(view.scale()[1], 1.0);
    // Three calls of setSource and one of removeSource, one signal for each.
    EXPECT_EQ(revision.count(), 4);
}

// Outputs without a value are not driven and are skipped; one that is driven false counts. The
// list below has values at 1, 2, 4, 5 and 6, and the four channels take the first four of these.
TEST_F(LogicFixture, DefaultChannelsAreTheFirstDrivenOutputsWhileNoChannelIsInUse) {
    logic.assignDefaultChannels();
    EXPECT_EQ(capture.sources(), ScopeCapture::Sources(4)) << "nothing runs";

    outputs = ScopeLogic::DigitalOutputs{std::nullopt, false, true, std::nullopt, true, true, true};
    square(0, 10);
    logic.assignDefaultChannels();
    EXPECT_EQ(capture.sharedSources(),
              (ScopeCapture::Sources{ScopeSource::digitalOut(1), ScopeSource::digitalOut(2),
                                     ScopeSource::digitalOut(4), ScopeSource::digitalOut(5)}));
    EXPECT_EQ(capture.times().size(), 11u) << "not cleared";

    // One free channel is not enough for the defaults to return: a channel the user switched off
    // stays off until all four are off.
    logic.removeSource(0);
    logic.assignDefaultChannels();
    EXPECT_EQ(capture.sources()[0], std::nullopt) << "another channel is in use";
    for (int c = 1; c < 4; ++c) {
        logic.removeSource(c);
    }
    logic.assignDefaultChannels();
    EXPECT_EQ(capture.sources()[0], ScopeSource::digitalOut(1)) << "all off brings them back";
}

// Whole numbers are written out up to 999999999; others, and 1e9, get three significant digits.
// Times from 1000 ms are divided by 1000 first, which swaps the last two rows: 1e9 ms is the whole
// number 1000000 s, while 999999999 ms is 999999.999 s and rounds to 1e+06.
TEST(ScopeLogicTest, NumberAndTimeTexts) {
    struct Case {
        double value;
        const char* number;
        const char* time;
    } const cases[] = {
        {20, "20", "20 ms"},
        {-3, "-3", "-3 ms"},
        {0.05, "0.05", "0.05 ms"},
        {1.5, "1.5", "1.5 ms"},
        {3333.3, "3.33e+03", "3.33 s"},
        {1000, "1000", "1 s"},
        {2500, "2500", "2.5 s"},
        {-0.0, "0", "0 ms"},
        {1e9, "1e+09", "1000000 s"},
        {999999999, "999999999", "1e+06 s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScopeLogic::numberText(c.value), QString::fromUtf8(c.number)) << c.value;
        EXPECT_EQ(ScopeLogic::timeText(c.value), QString::fromUtf8(c.time)) << c.value;
    }
}

// Stopped is red, triggered green and otherwise orange, whether or not the source runs. A stopped
// scope is red even with the trigger flag set.
TEST_F(LogicFixture, TheStatusColourFollowsTheSettingsAlone) {
    struct Case {
        bool sourceRunning;
        bool running;
        bool triggered;
        QColor colour;
    } const cases[] = {
        {true, true, true, ScopeLogic::green()},  {true, true, false, ScopeLogic::orange()},
        {true, false, true, ScopeLogic::red()},   {false, true, true, ScopeLogic::green()},
        {false, false, false, ScopeLogic::red()},
    };
    for (const Case& c : cases) {
        logic.source().running = c.sourceRunning;
        view.setRunning(c.running);
        view.triggered = c.triggered;
        EXPECT_EQ(logic.statusColour(), c.colour);
    }
    // The last case left the view stopped, so this also shows that the waiting text of an idle
    // source takes the place of STOP.
    logic.source().running = false;
    EXPECT_EQ(logic.statusLine(), QStringLiteral("Spusť simulaci (▶)   20 ms/dílek"));
}

// The default offsets lie two divisions apart, so that four 0/1 signals at scale 1 get separate
// lanes: channel 0 runs from 2.5 to 3.5 divisions above the centre, channel 1 from 0.5 to 1.5.
TEST(ScopeStateTest, DefaultsAndSilentEqualWrites) {
    ScopeState view;
    EXPECT_TRUE(view.running());
    EXPECT_FALSE(view.single());
    EXPECT_EQ(view.mode(), ScopeState::Mode::automatic);
    EXPECT_EQ(view.timeIndex(), 4);
    EXPECT_EQ(view.division(), 20.0);
    EXPECT_EQ(view.edge(), ScopeCapture::Edge::rising);
    EXPECT_EQ(view.level(), 0.5);
    EXPECT_EQ(view.scale(), (ScopeState::Channels{1, 1, 1, 1}));
    EXPECT_EQ(view.offset(), (ScopeState::Channels{2.5, 0.5, -1.5, -3.5}));
    EXPECT_FALSE(view.shownStart || view.triggered);

    QSignalSpy scale(&view, &ScopeState::scaleChanged);
    QSignalSpy level(&view, &ScopeState::levelChanged);
    // Writing the value already held emits nothing; only the change of scale from 1 to 5 counts
    // below.
    view.setScale(2, 1);
    view.setLevel(0.5);
    view.setScale(2, 5);
    EXPECT_EQ(scale.count(), 1);
    EXPECT_EQ(level.count(), 0);

    EXPECT_EQ(ScopeState::modeFromText("Normal"), ScopeState::Mode::normal);
    EXPECT_EQ(ScopeState::modeFromText("Auto"), ScopeState::Mode::automatic);
    // The match is case-sensitive, and an unknown text gives no mode rather than a default.
    EXPECT_EQ(ScopeState::modeFromText("auto"), std::nullopt);
}

} // namespace
} // namespace tarvik
