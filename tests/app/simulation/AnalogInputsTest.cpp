/*
 * Checks how the board view shows analog channels and carries changes back to the simulator. Tests
 * mostly build a BoardRig, take a view from one of its targets, then read the knobs, slider rows
 * or output bars out of the view's sections. A snapshot in `rig.forced` replaces what the view
 * sees, so a test can stage channels the fixture program does not use, while `rig.snapshot()`
 * keeps reading the simulator itself. After a forced snapshot changes, the view needs `refresh()`
 * before its sections are looked up again.
 */
#include "BoardRig.h"

#include "app/TextContrast.h"

#include "selftest/OffscreenWriters.h"
#include "simulation/AnalogInputSection.h"
#include "simulation/AnalogOutputSection.h"
#include "simulation/BoardSections.h"
#include "simulation/Knob.h"
#include "simulation/ShieldCard.h"
#include "simulation/ShieldKnobs.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>


namespace tarvik::testing {
namespace {

using Kind = BoardSections::Kind;

/// The rig's breadboard, feeding the analog inputs the test names.
std::shared_ptr<Breadboard> wire(BoardRig& rig, const std::set<int>& channels) {
    // The rig's targets share this breadboard pointer, so a view made from the rig sees the wiring
    // applied here.
    wireAnalogInputs(*rig.breadboard, channels);
    return rig.breadboard;
}

TEST(AnalogInputs, FullScaleFollowsTheBreadboardScale) {
    BoardRig rig;
    // Scale 0 follows the board: 100 with the shield and 1023 without it. The other scales
    // override the board, so scale 1 gives 100 even without the shield and scale 2 gives 1023 even
    // with it.
    const struct {
        int scale;
        bool shield;
        int maximum;
    } cases[] = {
        {0, true, 100}, {0, false, 1023}, {1, false, 100}, {2, true, 1023}, {3, true, 10000}};
    for (const auto& c : cases) {
        rig.breadboard->setScale(c.scale);
        auto view =
            rig.view(rig.target(c.shield ? BoardPinout::braxoP() : BoardPinout::esp32(), c.shield));
        EXPECT_EQ(view->analogInputMaximum(), c.maximum) << c.scale << " " << c.shield;
    }
}

// Three knob states stand side by side: AI0 is read by the program, AI1 is made unread by clearing
// its snapshot value, and AI2 is wired to the breadboard. Each has its own tooltip and opacity.
TEST(AnalogInputs, ShieldKnobsTellWhatTheyDoAndTurnTheirInput) {
    BoardRig rig;
    auto board = wire(rig, {2});
    VirtualBoard::Snapshot s = rig.snapshot();
    s.ai[1].reset();
    rig.forced = s;
    auto view = rig.view(rig.target());
    auto* card = qobject_cast<ShieldCard*>(view->sections().content(Kind::shieldCard));
    ASSERT_NE(card, nullptr);
    const std::vector<ShieldKnobs::Cell>& cells = card->knobs()->cells();
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_EQ(cells[0].widget->toolTip(), QStringLiteral("Potenciometr AI0: táhni nahoru / dolů"));
    EXPECT_EQ(cells[1].widget->toolTip(), QStringLiteral("Program AI1 nečte"));
    EXPECT_EQ(cells[2].widget->toolTip(),
              QStringLiteral("AI2 měří kondenzátor na nepájivém poli (potenciometr odpojen)"));
    // The fourth knob belongs to AI4, not AI3, so a cell's position is not its channel number. AI3
    // gets a slider row instead.
    EXPECT_EQ(cells[3].channel, 4);
    EXPECT_EQ(cells[1].knob->opacity(), ShieldKnobs::unreadOpacity) << "unread: faint";
    EXPECT_EQ(cells[0].knob->opacity(), 1.0);
    EXPECT_EQ(cells[2].knob->opacity(), 0.4) << "fed by the breadboard";
    EXPECT_LT(cells[1].name->palette().color(QPalette::WindowText).alphaF(),
              cells[0].name->palette().color(QPalette::WindowText).alphaF());
    EXPECT_EQ(cells[1].value->text(), QStringLiteral("0"));
    EXPECT_EQ(cells[0].knob->maximum(), 100);

    // Without the forced snapshot the view is back on the simulator's own values. Turning AI1 then
    // reaches the simulator as 40, while turning the wired AI2 leaves its input at 0.
    rig.forced.reset();
    cells[1].knob->onChange(40);
    cells[2].knob->onChange(70);
    rig.step();
    EXPECT_EQ(rig.snapshot().ai[1], 40);
    EXPECT_EQ(rig.snapshot().ai[2], 0);
}

// The names and readings of the shield's knobs read as the other labels do, in the window and
// in its pictures, in the light and in the dark appearance.
TEST(AnalogInputs, ShieldKnobLabelsReadInTheWindowAndInPictures) {
    BoardRig rig;
    auto view = rig.view(rig.target());
    view->resize(1400, 420);
    view->show();
    auto* card = qobject_cast<ShieldCard*>(view->sections().content(Kind::shieldCard));
    ASSERT_NE(card, nullptr);
    // Runs once per appearance on the same view, so the second run also proves that labels already
    // on screen follow a change of appearance.
    const auto check = [&](const char* appearance) {
        // Pending layout and palette events have to be handled first, or the labels would be
        // measured in their earlier state.
        QApplication::processEvents();
        const QImage picture = OffscreenWriters::renderImage(*view);
        const qreal scale = OffscreenWriters::imageScale;
        for (const ShieldKnobs::Cell& cell : card->knobs()->cells()) {
            for (QLabel* label : cell.widget->findChildren<QLabel*>()) {
                const std::string name = std::string(appearance) + ": AI" +
                                         std::to_string(cell.channel) + " " +
                                         label->text().toStdString();
                EXPECT_GE(test::textContrast(*label), 4.5) << name << " in the window";
                // The picture is rendered enlarged by `imageScale`, so the label's position and
                // size in the view are multiplied by it to find the same label there.
                const QRect area(label->mapTo(view.get(), QPoint()) * scale, label->size() * scale);
                EXPECT_GE(test::textContrast(picture, area), 4.5) << name << " in the picture";
            }
        }
    };
    check("light");
    // The dark appearance is tied to this object, so it has to stay alive during the check that
    // follows.
    const test::DarkAppearance dark;
    check("dark");
}

// The knobs take channels 0, 1, 2 and 4, so the rows start at AI3; row 1 is AI5 and row 2 is the
// wired AI6.
TEST(AnalogInputs, SlidersRowsForReadChannelsAndOffWhenWired) {
    BoardRig rig;
    wire(rig, {6});
    auto view = rig.view(rig.target());
    auto* section = qobject_cast<AnalogInputSection*>(view->sections().content(Kind::analogInputs));
    ASSERT_NE(section, nullptr);
    const auto& rows = section->rows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].channel, 3);
    EXPECT_EQ(rows[0].label->text(), QStringLiteral("AI3"));
    EXPECT_EQ(rows[0].slider->maximum(), 100);
    EXPECT_FALSE(rows[2].slider->isEnabled());
    EXPECT_EQ(rows[2].slider->toolTip(), QStringLiteral("Vstup je připojený k nepájivému poli"));

    rows[1].slider->setValue(77);
    rig.step();
    // The reading beside the slider is checked only after a redraw, which brings the stepped
    // simulator value into the row.
    view->setFrame(1);
    EXPECT_EQ(rig.snapshot().ai[5], 77);
    EXPECT_EQ(section->rows()[1].value->text(), QStringLiteral("77"));
    // Halves round away from zero on both sides: 511.5 gives 512 and -0.5 gives -1.
    EXPECT_EQ(AnalogInputSection::rounded(511.5), 512);
    EXPECT_EQ(AnalogInputSection::rounded(-0.5), -1);

    // The LOGO! has no breadboard: nothing counts as wired there.
    auto logo = rig.view(rig.target(BoardPinout::logo(), false));
    EXPECT_FALSE(logo->isAnalogInputWired(6));
}

TEST(AnalogInputs, ShieldListsOnlyChannelsWithoutAKnob) {
    BoardRig rig;
    VirtualBoard::Snapshot s;
    s.ai[0] = std::int16_t(5);
    rig.forced = s;
    auto view = rig.view(rig.target());
    EXPECT_EQ(view->sections().content(Kind::analogInputs), nullptr);
    s.ai[5] = std::int16_t(9);
    // `forced` holds a copy of the snapshot, so a later change to `s` reaches the view only once
    // it is assigned again and the view refreshed.
    rig.forced = s;
    view->refresh();
    auto* section = qobject_cast<AnalogInputSection*>(view->sections().content(Kind::analogInputs));
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->rows().size(), 1u);
    EXPECT_EQ(section->rows()[0].channel, 5);
}

TEST(AnalogInputs, MicrobitPinsWorkingAsOutputsKeepTheirRowDisabled) {
    BoardRig rig;
    VirtualBoard::Snapshot s;
    s.ai = {std::int16_t(1), std::int16_t(2), std::int16_t(3), {}, {}, {}, {}, {}};
    // A digital level on output 0 and a PWM value on output 1 turn the first two pins into
    // outputs. Their rows stay in the list but cannot be moved, and the third pin remains usable.
    s.dout[0] = true;
    s.pwm[1] = std::int16_t(10);
    rig.forced = s;
    auto view = rig.view(rig.target(BoardPinout::microbit(), false, false, true));
    auto* section = qobject_cast<AnalogInputSection*>(view->sections().content(Kind::analogInputs));
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->rows().size(), 3u);
    EXPECT_FALSE(section->rows()[0].slider->isEnabled());
    EXPECT_EQ(section->rows()[0].slider->toolTip(),
              QStringLiteral("Pin právě pracuje jako výstup"));
    EXPECT_FALSE(section->rows()[1].slider->isEnabled());
    EXPECT_TRUE(section->rows()[2].slider->isEnabled());
}

TEST(AnalogOutputs, EntriesByBoardAndBarsClamped) {
    BoardRig rig;
    VirtualBoard::Snapshot s;
    // Both values lie outside the bar's range. The bar stops at 1023 and 0, while the text beside
    // it still shows the real 2000.
    s.ao = {std::int16_t(2000), std::int16_t(-5)};
    rig.forced = s;
    auto shield = rig.view(rig.target());
    auto* section =
        qobject_cast<AnalogOutputSection*>(shield->sections().content(Kind::analogOutputs));
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->rows().size(), 2u);
    EXPECT_EQ(section->rows()[0].label->text(), QStringLiteral("AO0"));
    EXPECT_EQ(section->rows()[0].bar->value(), 1023);
    EXPECT_EQ(section->rows()[0].value->text(), QStringLiteral("2000"));
    EXPECT_EQ(section->rows()[1].bar->value(), 0);

    // No DAC pin and not the shield: no AO rows, so no section.
    auto uno = rig.view(rig.target(BoardPinout::unoR3(), false));
    EXPECT_EQ(uno->sections().content(Kind::analogOutputs), nullptr);

    // PWM only on pins that show it as a level: no section either.
    VirtualBoard::Snapshot pwm;
    // Gives each pin that has a digital threshold a PWM value of 100. Only the pin number matters
    // here; the threshold is voided to keep the compiler from warning about an unused name.
    for (const auto& [pin, threshold] : BoardPinout::unoR3().pwmDigitalThreshold) {
        (void)threshold;
        const BoardPinout::Pin* p = BoardPinout::unoR3().pin(pin);
        // The output number indexes the PWM array below, so a pin without one has to stop the test
        // here.
        ASSERT_TRUE(p && p->dout);
        pwm.pwm[std::size_t(*p->dout)] = std::int16_t(100);
    }
    rig.forced = pwm;
    uno->refresh();
    EXPECT_EQ(uno->sections().content(Kind::analogOutputs), nullptr);

    // Output 1 is on a pin without a threshold, so its PWM counts as an analog level and brings
    // the section back with that single row, on a scale up to 255.
    pwm.pwm[1] = std::int16_t(100);
    rig.forced = pwm;
    uno->refresh();
    auto* rows = qobject_cast<AnalogOutputSection*>(uno->sections().content(Kind::analogOutputs));
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->rows().size(), 1u);
    EXPECT_EQ(rows->rows()[0].bar->maximum(), 255);
}

} // namespace
} // namespace tarvik::testing
