/*
 * Checks how presses on the board view become digital inputs of the simulator, and how digital
 * pins are drawn and described. Direct calls, digit keys and the pointer all lead to the same held
 * inputs: in button mode an input is on while it is held, and in switch mode each press flips it
 * and the release changes nothing. `rig.performed` counts the actions that reached the simulator,
 * which shows when a repeated press was ignored. The later tests stage snapshots or bare pinouts
 * and read tooltips, regions and lamp levels.
 */
#include "BoardRig.h"

#include "simulation/BoardSections.h"
#include "simulation/DigitalRows.h"
#include "simulation/DioGrid.h"
#include "simulation/ShieldCard.h"

#include <QKeyEvent>
#include <QTest>

namespace tarvik::testing {
namespace {

using Kind = BoardSections::Kind;

// Steps the simulator before reading, so each call also moves its time on by 1000. An input the
// program does not use counts as off.
bool inputOn(BoardRig& rig, int input) {
    rig.step();
    return rig.snapshot().di[std::size_t(input)].value_or(false);
}

TEST(DigitalInputs, ButtonPressSetsOnceAndReleaseClears) {
    BoardRig rig;
    auto view = rig.view(rig.target());
    view->press(6, rig.snapshot());
    // The input is already held, so the second press must not reach the simulator again.
    view->press(6, rig.snapshot());
    EXPECT_EQ(rig.performed, 1);
    EXPECT_TRUE(inputOn(rig, 6));
    EXPECT_EQ(view->held(), std::set<int>{6});
    view->release(6);
    EXPECT_FALSE(inputOn(rig, 6));
    EXPECT_TRUE(view->held().empty());
}

TEST(DigitalInputs, SwitchPressTogglesAndReleaseKeeps) {
    BoardRig rig;
    rig.settings.setSwitches(true);
    auto view = rig.view(rig.target());
    // The press flips the level found in the snapshot it is given, so each press needs a fresh
    // one; an old snapshot would set the same level again.
    view->press(2, rig.snapshot());
    view->release(2);
    EXPECT_TRUE(inputOn(rig, 2));
    view->press(2, rig.snapshot());
    view->release(2);
    EXPECT_FALSE(inputOn(rig, 2));

    // An input the snapshot shows as unused turns on at the first press.
    VirtualBoard::Snapshot unused = rig.snapshot();
    unused.di[3].reset();
    view->press(3, unused);
    EXPECT_TRUE(inputOn(rig, 3));
}

TEST(DigitalInputs, DigitKeysReachThePicturesInputs) {
    BoardRig rig;
    // On the shield digits 1 to 3 run backwards over inputs 6, 5 and 4, and the remaining digits
    // tested there have none. On the Uno a digit is the input number plus one, up to 6, so 7 has
    // none.
    const struct {
        const BoardPinout* pinout;
        bool braxo;
        int digit;
        std::optional<int> input;
    } cases[] = {
        {&BoardPinout::braxoP(), true, 1, 6},  {&BoardPinout::braxoP(), true, 2, 5},
        {&BoardPinout::braxoP(), true, 3, 4},  {&BoardPinout::braxoP(), true, 4, {}},
        {&BoardPinout::braxoP(), true, 8, {}}, {&BoardPinout::unoR3(), false, 1, 0},
        {&BoardPinout::unoR3(), false, 6, 5},  {&BoardPinout::unoR3(), false, 7, {}},
    };
    for (const auto& c : cases) {
        auto view = rig.view(rig.target(*c.pinout, c.braxo));
        EXPECT_EQ(view->keyInput(c.digit), c.input) << c.pinout->name << " " << c.digit;
    }
    auto zariZez = rig.view(rig.target(BoardPinout::zariZez(), false, true));
    EXPECT_EQ(zariZez->keyInput(8), 7);
}

/// Records the keys that reach it past the board view.
class KeyCatcher : public QWidget {
public:
    // Key codes in the order they arrived.
    std::vector<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.push_back(event->key()); }
};

TEST(DigitalInputs, KeysActOnDownAndUpAndOthersPassOn) {
    BoardRig rig;
    KeyCatcher parent;
    auto view = rig.view(rig.target());
    // The view is owned both by its unique pointer and, as a child, by `parent`. Being declared
    // later it is destroyed first and leaves the parent's children, so it is not deleted twice.
    view->setParent(&parent);

    QTest::keyPress(view.get(), Qt::Key_1);
    EXPECT_TRUE(inputOn(rig, 6));
    // The last argument marks the event as an auto-repeat, as when a key is kept down. It must not
    // count as another press, so `performed` stays at 1.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"), true);
    QApplication::sendEvent(view.get(), &repeat);
    EXPECT_EQ(rig.performed, 1);
    QTest::keyRelease(view.get(), Qt::Key_1);
    EXPECT_FALSE(inputOn(rig, 6));
    EXPECT_TRUE(view->held().empty());

    // Neither key has an input on this board, so the view leaves both events unaccepted and Qt
    // hands them to the parent.
    QTest::keyPress(view.get(), Qt::Key_5);
    QTest::keyPress(view.get(), Qt::Key_A);
    EXPECT_EQ(parent.keys, (std::vector<int>{Qt::Key_5, Qt::Key_A}));

    rig.settings.setSwitches(true);
    QTest::keyPress(view.get(), Qt::Key_2);
    QTest::keyRelease(view.get(), Qt::Key_2);
    EXPECT_TRUE(inputOn(rig, 5));
}

TEST(DigitalInputs, PointerPressOnAButtonEndsAtReleaseOrHide) {
    BoardRig rig;
    auto view = rig.view(rig.target());
    view->resize(900, 400);
    view->show();
    view->activateWindow();
    // A widget gets keyboard focus only in an active window, and the focus is checked below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    auto* card = qobject_cast<ShieldCard*>(view->sections().content(Kind::shieldCard));
    ASSERT_NE(card, nullptr);
    PaintedSection* pins = card->pins();
    // Finds the painted button by its input number, so the test does not depend on where the
    // picture places it.
    const auto face = std::find_if(pins->regions().begin(), pins->regions().end(),
                                   [](const auto& r) { return r.input == 6; });
    ASSERT_NE(face, pins->regions().end());
    EXPECT_EQ(face->toolTip, QStringLiteral("TL1 = DI6 (klávesa 1)"));
    // Copied out as a point because the regions it comes from belong to a picture that is replaced
    // further down.
    const QPoint at = face->rect.center().toPoint();

    QTest::mousePress(pins, Qt::LeftButton, {}, at);
    // Pressing an input gives the view the focus, so that the digit keys reach it.
    EXPECT_TRUE(view->hasFocus());
    EXPECT_TRUE(inputOn(rig, 6));
    QTest::mouseRelease(pins, Qt::LeftButton, {}, at);
    EXPECT_FALSE(inputOn(rig, 6));

    // A new picture drops the pressed part; its input does not stay held.
    QTest::mousePress(pins, Qt::LeftButton, {}, at);
    view->setStyle(VirtualBoardView::Style::generic);
    EXPECT_FALSE(inputOn(rig, 6));
    EXPECT_TRUE(view->held().empty());
    view->setStyle(VirtualBoardView::Style::byProfile);
    // Changing the style replaced the sections, so the card and its pins are looked up again
    // before they are pressed.
    card = qobject_cast<ShieldCard*>(view->sections().content(Kind::shieldCard));
    ASSERT_NE(card, nullptr);
    pins = card->pins();

    QTest::mousePress(pins, Qt::LeftButton, {}, at);
    // Hiding the view while the mouse button is still down must release the input, as no release
    // event is sent here.
    view->hide();
    EXPECT_FALSE(inputOn(rig, 6));
    EXPECT_TRUE(view->held().empty());
}

TEST(DigitalInputs, DioGridShowsOutputsInputsAndUnusedPins) {
    BoardRig rig;
    VirtualBoard::Snapshot s;
    // Pin 0 has both an input and an output value. The output wins: its region is described as DO0
    // and cannot be pressed.
    s.di[0] = true;
    s.dout[0] = false;
    s.di[10] = false;
    rig.forced = s;
    auto view = rig.view(rig.target());
    auto* grid = qobject_cast<DioGrid*>(view->sections().content(Kind::dioGrid));
    ASSERT_NE(grid, nullptr);
    const auto& regions = grid->regions();
    ASSERT_EQ(regions.size(), 20u);
    EXPECT_EQ(regions[0].toolTip, QStringLiteral("DO0 – výstup"));
    EXPECT_FALSE(regions[0].input);
    EXPECT_EQ(regions[10].toolTip, QStringLiteral("DI10 – drž pro 1"));
    EXPECT_EQ(regions[10].input, 10);
    EXPECT_EQ(regions[19].toolTip, QStringLiteral("DIO19 program nepoužívá"));
    EXPECT_FALSE(regions[19].input);
    // The tooltip changes with the setting at once, with no refresh asked for by the test.
    rig.settings.setSwitches(true);
    EXPECT_EQ(grid->regions()[10].toolTip, QStringLiteral("DI10 – přepnout"));
}

TEST(DigitalInputs, GenericRowsNameTheirPins) {
    BoardRig rig;
    auto view = rig.view(rig.target(BoardPinout::unoR3(), false));
    auto* inputs = qobject_cast<DigitalInputRow*>(view->sections().content(Kind::digitalInputs));
    ASSERT_NE(inputs, nullptr);
    ASSERT_EQ(inputs->cells().size(), 6u);
    EXPECT_EQ(inputs->cells()[0].toolTip,
              QStringLiteral("D2 – vstup DI0 (8xDI), spojení s GND = 1 (klávesa 1)"));
    EXPECT_EQ(inputs->cells()[0].caption,
              QString::fromStdString(BoardPinout::unoR3().channelDescription("8xDI", "DI0")));
    EXPECT_NE(inputs->findChild<QWidget*>(), nullptr);
    auto* outputs = qobject_cast<DigitalOutputRow*>(view->sections().content(Kind::digitalOutputs));
    ASSERT_NE(outputs, nullptr);
    EXPECT_EQ(outputs->cells()[5].toolTip,
              QStringLiteral("D13 – výstup DO5 (8xDO), AO5 (8xPWM): zapnuto od 128, na desce: "
                             "LED L"));
}

TEST(DigitalInputs, OutputLampsFollowDigitalAndPwmLevels) {
    BoardPinout board;
    // A single pin with number 5 on output channel 0: thresholds are looked up by pin number,
    // levels by channel.
    board.pins = {{5, "D5", std::nullopt, 0, std::nullopt}};
    VirtualBoard::Snapshot s;
    const auto look = [&] { return DigitalOutputRow::look(board, board.pins[0], s); };

    // A PWM of 200 stays below the threshold of 300, so the lamp is off but marked as dimmed. With
    // the threshold at 128 the same 200 lights it fully.
    board.pwmDigitalThreshold[5] = 300;
    s.pwm[0] = std::int16_t(200);
    EXPECT_TRUE(look().dimmed);
    EXPECT_EQ(look().level, 0);

    board.pwmDigitalThreshold[5] = 128;
    EXPECT_FALSE(look().dimmed);
    EXPECT_EQ(look().level, 1);

    // Without a threshold the lamp follows the PWM itself, from 0 for none to 1 at 255.
    board.pwmDigitalThreshold.clear();
    s.pwm[0] = std::int16_t(255);
    EXPECT_EQ(look().level, 1);
    s.pwm[0] = std::int16_t(0);
    EXPECT_EQ(look().level, 0);
    EXPECT_FALSE(look().dimmed);
    // The PWM value is still 0 here, so a digital level that is on lights the lamp regardless of
    // it.
    s.dout[0] = true;
    EXPECT_EQ(look().level, 1);
}

} // namespace
} // namespace tarvik::testing
