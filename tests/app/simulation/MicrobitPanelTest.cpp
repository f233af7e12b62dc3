/*
 * Operates the sensor, radio and pin controls beside the board and checks both what arrives in the
 * simulated micro:bit and what the controls display. Values go from a control into the view's
 * state and on to the simulator, while snapshots passed to `show` travel the other way and update
 * chips, legend and radio group. Claps and shakes are timed pulses; tests that check their end
 * install a manual timer and move time on themselves. That timer is declared before the rig, so it
 * is in place when the view starts a wait and outlives the view.
 */
#include "simulation/MicrobitPanel.h"
#include "ManualBoardTimer.h"
#include "MicrobitRig.h"
#include "simulation/GroupPressChip.h"
#include "simulation/MicrobitLegend.h"
#include "simulation/MicrobitTiltPad.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

namespace tarvik::testing {
namespace {

using namespace std::chrono_literals;

// Building the rig is enough: no control is touched, yet the simulator already holds the view's
// starting values. The temperature is in tenths of a degree, so 240 is 24.0 °C.
TEST(MicrobitPanel, ComingOnScreenPushesTheSensorValues) {
    MicrobitRig m;
    const SimMicrobit& bit = m.rig.sim->microbit;
    EXPECT_EQ(bit.light, 120);
    EXPECT_EQ(bit.temperature, 240);
    EXPECT_EQ(bit.sound, 25);
    EXPECT_EQ(bit.heading, 0);
}

TEST(MicrobitPanel, SlidersSendTheirValuesRounded) {
    MicrobitRig m;
    MicrobitPanel* panel = m.board->panel();
    // A reference into the running simulator, so each check reads the current value.
    const SimMicrobit& bit = m.rig.sim->microbit;
    struct Case {
        double celsius;
        std::int16_t tenths;
    };
    // Sliders count hundredths and the simulator takes tenths, with halves rounded away from zero:
    // 0.25 is slider 25, or 2.5 tenths, sent as 3, and -0.25 gives -3. 22.04 is 220.4 tenths, sent
    // as 220.
    for (const Case c : {Case{0.25, 3}, Case{-0.25, -3}, Case{-10, -100}, Case{22.04, 220}}) {
        // lround rather than a plain cast, because a product such as 22.04 * 100 can land just
        // below the whole number and would lose one step.
        panel->temperatureSlider()->setValue(int(std::lround(c.celsius * 100)));
        EXPECT_EQ(bit.temperature, c.tenths) << c.celsius;
    }
    EXPECT_EQ(panel->temperatureText()->text(), QStringLiteral("22.0°"));
    // 358.50 rounds up to 359, and 200.49 further down rounds to 200.
    panel->compassSlider()->setValue(35850);
    EXPECT_EQ(bit.heading, 359);
    EXPECT_EQ(panel->compassText()->text(), QStringLiteral("359°"));
    panel->lightSlider()->setValue(20049);
    EXPECT_EQ(bit.light, 200);
    EXPECT_EQ(panel->lightText()->text(), QStringLiteral("200"));
}

TEST(MicrobitPanel, LightAndTemperatureStayUnsentWhileACircuitFeedsThem) {
    MicrobitRig m;
    // Wired after the rig has pushed its starting values, so 120 and 240 are what the simulator
    // must keep. The text beside the slider still follows the hand.
    wireAnalogInputs(*m.fake, {3, 4});
    MicrobitPanel* panel = m.board->panel();
    panel->lightSlider()->setValue(5000);
    panel->temperatureSlider()->setValue(3000);
    EXPECT_EQ(m.rig.sim->microbit.light, 120);
    EXPECT_EQ(m.rig.sim->microbit.temperature, 240);
    EXPECT_EQ(panel->lightText()->text(), QStringLiteral("50"));
}

TEST(MicrobitPanel, AClapHoldsTheMicrophoneLoudForItsPulse) {
    ManualBoardTimer timer;
    MicrobitRig m;
    MicrobitPanel* panel = m.board->panel();
    const SimMicrobit& bit = m.rig.sim->microbit;
    QTest::mouseClick(panel->clapButton(), Qt::LeftButton);
    EXPECT_EQ(bit.sound, 245);
    EXPECT_TRUE(m.board->micActive());
    // Moving the slider during the pulse is remembered but not sent; the new value 60 arrives when
    // the pulse ends.
    panel->micSlider()->setValue(6000);
    EXPECT_EQ(bit.sound, 245);
    // The pulse lasts exactly 220 ms: it still holds after 219 and is over one millisecond later.
    timer.advance(219ms);
    EXPECT_TRUE(m.board->state().clapping);
    timer.advance(1ms);
    EXPECT_FALSE(m.board->state().clapping);
    EXPECT_EQ(bit.sound, 60);
    // The indicator also looks at the sound level in the snapshot, so a quiet one is shown before
    // checking that it is off.
    VirtualBoard::Snapshot s = m.rig.snapshot();
    s.microbitSoundLevel = 60;
    m.show(s);
    EXPECT_FALSE(m.board->micActive());
}

TEST(MicrobitPanel, AShakeSetsItsFlagAndTurnsTheDotOrange) {
    ManualBoardTimer timer;
    MicrobitRig m;
    MicrobitPanel* panel = m.board->panel();
    QTest::mouseClick(panel->shakeButton(), Qt::LeftButton);
    EXPECT_TRUE(m.rig.sim->microbit.shake);
    const QImage shaken = panel->tiltPad()->grab().toImage();
    // The pad's centre, where the dot sits while the board is level. The picture is taken before
    // time moves on, while the shake still lasts.
    const QColor dot = shaken.pixelColor(47, 47);
    EXPECT_GT(dot.red(), 200);
    EXPECT_LT(dot.blue(), 60);
    timer.advance(320ms);
    EXPECT_FALSE(m.rig.sim->microbit.shake);
    EXPECT_FALSE(m.board->state().shaking);
}

TEST(MicrobitPanel, APulseCutShortByTheViewGoingAwayStillResets) {
    ManualBoardTimer timer;
    MicrobitRig m;
    m.board->shake();
    m.board->clap();
    // Destroys the view in the middle of both pulses. The simulator belongs to the rig and stays,
    // so the reset values can still be read; `m.board` is not used after this.
    m.view.reset();
    EXPECT_FALSE(m.rig.sim->microbit.shake);
    EXPECT_EQ(m.rig.sim->microbit.sound, 25);
    timer.advance(1s); // The timers find their pulses ended and touch nothing.
}

TEST(MicrobitPanel, TheTiltPadFollowsTheDrag) {
    MicrobitRig m;
    MicrobitTiltPad* pad = m.board->panel()->tiltPad();
    struct Case {
        QPointF point;
        int roll, pitch;
    };
    // The centre is (47, 47) and 37 pixels make 90 degrees: at x = 65.5 the offset is 18.5, which
    // gives 45. Points farther out are held at 90, and upwards is negative pitch.
    for (const Case c : {Case{{47, 47}, 0, 0}, Case{{84, 47}, 90, 0}, Case{{200, 47}, 90, 0},
                         Case{{47, 10}, 0, -90}, Case{{65.5, 47}, 45, 0}}) {
        EXPECT_EQ(MicrobitTiltPad::tiltAt(c.point), std::make_pair(c.roll, c.pitch));
    }
    QTest::mousePress(pad, Qt::LeftButton, {}, QPoint(84, 47));
    // 46 pixels right and 37 up, so roll is limited to 90 and pitch reaches -90.
    QTest::mouseMove(pad, QPoint(93, 10));
    QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(93, 10));
    EXPECT_EQ(m.board->state().roll, 90);
    EXPECT_EQ(m.board->state().pitch, -90);
    EXPECT_EQ(pad->help(),
              QStringLiteral("Náklon desky (akcelerometr): táhni myší (Roll = 90°, Pitch = -90°)"));
    const SimMicrobit::Accel tilted = m.rig.sim->microbit.accel;
    EXPECT_NE(tilted, SimMicrobit::Accel{});
    QTest::mouseClick(m.board->panel()->levelButton(), Qt::LeftButton);
    EXPECT_EQ(m.board->state().roll, 0);
    EXPECT_EQ(m.board->state().pitch, 0);
    EXPECT_EQ(m.rig.sim->microbit.accel, SimMicrobit::Accel{});
}

TEST(MicrobitPanel, TheRadioSendsToTheGroupAndFollowsTheProgram) {
    MicrobitRig m;
    MicrobitPanel* panel = m.board->panel();
    panel->groupBox()->setValue(5);
    // The typed zeros are added to the 42 already in the field. The result is too large for a
    // 16-bit value, so the largest one, 32767, is sent.
    QTest::keyClicks(panel->valueField(), QStringLiteral("0000")); // "420000"
    QTest::mouseClick(panel->sendButton(), Qt::LeftButton);
    EXPECT_EQ(m.rig.sim->microbit.radio.at(5).value, 32767);
    EXPECT_EQ(m.rig.sim->microbit.radio.at(5).rssi, -42);
    EXPECT_EQ(panel->groupBox()->maximum(), 83);

    VirtualBoard::Snapshot s = m.rig.snapshot();
    // The chosen group 5 is not among the program's groups, so the first of them takes its place.
    // When the list becomes empty, the last choice stays.
    s.microbitRadioGroups = {7, 9};
    m.show(s);
    EXPECT_EQ(panel->groupBox()->value(), 7);
    EXPECT_EQ(m.board->state().radioGroup, 7);
    s.microbitRadioGroups.clear();
    m.show(s);
    EXPECT_EQ(m.board->state().radioGroup, 7);

    // isHidden tells whether the chip itself was hidden, whereas isVisible would also depend on
    // its parents.
    EXPECT_TRUE(panel->radioChip()->isHidden());
    s.microbitLastTx = SimMicrobit::Transmission{4, 17, 1};
    m.show(s);
    EXPECT_FALSE(panel->radioChip()->isHidden());
    EXPECT_EQ(panel->radioChip()->text(), QStringLiteral("TX sk.4: 17"));
}

TEST(MicrobitPanel, EdgePinChipsShowAndPressTheirPins) {
    MicrobitRig m;
    MicrobitPanel* panel = m.board->panel();
    ASSERT_EQ(panel->pinChips().size(), 3u);
    GroupPressChip* p8 = panel->pinChips()[0];
    GroupPressChip* p12 = panel->pinChips()[1];
    GroupPressChip* p16 = panel->pinChips()[2];
    VirtualBoard::Snapshot s = m.rig.snapshot();
    // With everything cleared but one PWM value, P12 is driven and P8 is free to act as an input.
    std::fill(s.dout.begin(), s.dout.end(), std::nullopt);
    std::fill(s.pwm.begin(), s.pwm.end(), std::nullopt);
    s.pwm[4] = 100;
    m.show(s);

    EXPECT_EQ(p12->look().text, QStringLiteral("P12  100"));
    EXPECT_EQ(p12->look().ink.red(), 255);
    EXPECT_FALSE(p12->look().inputs);
    EXPECT_FALSE(p16->look().inputs);
    EXPECT_EQ(p8->look().text, QStringLiteral("P8  0"));
    EXPECT_FALSE(p8->look().help.isEmpty());

    // P8 holds DI6 only while pressed. P12, being driven, and P16, which takes no input here,
    // ignore their clicks.
    QTest::mousePress(p8, Qt::LeftButton);
    EXPECT_TRUE(m.input(6));
    QTest::mouseRelease(p8, Qt::LeftButton);
    EXPECT_FALSE(m.input(6));
    const int sent = m.rig.performed;
    QTest::mouseClick(p16, Qt::LeftButton);
    QTest::mouseClick(p12, Qt::LeftButton);
    EXPECT_EQ(m.rig.performed, sent);

    const auto items = m.board->findChild<MicrobitLegend*>()->items();
    EXPECT_EQ(items[1].text, QStringLiteral("P12·DO4"));
    // The driven pin is drawn in full in the legend, while the first entry, with nothing driving
    // it, is dimmed to 0.45.
    EXPECT_EQ(items[1].opacity, 1.0);
    EXPECT_EQ(items[1].dot.red(), 255);
    EXPECT_EQ(items[0].opacity, 0.45);

    // Once the program drives output 3, P8 shows that output's value and stops being an input.
    s.dout[3] = true;
    m.show(s);
    EXPECT_FALSE(p8->look().inputs);
    EXPECT_EQ(p8->look().text, QStringLiteral("P8  1"));
}

// One press holds both inputs together, and one release lets both go.
TEST(MicrobitPanel, TheBothButtonPressesAAndB) {
    MicrobitRig m;
    GroupPressChip* both = m.board->panel()->bothButtons();
    EXPECT_EQ(both->toolTip(), QStringLiteral("Stiskne současně tlačítka A a B"));
    QTest::mousePress(both, Qt::LeftButton);
    EXPECT_TRUE(m.input(0));
    EXPECT_TRUE(m.input(1));
    QTest::mouseRelease(both, Qt::LeftButton);
    EXPECT_FALSE(m.input(0));
    EXPECT_FALSE(m.input(1));
}

TEST(MicrobitPanel, WithoutASimulationControlsOnlyChangeTheView) {
    ManualBoardTimer timer;
    MicrobitRig m;
    m.rig.running = false;
    const int sent = m.rig.performed;
    MicrobitPanel* panel = m.board->panel();
    panel->lightSlider()->setValue(1000);
    QTest::mouseClick(panel->clapButton(), Qt::LeftButton);
    QTest::mouseClick(panel->sendButton(), Qt::LeftButton);
    // Long enough for the clap to end, so the count also covers the reset at the end of the pulse.
    timer.advance(1s);
    EXPECT_EQ(m.rig.performed, sent);
    // The slider's 1000 hundredths are kept as level 10 in the view, although nothing was sent.
    EXPECT_EQ(m.board->state().lightLevel, 10);
}

} // namespace
} // namespace tarvik::testing
