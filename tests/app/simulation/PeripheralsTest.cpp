/*
 * Checks the peripheral sections of a virtual board view from both sides. For display, a test
 * either forces a snapshot into the rig or steps the rig's real simulator, builds a view and reads
 * the widgets of one section, found by its kind and cast to its own type. For input, it clicks a
 * widget and reads the effect from the simulator or from the settings store. Rules that need no
 * widget, such as servo angles and buzzer texts, are checked through static functions fed from
 * tables.
 */
#include "BoardRig.h"

#include "simulation/BoardSections.h"
#include "simulation/DeviceSections.h"
#include "simulation/DisplayPanels.h"
#include "simulation/SevenSegmentDigit.h"
#include "simulation/ShieldCard.h"
#include "simulation/ShieldDisplay.h"
#include "simulation/StripRows.h"

#include <QCheckBox>
#include <QLabel>
#include <QToolButton>

namespace tarvik::testing {
namespace {

using Kind = BoardSections::Kind;
using Device = VirtualBoard::Device;

// Display 2 is in the snapshot with an empty text and display 3 is not in it at all; both fall
// back to the placeholder, which the true flag tells apart from a real text.
TEST(Peripherals, SegmentDisplaysShowTheirTextOrThePlaceholder) {
    VirtualBoard::Snapshot s;
    s.segments = {{1, "12.34"}, {2, ""}};
    const struct {
        std::int64_t id;
        SegmentDisplays::Shown shown;
    } cases[] = {{1, {"12.34", false}}, {2, {"8.8.8.8.", true}}, {3, {"8.8.8.8.", true}}};
    for (const auto& c : cases) {
        EXPECT_EQ(SegmentDisplays::shown(c.id, s), c.shown) << c.id;
    }
}

// The input is set before the step so that the step can carry it through the fixture project to
// the display. Only the presence of 42 is checked, which leaves padding and other characters open.
TEST(Peripherals, FixtureDisplayShowsTheAnalogInputItIsWiredTo) {
    BoardRig rig;
    rig.sim->setAnalogInput(5, 42);
    rig.step();
    auto view = rig.view(rig.target());
    auto* displays = qobject_cast<SegmentDisplays*>(view->sections().content(Kind::tm1637));
    ASSERT_NE(displays, nullptr);
    ASSERT_EQ(displays->displays().size(), 1u);
    EXPECT_FALSE(displays->displays()[0].placeholder);
    EXPECT_TRUE(displays->displays()[0].text.contains(QStringLiteral("42")))
        << displays->displays()[0].text.toStdString();
}

TEST(Peripherals, StripsLayOutTenLedsARow) {
    BoardRig rig;
    VirtualBoard::Snapshot s;
    s.strips = {{4, std::vector<std::uint32_t>(25, 0x00FF00)}, {5, {0, 0x01000000, 0xFF}}};
    rig.forced = s;
    auto view = rig.view(rig.target());
    auto* strips = qobject_cast<StripRows*>(view->sections().content(Kind::strips));
    ASSERT_NE(strips, nullptr);
    ASSERT_EQ(strips->rows().size(), 2u);
    const auto& long_ = strips->rows()[0]->regions();
    ASSERT_EQ(long_.size(), 25u);
    // With ten LEDs a row, 25 LEDs fill rows 0-9, 10-19 and 20-24. LED 9 therefore still shares
    // the top of LED 0, LED 10 starts a lower row, and LED 24, the fifth of its row, lines up with
    // LED 4.
    EXPECT_EQ(long_[9].rect.top(), long_[0].rect.top());
    EXPECT_GT(long_[10].rect.top(), long_[9].rect.top());
    EXPECT_EQ(long_[24].rect.left(), long_[4].rect.left());
    EXPECT_EQ(long_[0].toolTip, QStringLiteral("LED 0"));
    EXPECT_EQ(long_[1].toolTip, QStringLiteral("LED 1"));
    EXPECT_LT(strips->rows()[1]->width(), strips->rows()[0]->width());
    // A colour uses just the low 24 bits as red, green and blue, so 0x01000000 has nothing left
    // and is black.
    EXPECT_EQ(StripRow::ledColor(0x01000000), QColor(Qt::black));
    EXPECT_EQ(StripRow::ledColor(0x123456), QColor(0x12, 0x34, 0x56));
}

TEST(Peripherals, EncoderButtonsTurnTheEncoderOnItsPin) {
    BoardRig rig;
    VirtualBoard::Snapshot s = rig.snapshot();
    // An encoder without values shows its id as the pin and 0 as the count. Once it has values,
    // the first is the pin and the second the count, so {9, 12} below gives pin 9 and count 12.
    s.encoders = {{6, "Encoder", {}}};
    rig.forced = s;
    auto view = rig.view(rig.target());
    auto* encoders = qobject_cast<EncoderRows*>(view->sections().content(Kind::encoders));
    ASSERT_NE(encoders, nullptr);
    ASSERT_EQ(encoders->rows().size(), 1u);
    const EncoderRows::Row& row = encoders->rows()[0];
    EXPECT_EQ(row.pin->text(), QStringLiteral("pin 6"));
    EXPECT_EQ(row.count->text(), QStringLiteral("0"));
    EXPECT_EQ(row.left->toolTip(), QStringLiteral("Otočit o krok doleva"));
    row.left->click();
    EXPECT_EQ(rig.sim->encoderSteps().at(6), -1);

    s.encoders = {{6, "Encoder", {9, 12}}};
    rig.forced = s;
    // The view has already drawn the earlier snapshot, so it must be refreshed before its rows
    // show the new one. A click then goes to pin 9, no longer to pin 6.
    view->refresh();
    EXPECT_EQ(encoders->rows()[0].count->text(), QStringLiteral("12"));
    encoders->rows()[0].right->click();
    EXPECT_EQ(rig.sim->encoderSteps().at(9), 1);
}

TEST(Peripherals, ServoAnglesAndBuzzerTexts) {
    // Angles are held within 0 to 180: 200 becomes 180 and -5 becomes 0. A servo without values
    // stands at 0.
    const struct {
        std::vector<std::int16_t> values;
        int angle;
    } servos[] = {{{200}, 180}, {{-5}, 0}, {{}, 0}, {{90}, 90}};
    for (const auto& c : servos) {
        EXPECT_EQ(ServoDials::angleOf({1, "Servo", c.values}), c.angle);
    }
    // The first value switches the tone on and the second is its frequency. {1} is on with no
    // frequency and reads as 0 Hz, while {0, 440} is silent despite its 440.
    const struct {
        std::vector<std::int16_t> values;
        QString text;
    } buzzers[] = {{{1}, "0 Hz"}, {{0, 440}, "ticho"}, {{1, 440}, "440 Hz"}, {{}, "ticho"}};
    for (const auto& c : buzzers) {
        EXPECT_EQ(BuzzerRows::text({1, "Tone", c.values}), c.text);
    }
}

TEST(Peripherals, SoundCheckboxIsSharedByEveryBoardView) {
    BoardRig rig;
    auto first = rig.view(rig.target());
    auto second = rig.view(rig.target());
    auto* buzzers = qobject_cast<BuzzerRows*>(first->sections().content(Kind::buzzer));
    ASSERT_NE(buzzers, nullptr);
    EXPECT_EQ(buzzers->buzzers().size(), 1u);
    EXPECT_EQ(buzzers->soundBox()->text(), QStringLiteral("Přehrávat zvuk"));
    // Both views exist before the click, so the second one has to follow a change made in the
    // first, not just read the setting when it is built.
    buzzers->soundBox()->click();
    EXPECT_TRUE(second->sound());
    auto* other = qobject_cast<BuzzerRows*>(second->sections().content(Kind::buzzer));
    EXPECT_TRUE(other->soundBox()->isChecked());
    EXPECT_TRUE(rig.store.boolValue("boardSound"));
}

TEST(Peripherals, ShieldDisplayShowsTheTwoDigits) {
    BoardRig rig;
    VirtualBoard::Snapshot s;
    // A digit without a pattern must stay empty in the display and not turn into pattern 0.
    s.digits = {std::uint8_t(0x06), std::nullopt};
    rig.forced = s;
    auto view = rig.view(rig.target());
    auto* card = qobject_cast<ShieldCard*>(view->sections().content(Kind::shieldCard));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->display()->digit(0)->pattern(), 0x06);
    EXPECT_EQ(card->display()->digit(1)->pattern(), std::nullopt);
    EXPECT_NE(card->display()->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(card->display()->findChild<QLabel*>()->text(), QStringLiteral("SQ1 · SQ2 (DIO9)"));
}

} // namespace
} // namespace tarvik::testing
