/*
 * Plays a user at the ZariZez picture and checks what reaches the simulator and what the picture
 * shows. ZariZezRig puts a shown view over a simulator; the tests click or drag on the targets of
 * ZariZezBoardArea or call the board's setters, then read z.ai() and z.input() for the simulator's
 * side and state() or the area for the view's side. In the other direction z.show() forces a
 * snapshot into the view. Comparing rig.performed before and after an action shows whether
 * anything was sent.
 */
#include "ZariZezRig.h"
#include "settings/SettingsStore.h"

#include <QLabel>
#include <QSlider>
#include <QTest>

namespace tarvik::testing {
namespace {

using Part = ZariZezBoardArea::Part;

TEST(ZariZezBoardView, AppearingSendsTheSensorValues) {
    ZariZezRig z;
    ASSERT_NE(z.board, nullptr);
    // The sensors are sent without any user action. At 22.0 °C the LM35 gives 0.22 V, and 0.22 / 5
    // * 1023 is 45; at 100 °C it gives 1 V and 204.6, rounded to 205.
    EXPECT_EQ(z.ai(0), 512);
    EXPECT_EQ(z.ai(2), 125);
    EXPECT_EQ(z.ai(3), 45);
    // More light gives a lower reading: 903 at 1 lx, 125 at the starting 300 lx and 36 at 2000 lx.
    EXPECT_EQ(std::lround(ZariZezBoardView::lightValue(1)), 903);
    EXPECT_EQ(std::lround(ZariZezBoardView::lightValue(2000)), 36);
    z.board->setCelsius(100);
    EXPECT_EQ(z.ai(3), 205);
}

TEST(ZariZezBoardView, TheLadderOnA5InSwitchMode) {
    ZariZezRig z;
    z.rig.settings.setSwitches(true);
    struct Step {
        Part button;
        int input;
        bool on;
        std::int16_t ladder;
    };
    // S3 and S4 share input A5, and in switch mode each press toggles its button. S3 alone gives
    // 209, both together 570, which is less than the sum, and S4 alone 512 once S3 is off again.
    for (const Step step : {Step{Part::s3, 2, true, 209}, Step{Part::s4, 3, true, 570},
                            Step{Part::s3, 2, false, 512}}) {
        // Taken before the press, so the check after the release allows exactly one action for the
        // whole click.
        const int sent = z.rig.performed;
        QTest::mousePress(z.area, Qt::LeftButton, {},
                          ZariZezBoardArea::target(step.button).center().toPoint());
        EXPECT_EQ(z.input(step.input), step.on);
        EXPECT_EQ(z.ai(5), step.ladder);
        QTest::mouseRelease(z.area, Qt::LeftButton, {},
                            ZariZezBoardArea::target(step.button).center().toPoint());
        EXPECT_EQ(z.rig.performed, sent + 1) << "the release sends nothing";
        // Gives the view a frame with the new input states before the next press toggles one of
        // them.
        z.next();
    }
}

TEST(ZariZezBoardView, ButtonsOutsideSwitchMode) {
    ZariZezRig z;
    const QPoint s3 = ZariZezBoardArea::target(Part::s3).center().toPoint();
    QTest::mousePress(z.area, Qt::LeftButton, {}, s3);
    EXPECT_TRUE(z.input(2));
    EXPECT_EQ(z.ai(5), 209);
    const int sent = z.rig.performed;
    // Button 2 is S3, still held by the mouse, so a second press of it must not be sent twice.
    z.board->pressButton(2);
    EXPECT_EQ(z.rig.performed, sent) << "a held button sends nothing more";
    QTest::mouseRelease(z.area, Qt::LeftButton, {}, s3);
    EXPECT_FALSE(z.input(2));
    EXPECT_EQ(z.ai(5), 0);

    const QPoint encoder = ZariZezBoardArea::target(Part::encoder).center().toPoint();
    QTest::mousePress(z.area, Qt::LeftButton, {}, encoder);
    EXPECT_TRUE(z.input(4));
    // The encoder's push button sits on the same ladder as S3 and S4, with its own level.
    EXPECT_EQ(z.ai(5), 93);
    QTest::mouseRelease(z.area, Qt::LeftButton, {}, encoder);
    EXPECT_FALSE(z.input(4));
    EXPECT_EQ(z.ai(5), 0);

    z.click(Part::s1);
    EXPECT_FALSE(z.input(0));
}

TEST(ZariZezBoardView, SwitchModeTurnsAnOnButtonOff) {
    ZariZezRig z;
    z.rig.settings.setSwitches(true);
    // The input is set in the simulator, not through the board; next() brings it into the view,
    // and the click must turn it off instead of on.
    z.rig.sim->setDigitalInput(0, true);
    z.next();
    z.click(Part::s1);
    EXPECT_FALSE(z.input(0));
}

TEST(ZariZezBoardView, S6SwitchesTheLedsToTheDisplayAndIsKept) {
    ZariZezRig z;
    VirtualBoard::Snapshot s = z.rig.snapshot();
    for (int i = 0; i < 4; ++i) {
        s.dout[std::size_t(i)] = true;
    }
    s.segments = {{7, "12.34"}};
    s.segmentOrder = {7};
    z.show(s);
    EXPECT_EQ(z.area->displayPatterns(), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    // With S6 off the four outputs light the LEDs and the display stays dark, although the
    // snapshot already holds its text.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(z.area->ledGlow(i), 1.0) << i;
    }
    z.click(Part::s6);
    EXPECT_TRUE(z.board->state().sevenSegmentDip);
    EXPECT_TRUE(z.rig.store.boolValue("zariZezS6"));
    EXPECT_EQ(z.area->ledGlow(0), 1.0);
    for (int i = 1; i < 4; ++i) {
        // Checks that there is no glow value at all; a glow of 0.0 would still count as true here.
        // LED 0 keeps its output when S6 is on.
        EXPECT_FALSE(z.area->ledGlow(i)) << i;
    }
    // The dot takes no place of its own: "12.34" fills four places, with 0x80 added to the pattern
    // of the 2.
    EXPECT_EQ(z.area->displayPatterns(),
              (std::array<std::uint8_t, 4>{0x06, 0x5B | 0x80, 0x4F, 0x66}));
    EXPECT_EQ(z.area->help(Part::display),
              QStringLiteral("4místný displej MAX7219 (DIN D10, CLK D12, LOAD D11) – blok TM1637"));

    ZariZezRig again;
    EXPECT_FALSE(again.board->state().sevenSegmentDip) << "each rig has its own store";
}

TEST(ZariZezBoardView, OutputsShowTheirLevels) {
    ZariZezRig z;
    VirtualBoard::Snapshot s = z.rig.snapshot();
    // An output without a value differs from one that is off: nothing may glow or turn.
    std::fill(s.dout.begin(), s.dout.end(), std::nullopt);
    std::fill(s.pwm.begin(), s.pwm.end(), std::nullopt);
    s.tones.clear();
    z.show(s);
    EXPECT_FALSE(z.board->buzzerSounds());
    EXPECT_FALSE(z.area->ledGlow(0));
    EXPECT_FALSE(z.area->fanAnimating());

    s.pwm[0] = 51;
    s.dout[5] = false;
    s.tones = {{9, "Tone", {1, 440}}};
    s.pwm[6] = 128;
    z.show(s);
    // With no digital value on output 0, the PWM value sets the glow: 51 / 255 is 0.2.
    EXPECT_NEAR(*z.area->ledGlow(0), 51 / 255.0, 1e-9);
    EXPECT_TRUE(z.board->buzzerSounds());
    EXPECT_NEAR(*z.area->motorLevel(), 128 / 255.0, 1e-9);
    EXPECT_TRUE(z.area->fanAnimating());
    // The PWM value 51 is still set, so a full glow shows that the digital level wins.
    s.dout[0] = true;
    z.show(s);
    EXPECT_EQ(z.area->ledGlow(0), 1.0);
    s.pwm[6].reset();
    z.show(s);
    EXPECT_FALSE(z.area->fanAnimating());
}

TEST(ZariZezBoardView, HelpAndPopoverTexts) {
    ZariZezRig z;
    EXPECT_EQ(z.area->help(Part::s1), QStringLiteral("Tlačítko S1 (D9 → DI0), klávesa 1"));
    EXPECT_EQ(z.area->help(Part::s4), QStringLiteral("Tlačítko S4 (A5 → DI3), klávesa 4"));
    EXPECT_EQ(z.area->help(Part::pot),
              QStringLiteral("Potenciometr (A0 → AI0): 511 – táhni nahoru / dolů nebo toč "
                             "kolečkem myši"));
    z.click(Part::ldr);
    EXPECT_EQ(z.board->state().popover, QStringLiteral("ldr"));
    ASSERT_NE(z.area->popoverText(), nullptr);
    EXPECT_EQ(z.area->popoverText()->text(), QStringLiteral("Fotorezistor (A2): 300 lx"));
    z.area->popover()->close();
    // Lets pending events run before the state is read, in case the close is reported from the
    // event loop.
    QCoreApplication::processEvents();
    EXPECT_FALSE(z.board->state().popover);
    z.click(Part::lm35);
    EXPECT_EQ(z.area->popoverText()->text(), QStringLiteral("Teploměr LM35 (A3): 22,0 °C"));
    // The slider counts hundredths of a degree: 3050 is 30.5 °C, which gives 0.305 V and the
    // reading 62.
    z.area->popoverSlider()->setValue(3050);
    EXPECT_EQ(z.area->popoverText()->text(), QStringLiteral("Teploměr LM35 (A3): 30,5 °C"));
    EXPECT_EQ(z.ai(3), 62);
    z.view.reset(); // with the popover still open
}

TEST(ZariZezBoardView, AWiredInputIsLeftToTheBreadboard) {
    ZariZezRig z;
    wireAnalogInputs(*z.fake, {2});
    // Without the wire this would send 903; the wired channel keeps its 125, while the unwired
    // channel 0 below still follows its control.
    z.board->setLux(1);
    EXPECT_EQ(z.ai(2), 125);
    z.board->setPot(0);
    EXPECT_EQ(z.ai(0), 0);
}

TEST(ZariZezBoardView, DraggingThePotentiometerUpSweepsIt) {
    ZariZezRig z;
    const QPoint pot = ZariZezBoardArea::target(Part::pot).center().toPoint();
    QTest::mousePress(z.area, Qt::LeftButton, {}, pot);
    // 30 points add 0.2 to the starting 0.5, so the full range takes 150 points. The 300 points
    // below would give 2.5 and are held at 1.0.
    QTest::mouseMove(z.area, pot - QPoint(0, 30));
    EXPECT_NEAR(z.board->state().pot, 0.7, 1e-9);
    QTest::mouseMove(z.area, pot - QPoint(0, 300));
    EXPECT_EQ(z.board->state().pot, 1.0);
    EXPECT_EQ(z.ai(0), 1023);
    QTest::mouseRelease(z.area, Qt::LeftButton, {}, pot - QPoint(0, 300));
    EXPECT_EQ(z.board->state().lastDrag, 0);
}

TEST(ZariZezBoardView, WithoutASimulationOnlyTheViewChanges) {
    ZariZezRig z;
    z.rig.running = false;
    const int sent = z.rig.performed;
    z.click(Part::s1);
    z.board->setPot(0.1);
    // Neither the click nor the potentiometer may send an action, yet the picture still keeps the
    // new position.
    EXPECT_EQ(z.rig.performed, sent);
    EXPECT_EQ(z.board->state().pot, 0.1);
}

} // namespace
} // namespace tarvik::testing
