/*
 * Clicks on the drawn micro:bit board and checks which digital inputs reach the simulator. Each
 * test builds a fresh rig, feeds the view a snapshot where its state matters, sends mouse events
 * to the board area and reads the inputs back. The view decides by the last snapshot shown, so a
 * changed snapshot has no effect until it is passed to `show`. An unchanged `performed` count
 * proves that an action sent nothing.
 */
#include "MicrobitRig.h"
#include "simulation/MicrobitBoardArea.h"

#include <QTest>

namespace tarvik::testing {
namespace {

// Points in the board widget's own coordinates, each inside the control it names.
constexpr QPoint buttonA{47, 132};
constexpr QPoint buttonB{297, 132};
constexpr QPoint ringP0{44, 248};

TEST(MicrobitBoardView, ButtonAHoldsItsInputWhilePressed) {
    MicrobitRig m;
    ASSERT_NE(m.board, nullptr);
    MicrobitBoardArea* area = m.board->board();
    QTest::mousePress(area, Qt::LeftButton, {}, buttonA);
    EXPECT_TRUE(m.input(0));
    // Taken after the press, so that moving the mouse within the button can be shown to send
    // nothing more.
    const int sent = m.rig.performed;
    QTest::mouseMove(area, buttonA + QPoint(5, 3));
    EXPECT_EQ(m.rig.performed, sent);
    QTest::mouseRelease(area, Qt::LeftButton, {}, buttonA + QPoint(5, 3));
    EXPECT_FALSE(m.input(0));
    EXPECT_TRUE(m.board->state().held.empty());
}

TEST(MicrobitBoardView, APressEndsOnItsOwnInputsWhereverItIsReleased) {
    MicrobitRig m;
    // B's input is turned on directly in the simulator. If the release acted on the button under
    // the mouse, it would turn this input off.
    m.rig.sim->setDigitalInput(1, true);
    QTest::mousePress(m.board->board(), Qt::LeftButton, {}, buttonA);
    QTest::mouseRelease(m.board->board(), Qt::LeftButton, {}, buttonB);
    EXPECT_FALSE(m.input(0));
    EXPECT_TRUE(m.input(1));
}

TEST(MicrobitBoardView, SwitchModeTogglesAndTheReleaseSendsNothing) {
    MicrobitRig m;
    m.rig.settings.setSwitches(true);
    VirtualBoard::Snapshot s = m.rig.snapshot();
    s.di[0] = false;
    m.show(s);
    QTest::mousePress(m.board->board(), Qt::LeftButton, {}, buttonA);
    // The press has already done the toggling. A release that acted as in the normal mode would
    // switch the input off again.
    const int sent = m.rig.performed;
    QTest::mouseRelease(m.board->board(), Qt::LeftButton, {}, buttonA);
    EXPECT_EQ(m.rig.performed, sent);
    EXPECT_TRUE(m.input(0));
    // Lit while the snapshot shows DI0 on, then turned off by the next click.
    s.di[0] = true;
    m.show(s);
    const QImage lit = m.board->board()->grab().toImage();
    EXPECT_GT(lit.pixelColor(buttonA).blue(), 180);
    EXPECT_LT(lit.pixelColor(buttonA).red(), 60);
    QTest::mouseClick(m.board->board(), Qt::LeftButton, {}, buttonA);
    EXPECT_FALSE(m.input(0));
}

// The group acts as one switch: with DI0 on and DI1 off it is not fully on, so both go on; only
// from on and on do both go off.
TEST(MicrobitBoardView, AGroupInSwitchModeTurnsOffOnlyWhenAllAreOn) {
    struct Case {
        bool a, b, expected;
    };
    for (const Case c :
         {Case{true, true, false}, Case{true, false, true}, Case{false, false, true}}) {
        MicrobitRig m;
        m.rig.settings.setSwitches(true);
        // The starting states are set in the snapshot alone, which is where the view looks to
        // choose the direction.
        VirtualBoard::Snapshot s = m.rig.snapshot();
        s.di[0] = c.a;
        s.di[1] = c.b;
        m.show(s);
        m.board->pressGroup({0, 1});
        // Inputs are read after the release, so a value of on must have outlasted the press.
        m.board->releaseGroup({0, 1});
        EXPECT_EQ(m.input(0), c.expected) << c.a << c.b;
        EXPECT_EQ(m.input(1), c.expected) << c.a << c.b;
    }
}

TEST(MicrobitBoardView, RingPinsTakeClicksOnlyWhenNothingElseSetsThem) {
    MicrobitRig m;
    MicrobitBoardArea* area = m.board->board();
    VirtualBoard::Snapshot s = m.rig.snapshot();
    // Clears all outputs, PWM values and analog readings, so each case below adds just one reason
    // for the ring to refuse clicks.
    for (auto& out : s.dout) {
        out.reset();
    }
    for (auto& p : s.pwm) {
        p.reset();
    }
    std::fill(s.ai.begin(), s.ai.end(), std::nullopt);
    m.show(s);
    EXPECT_EQ(area->ringHelp(0), QStringLiteral("Kroužek P0 · kliknutí = DI3 (klávesa 4)"));

    struct Case {
        std::optional<bool> dout;
        std::optional<std::int16_t> pwm;
        bool wired;
        const char* help;
    };
    // An output driven to 0 blocks the ring just as one driven to 1 does: what counts is that the
    // output has a value. In the last case nothing is driven, but the wired analog input alone is
    // enough.
    const Case cases[] = {
        {true, std::nullopt, false, "Kroužek P0 · DO0 = 1"},
        {false, std::nullopt, false, "Kroužek P0 · DO0 = 0"},
        {std::nullopt, std::int16_t(100), false, "Kroužek P0 · PWM 100 / 255"},
        {std::nullopt, std::nullopt, true, "Kroužek P0"},
    };
    for (const Case& c : cases) {
        VirtualBoard::Snapshot driven = s;
        driven.dout[0] = c.dout;
        driven.pwm[0] = c.pwm;
        // The wiring has to change before `show`, because the ring takes it into account with the
        // next snapshot.
        wireAnalogInputs(*m.fake, c.wired ? std::set<int>{0} : std::set<int>{});
        m.show(driven);
        QTest::mousePress(area, Qt::LeftButton, {}, ringP0);
        // Checked with the mouse still down, when a working ring would hold DI3 on.
        EXPECT_FALSE(m.input(3)) << c.help;
        QTest::mouseRelease(area, Qt::LeftButton, {}, ringP0);
        EXPECT_EQ(area->ringHelp(0), QString::fromUtf8(c.help));
    }
    // Undriven again: clickable with the next snapshot.
    wireAnalogInputs(*m.fake, {});
    // A reading on the analog input is not a reason to refuse: the help shows both the value 512
    // and the click.
    s.ai[0] = 512;
    m.show(s);
    EXPECT_EQ(area->ringHelp(0),
              QStringLiteral("Kroužek P0 · AI0 = 512 · kliknutí = DI3 (klávesa 4)"));
    QTest::mousePress(area, Qt::LeftButton, {}, ringP0);
    EXPECT_TRUE(m.input(3));
    QTest::mouseRelease(area, Qt::LeftButton, {}, ringP0);
}

// The key is the input's number plus one, so DI0 is on key 1. A point outside the controls gives
// an empty text.
TEST(MicrobitBoardView, HelpTextsNameInputAndKey) {
    MicrobitRig m;
    MicrobitBoardArea* area = m.board->board();
    EXPECT_EQ(area->helpAt(buttonA), QStringLiteral("Tlačítko A = DI0 (klávesa 1)"));
    EXPECT_EQ(area->helpAt(buttonB), QStringLiteral("Tlačítko B = DI1 (klávesa 2)"));
    EXPECT_EQ(area->helpAt({172, 34}), QStringLiteral("Dotykové logo V2 = DI2 (klávesa 3)"));
    EXPECT_TRUE(area->helpAt({5, 200}).isEmpty());
}

// A hidden widget gets no mouse release, so hiding has to end the press itself or the input would
// stay on.
TEST(MicrobitBoardView, APressEndsWhenTheBoardHides) {
    MicrobitRig m;
    QTest::mousePress(m.board->board(), Qt::LeftButton, {}, buttonA);
    EXPECT_TRUE(m.input(0));
    m.board->board()->hide();
    EXPECT_FALSE(m.input(0));
    EXPECT_TRUE(m.board->state().held.empty());
}

TEST(MicrobitBoardView, SpeakerAndMicrophoneReadings) {
    VirtualBoard::Snapshot s;
    // Neither the Speaker entry without values nor a Tone whose first value is 0 counts as sound;
    // the same 440 with a first value of 1 does.
    s.tones = {{-6, "Speaker", {}}, {2, "Tone", {0, 440}}};
    EXPECT_FALSE(MicrobitBoardView::speakerActive(s));
    s.tones.push_back({3, "Tone", {1, 440}});
    EXPECT_TRUE(MicrobitBoardView::speakerActive(s));

    MicrobitRig m;
    VirtualBoard::Snapshot quiet = m.rig.snapshot();
    // The limit is exclusive: 90 is still quiet, 91 is loud.
    quiet.microbitSoundLevel = 90;
    m.show(quiet);
    EXPECT_FALSE(m.board->micActive());
    quiet.microbitSoundLevel = 91;
    m.show(quiet);
    EXPECT_TRUE(m.board->micActive());
}

TEST(MicrobitBoardView, WithoutASimulationOnlyTheViewChanges) {
    MicrobitRig m;
    m.rig.running = false;
    const int sent = m.rig.performed;
    m.board->pressGroup({0});
    EXPECT_EQ(m.rig.performed, sent);
    EXPECT_FALSE(m.input(0));
    // The press is still recorded in the view's state, so the release has something to clear.
    EXPECT_TRUE(m.board->state().held.contains(0));
    m.board->releaseGroup({0});
    EXPECT_TRUE(m.board->state().held.empty());
}

} // namespace
} // namespace tarvik::testing
