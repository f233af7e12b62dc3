/*
 * Checks the board view as a whole: which picture it takes, which section cards it lists, and what
 * it does to the shared breadboard link, tone generator and settings. Each test builds a BoardRig,
 * asks it for a view of a target, and steers it through rig.running, a forced snapshot, the
 * settings or the view's own setters. A changed snapshot or running flag is followed by setFrame()
 * or refresh() on a view that already exists, or by a new view. The results are read from
 * layout(), from sections().kinds(), whose order counts, and from the rig's shared objects.
 */
#include "BoardRig.h"

#include "simulation/BoardSections.h"
#include "simulation/ChooserRow.h"
#include "simulation/MicrobitBoardView.h"

#include <QComboBox>
#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace tarvik::testing {
namespace {

using Kind = BoardSections::Kind;

TEST(VirtualBoardView, IdleWithoutASimulationAndSilent) {
    BoardRig rig;
    rig.running = false;
    // The tone is switched on before the view exists, so the frequency of 0 below shows that the
    // idle view silenced it.
    rig.tone.update({{1, "Tone", {1, 440}}});
    auto view = rig.view(rig.target());
    EXPECT_TRUE(view->showsIdle());
    EXPECT_EQ(view->idleMessage(), QStringLiteral("Nic neběží"));
    EXPECT_EQ(rig.tone.frequency(), 0);
    rig.running = true;
    // The flag alone tells the view nothing; each change of it is followed by a new frame.
    view->setFrame(1);
    EXPECT_FALSE(view->showsIdle());
    rig.running = false;
    view->setFrame(2);
    EXPECT_TRUE(view->showsIdle());
    // Going idle and back must not send any action to the simulator.
    EXPECT_EQ(rig.performed, 0);
}

TEST(VirtualBoardView, PictureFollowsTheProfileFlagsAndThePicker) {
    EXPECT_EQ(
        VirtualBoardView::styleItems(),
        (QStringList{"Podle profilu", "Braxo shield", "ESP32 / Uno", "ZariZez", "BBC micro:bit"}));
    BoardRig rig;
    using L = VirtualBoardView::Layout;
    // Flags can be set together, so the order of precedence matters: zariZez wins over braxo and
    // microbit, microbit wins over braxo, and with no flag set the generic board is shown.
    const struct {
        bool braxo, zariZez, microbit;
        L layout;
    } cases[] = {
        {true, false, false, L::shield},  {false, false, false, L::generic},
        {true, true, false, L::zariZez},  {false, true, true, L::zariZez},
        {true, false, true, L::microbit},
    };
    for (const auto& c : cases) {
        auto view = rig.view(rig.target(BoardPinout::esp32(), c.braxo, c.zariZez, c.microbit));
        EXPECT_EQ(view->layout(), c.layout);
    }
    auto view = rig.view(rig.target());
    // A picked style overrides the profile's flags. The order makes each pick differ from the one
    // before it, so a pick that did nothing would fail.
    const struct {
        VirtualBoardView::Style style;
        L layout;
    } picks[] = {{VirtualBoardView::Style::generic, L::generic},
                 {VirtualBoardView::Style::zariZez, L::zariZez},
                 {VirtualBoardView::Style::microbit, L::microbit},
                 {VirtualBoardView::Style::shield, L::shield}};
    for (const auto& p : picks) {
        view->setStyle(p.style);
        EXPECT_EQ(view->layout(), p.layout);
    }
}

TEST(VirtualBoardView, BoardPartsOfEachLayout) {
    BoardRig rig;
    // Only the leading cards are listed, because those after them depend on the rig's program; the
    // breadboard is checked separately as the last card.
    const struct {
        VirtualBoardView::Style style;
        std::vector<Kind> first;
    } cases[] = {
        {VirtualBoardView::Style::shield, {Kind::shieldCard, Kind::dioGrid, Kind::analogInputs}},
        {VirtualBoardView::Style::generic,
         {Kind::digitalInputs, Kind::digitalOutputs, Kind::analogInputs}},
        {VirtualBoardView::Style::microbit, {Kind::cutebot, Kind::microbit, Kind::analogInputs}},
        {VirtualBoardView::Style::zariZez, {Kind::zariZez}},
    };
    for (const auto& c : cases) {
        auto view = rig.view(rig.target());
        view->setStyle(c.style);
        const std::vector<Kind> kinds = view->sections().kinds();
        // Ends the test before the iterator range below could run past the end of a shorter list.
        ASSERT_GE(kinds.size(), c.first.size());
        EXPECT_EQ(std::vector<Kind>(kinds.begin(), kinds.begin() + long(c.first.size())), c.first);
        EXPECT_EQ(kinds.back(), Kind::breadboard);
        // Only the ZariZez picture has no pickers.
        EXPECT_EQ(view->findChildren<ChooserRow*>().isEmpty(),
                  c.style == VirtualBoardView::Style::zariZez);
    }
}

TEST(VirtualBoardView, PeripheralSectionsShowByTheSnapshot) {
    BoardRig rig;
    // Gives the view at least one entry of each peripheral kind, so that the lists below show both
    // the order of the cards and which of them a picture leaves out. No analog inputs are set, and
    // so no analogInputs card is expected.
    VirtualBoard::Snapshot s;
    s.lcd = std::vector<std::string>{"Ahoj"};
    s.oled = VirtualBoard::Snapshot::Oled{};
    s.segmentOrder = {5};
    s.strips = {{3, {0xFF0000}}};
    s.encoders = {{6, "Encoder", {}}};
    s.sensors = {{3, "DS18B20", {215}}};
    s.servos = {{7, "Servo", {90}}};
    s.tones = {{8, "Tone", {1, 440}}, {9, "Tone", {0, 880}}};
    // One channel with a value is enough for the analog output card; the other stays empty.
    s.ao = {std::int16_t(300), std::nullopt};
    rig.forced = s;

    auto shield = rig.view(rig.target());
    // The whole list is compared, so an extra card or a changed order fails as well. The two tones
    // share a single buzzer card.
    EXPECT_EQ(shield->sections().kinds(),
              (std::vector<Kind>{Kind::shieldCard, Kind::dioGrid, Kind::analogOutputs, Kind::lcd,
                                 Kind::oled, Kind::tm1637, Kind::strips, Kind::encoders,
                                 Kind::sensors, Kind::servos, Kind::buzzer, Kind::breadboard}));

    auto zariZez = rig.view(rig.target(BoardPinout::zariZez(), false, true));
    // From the same snapshot this picture shows no cards for the analog outputs, the LCD, the
    // encoders or the single segment display.
    EXPECT_EQ(zariZez->sections().kinds(),
              (std::vector<Kind>{Kind::zariZez, Kind::oled, Kind::strips, Kind::sensors,
                                 Kind::servos, Kind::buzzer, Kind::breadboard}));
    // With one segment display there was no tm1637 card beside the ZariZez picture; a second
    // display brings it in. refresh() makes the view read the new snapshot without a new frame.
    s.segmentOrder = {5, 6};
    rig.forced = s;
    zariZez->refresh();
    EXPECT_NE(zariZez->sections().content(Kind::tm1637), nullptr);

    // A program without peripherals on a generic board: its two rows and the breadboard.
    rig.forced = VirtualBoard::Snapshot{};
    auto esp = rig.view(rig.target(BoardPinout::esp32(), false));
    EXPECT_EQ(esp->sections().kinds(),
              (std::vector<Kind>{Kind::digitalInputs, Kind::digitalOutputs, Kind::breadboard}));

    // The LOGO! has no breadboard; a board without a DAC pin shows no AO row.
    VirtualBoard::Snapshot plain;
    plain.ao = {std::int16_t(300), std::nullopt};
    rig.forced = plain;
    auto logo = rig.view(rig.target(BoardPinout::logo(), false));
    EXPECT_EQ(logo->sections().kinds(),
              (std::vector<Kind>{Kind::digitalInputs, Kind::digitalOutputs}));

    // A target without a breadboard (a window that has none) shows no breadboard card, on
    // every picture, while it is shown and runs.
    rig.forced = VirtualBoard::Snapshot{};
    for (const auto style : {VirtualBoardView::Style::shield, VirtualBoardView::Style::generic,
                             VirtualBoardView::Style::zariZez, VirtualBoardView::Style::microbit}) {
        // The target is copied and only its breadboard cleared, so all else is as in the other
        // tests.
        BoardTarget bare = rig.target();
        bare.breadboard = nullptr;
        auto view = rig.view(bare);
        view->setStyle(style);
        view->show();
        view->setFrame(1);
        const std::vector<Kind> kinds = view->sections().kinds();
        EXPECT_EQ(std::ranges::count(kinds, Kind::breadboard), 0);
        // Guards the check above: an empty list would also contain no breadboard.
        EXPECT_FALSE(kinds.empty());
    }
}

TEST(VirtualBoardView, SectionsAreKeptWhileTheyStay) {
    BoardRig rig;
    auto view = rig.view(rig.target());
    // The pointer stands for the widget's identity: after a program step and a new frame the same
    // grid must still be there, updated in place and not built anew.
    QWidget* grid = view->sections().content(Kind::dioGrid);
    ASSERT_NE(grid, nullptr);
    rig.step();
    view->setFrame(1);
    EXPECT_EQ(view->sections().content(Kind::dioGrid), grid);
    EXPECT_EQ(BoardSections::title(Kind::dioGrid), QStringLiteral("Piny DIO0–DIO19"));
}

TEST(VirtualBoardView, ChooserRowChangesThePictureAndTheSharedSetting) {
    BoardRig rig;
    auto view = rig.view(rig.target());
    auto* row = view->findChild<ChooserRow*>();
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->buttonsChoice()->text(), QStringLiteral("Tlačítka"));
    EXPECT_EQ(row->switchesChoice()->text(), QStringLiteral("Přepínače"));
    EXPECT_EQ(row->boardPicker()->toolTip(), QStringLiteral("Jaká deska se zobrazí"));
    // A second view of the same rig shows that the switch mode is shared through the settings and
    // not kept in the view whose row was clicked.
    auto other = rig.view(rig.target());
    row->switchesChoice()->click();
    EXPECT_TRUE(other->switches());
    EXPECT_TRUE(rig.store.boolValue("boardSwitches"));

    // Setting the index in code does not emit activated(), which Qt sends only for a user's
    // choice, so the test emits it itself. Index 2 is "ESP32 / Uno" in styleItems(), hence the
    // generic layout.
    row->boardPicker()->setCurrentIndex(2);
    emit row->boardPicker()->activated(2);
    EXPECT_EQ(view->layout(), VirtualBoardView::Layout::generic);
}

TEST(VirtualBoardView, BreadboardLinkFollowsThePicture) {
    BoardRig rig;
    auto view = rig.view(rig.target());
    view->show();
    // Asserted, not expected, because the target is dereferenced below.
    ASSERT_TRUE(rig.breadboard->target());
    EXPECT_TRUE(rig.breadboard->braxo());
    EXPECT_EQ(rig.breadboard->target()->pinout.name, BoardPinout::braxoP().name);

    // The link's braxo flag follows the picture in use, not just the profile: a generic picture
    // clears it, and going back to the profile's choice sets it again.
    view->setStyle(VirtualBoardView::Style::generic);
    EXPECT_FALSE(rig.breadboard->braxo());
    view->setStyle(VirtualBoardView::Style::byProfile);
    EXPECT_TRUE(rig.breadboard->braxo());

    // The LOGO! has no breadboard, so the link must be dropped and not left on the previous board;
    // the next target with a breadboard sets it up again with its own pinout.
    view->setTarget(rig.target(BoardPinout::logo(), false));
    EXPECT_FALSE(rig.breadboard->target());
    view->setTarget(rig.target(BoardPinout::esp32(), false));
    ASSERT_TRUE(rig.breadboard->target());
    EXPECT_EQ(rig.breadboard->target()->pinout.name, BoardPinout::esp32().name);

    // A hidden view gives the link up, so the breadboard does not stay tied to a board nobody
    // sees.
    view->hide();
    EXPECT_FALSE(rig.breadboard->target());

    // A still picture never touches the link.
    auto still = rig.view(rig.target(), false);
    still->show();
    EXPECT_FALSE(rig.breadboard->target());
}

TEST(VirtualBoardView, SoundFollowsTheSettingAndStopsWhenHidden) {
    BoardRig rig;
    VirtualBoard::Snapshot s;
    s.tones = {{8, "Tone", {1, 440}}};
    rig.forced = s;
    auto view = rig.view(rig.target());
    view->show();
    // The buzzer is on in the snapshot, but sound is off until the setting is changed, so nothing
    // plays yet.
    EXPECT_EQ(rig.tone.frequency(), 0);
    rig.settings.setSound(true);
    EXPECT_EQ(rig.tone.frequency(), 440);
    s.tones = {{8, "Tone", {1, 880}}};
    rig.forced = s;
    // While sound is on, the tone follows the snapshot with each frame, here from 440 to 880.
    view->setFrame(1);
    EXPECT_EQ(rig.tone.frequency(), 880);
    rig.settings.setSound(false);
    EXPECT_EQ(rig.tone.frequency(), 0);
    // Switching the sound back on takes up the current snapshot at once, without waiting for
    // another frame.
    rig.settings.setSound(true);
    EXPECT_EQ(rig.tone.frequency(), 880);
    // The setting is still on here; hiding alone must silence the tone.
    view->hide();
    EXPECT_EQ(rig.tone.frequency(), 0);
}

TEST(VirtualBoardView, MicrobitPictureCarriesThePickersInItsFooter) {
    BoardRig rig;
    auto view = rig.view(rig.target(BoardPinout::microbit(), false, false, true));
    // The cast gives null if the section holds another widget, so the pointer is asserted before
    // use.
    auto* board = qobject_cast<MicrobitBoardView*>(view->sections().content(Kind::microbit));
    ASSERT_NE(board, nullptr);
    // The search starts at the board widget itself, so a row placed elsewhere in the view would
    // not be found.
    EXPECT_NE(board->findChild<ChooserRow*>(), nullptr);
}

} // namespace
} // namespace tarvik::testing
