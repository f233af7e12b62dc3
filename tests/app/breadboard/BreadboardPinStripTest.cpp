/*
 * Covers the strip of pin chips from its data to its widgets. pinChips() turns a board and a
 * program snapshot into rows of labels, colours and states; the strip shows them as buttons, and
 * clicks on these change the board's pending pin or selected cable. Much of the rest guards the
 * buttons' lifetime: new readings restyle the existing ones, while new cables or another pinout
 * replace them, so a button pointer must be fetched again after such a change. The samples menu is
 * tested on the same boards.
 */
#include "breadboard/BreadboardPinStrip.h"

#include "app/TextContrast.h"
#include "breadboard/BreadboardObserver.h"
#include "breadboard/BreadboardSamplesMenu.h"
#include "shell/Appearance.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Hole = BreadboardHole;

// The circuit is edited as a copy and set back, which keeps the new board's other defaults. The
// board is shared because the observer in the widget tests takes it as a shared pointer.
std::shared_ptr<Breadboard> boardOn(const BoardPinout& pinout) {
    auto board = std::make_shared<Breadboard>();
    BreadboardCircuit circuit = board->circuit();
    circuit.pinout = pinout;
    board->setCircuit(circuit);
    return board;
}

QStringList labels(const std::vector<PinChip>& chips) {
    QStringList out;
    for (const PinChip& chip : chips) {
        out << chip.label;
    }
    return out;
}

TEST(BreadboardPinStripTest, TheSchoolBoardShowsSupplyGroundPinsAndAnalogInputs) {
    const auto board = boardOn(BoardPinout::braxoP());
    const PinChipRow row = pinChips(*board, VirtualBoard::Snapshot{});
    EXPECT_EQ(labels(row.power), (QStringList{"+5V", "GND"}));
    QStringList digital;
    QStringList analog;
    // The expected labels fix both count and order: D0 to D19 and AI0 to AI7.
    for (int n = 0; n < 20; ++n) {
        digital << QStringLiteral("D%1").arg(n);
    }
    for (int n = 0; n < 8; ++n) {
        analog << QStringLiteral("AI%1").arg(n);
    }
    EXPECT_EQ(labels(row.digital), digital);
    EXPECT_EQ(labels(row.analog), analog);
    EXPECT_EQ(row.analog[0].role, "Analogový vstup AI0 (AI0)");
    EXPECT_EQ(row.digital[3].hint, "D3 – klikni a vlož do libovolné dírky v poli.");
    const BoardPinout& pinout = BoardPinout::braxoP();
    // The text is compared with the pinout's own, so new wording there needs no change here. Two
    // empty texts would be equal as well, which is why the role must also not be empty.
    EXPECT_EQ(row.digital[3].role.toStdString(), pinout.pins[3].roleTexts(pinout))
        << "a digital chip also says what its pin does";
    EXPECT_FALSE(row.digital[3].role.isEmpty());
    // The supply chip is lit even with an empty snapshot, so its state does not depend on the
    // program.
    EXPECT_TRUE(row.power[0].lit);
}

TEST(BreadboardPinStripTest, ChipsShowHowTheProgramUsesEachPin) {
    BoardPinout pinout = BoardPinout::esp32();
    const auto board = boardOn(pinout);
    BreadboardCircuit circuit = board->circuit();
    circuit.cables.push_back(PlcCable::make("00000000-0000-4000-8000-000000000001",
                                            PlcPinSource::ai(0), Hole::row("A", 1)));
    board->setCircuit(circuit);
    VirtualBoard::Snapshot snapshot;
    const auto& channels = pinout.outputChannelByPin();
    // Outputs are indexed by channel and not by pin number, so pin 16 has to be translated first.
    snapshot.dout[channels.at(16)] = true;
    const PinChipRow row = pinChips(*board, snapshot);
    // The result of the search is dereferenced at once, so the number must belong to a pin with a
    // digital chip.
    const auto chip = [&](int number) {
        return *std::find_if(row.digital.begin(), row.digital.end(), [&](const PinChip& c) {
            return c.source == PlcPinSource::dio(number);
        });
    };
    EXPECT_EQ(chip(16).color, PinChipColor::red);
    EXPECT_TRUE(chip(16).lit);
    EXPECT_EQ(chip(*pinout.sda).color, PinChipColor::teal);
    EXPECT_FALSE(chip(*pinout.sda).lit);
    // Pin 36 shares analog input 0: purple, no chip of its own for the input, the cable shows.
    EXPECT_EQ(chip(36).color, PinChipColor::purple);
    // The cable was made for analog input 0, not for pin 36. The chip must find it all the same,
    // since it stands for both.
    EXPECT_TRUE(chip(36).cable);
    EXPECT_TRUE(std::none_of(row.analog.begin(), row.analog.end(),
                             [](const PinChip& c) { return c.source == PlcPinSource::ai(0); }));
    EXPECT_TRUE(pinChips(*boardOn(BoardPinout::microbit()), snapshot).analog.empty());
}

TEST(BreadboardPinStripTest, TappingChipsStartsCancelsAndSelectsCables) {
    const auto board = boardOn(BoardPinout::braxoP());
    BreadboardObserver observer(board);
    BreadboardPinStrip strip(observer);
    strip.show();
    // The buttons are fetched anew for each click, because setCables() further down replaces them.
    // Index 0 is the supply, 1 is ground, and the digital pins start at 2, so D4 is at 6.
    const auto press = [&](int index) {
        QTest::mouseClick(strip.chipButtons().at(index), Qt::LeftButton);
    };
    EXPECT_TRUE(strip.hint()->isVisibleTo(&strip));
    // A chosen tool and a half-placed part are set up first, so that the click on D4 has something
    // to cancel.
    board->setActiveTool(ComponentKind::led);
    board->setPendingPin1(Hole::row("A", 1));
    press(2 + 4); // D4
    EXPECT_EQ(board->pendingPlcPin(), PlcPinSource::dio(4));
    EXPECT_EQ(board->activeTool(), std::nullopt);
    EXPECT_EQ(board->pendingPin1(), std::nullopt);
    EXPECT_FALSE(strip.hint()->isVisibleTo(&strip));
    EXPECT_EQ(strip.pending()->text(), "Klikni do dírky v poli pro zapojení D4");
    EXPECT_TRUE(strip.chipButtons().at(6)->property("selected").toBool());
    // A second click on the same chip takes the pending pin back, and the hint returns.
    press(6);
    EXPECT_EQ(board->pendingPlcPin(), std::nullopt);
    EXPECT_TRUE(strip.hint()->isVisibleTo(&strip));

    board->setCables({PlcCable::make("00000000-0000-4000-8000-000000000001", PlcPinSource::gnd(),
                                     Hole::topMinus(1))});
    press(0); // +5V, no cable: pending
    EXPECT_EQ(strip.pending()->text(), "Klikni do dírky v poli pro zapojení +5V");
    // A chip with a cable selects that cable instead of starting a new one, and leaves the pending
    // pin alone.
    press(1); // GND has a cable: selected, +5V stays pending
    EXPECT_EQ(board->selectedCableID(), "00000000-0000-4000-8000-000000000001");
    EXPECT_EQ(board->pendingPlcPin(), PlcPinSource::vcc());
    EXPECT_TRUE(strip.chipButtons().at(1)->property("hasCable").toBool());
    QTest::mouseClick(strip.cancel(), Qt::LeftButton);
    EXPECT_EQ(board->pendingPlcPin(), std::nullopt);
}

TEST(BreadboardPinStripTest, ARunningProgramRestylesTheChipsItHasNewCablesOrPinsMakeThemAnew) {
    const BoardPinout& pinout = BoardPinout::braxoP();
    const auto board = boardOn(pinout);
    BreadboardObserver observer(board);
    BreadboardPinStrip strip(observer);
    strip.show();
    const std::vector<QToolButton*> made = strip.chipButtons();
    // A QPointer turns null when its button is destroyed, whereas the plain pointers in made would
    // go on holding the old address.
    const std::vector<QPointer<QToolButton>> watched(made.begin(), made.end());
    // deleteLater() only posts an event. Without sending it here, replaced buttons would still be
    // alive when the test looks at them.
    const auto deletePending = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    // Equal addresses are not enough, as a new button could be given the address of a deleted one.
    // The watched pointers rule that out.
    const auto kept = [&] {
        deletePending();
        return strip.chipButtons() == made &&
               std::all_of(watched.begin(), watched.end(),
                           [](const auto& b) { return !b.isNull(); });
    };
    // Takes whichever output the pinout lists first, so the test names no pin number of its own.
    const auto [pin, channel] = *pinout.outputChannelByPin().begin();
    // The digital chips follow the two power chips in the order of the pinout's pins, hence the 2
    // added to the pin's index.
    const auto at = 2 +
                    std::find_if(pinout.pins.begin(), pinout.pins.end(),
                                 [pin](const auto& p) { return p.number == pin; }) -
                    pinout.pins.begin();
    QToolButton* output = made.at(static_cast<std::size_t>(at));
    const auto textColor = [](QToolButton* b) { return b->palette().color(QPalette::ButtonText); };
    // Read before the strip gets a snapshot, as the colour that the lit output must differ from.
    const QColor idle = textColor(output);

    VirtualBoard::Snapshot snapshot;
    snapshot.dout[static_cast<std::size_t>(channel)] = true;
    strip.setSnapshot(snapshot);
    EXPECT_TRUE(kept()) << "a new snapshot keeps the chips";
    EXPECT_TRUE(output->property("lit").toBool());
    EXPECT_EQ(textColor(output), pinChipColor(PinChipColor::red));
    EXPECT_NE(textColor(output), idle);
    snapshot.dout[static_cast<std::size_t>(channel)] = false;
    strip.setSnapshot(snapshot);
    EXPECT_FALSE(output->property("lit").toBool());
    EXPECT_NEAR(textColor(output).alphaF(), 0.35, 0.01) << "an idle pin's dot is dimmed";

    // The running circuit's readings change with every tick; its cables stay.
    BreadboardCircuit running = board->circuit();
    // Only a reading changes here. Setting the whole circuit again must not count as a change of
    // cables, or the buttons would be replaced at each tick of a running program.
    running.componentVolts["R1"] = 2.5;
    board->setCircuit(running);
    snapshot.dout[static_cast<std::size_t>(channel)] = true;
    strip.setSnapshot(snapshot);
    board->setPendingPlcPin(PlcPinSource::dio(pin));
    EXPECT_TRUE(kept());
    EXPECT_TRUE(output->property("selected").toBool());
    // Selection shows in the style sheet and the lit state in the palette's text colour, so the
    // two can be checked apart and must not overwrite each other.
    EXPECT_TRUE(output->styleSheet().contains("rgb(0,122,255)"));
    EXPECT_EQ(textColor(output), pinChipColor(PinChipColor::red)) << "selected, still lit";
    board->setPendingPlcPin(std::nullopt);
    EXPECT_FALSE(output->styleSheet().contains("rgb(0,122,255)"));
    EXPECT_EQ(textColor(output), pinChipColor(PinChipColor::red));
    // Ground has no cable yet and so no icon; this is the state that the link mark below is
    // compared with.
    EXPECT_TRUE(made[1]->icon().isNull());

    board->setCables({PlcCable::make("00000000-0000-4000-8000-000000000001", PlcPinSource::gnd(),
                                     Hole::topMinus(1))});
    deletePending();
    // Every old button must be gone, not just the one whose pin got the cable. The pointers in
    // made and output are dangling from here on.
    EXPECT_TRUE(std::all_of(watched.begin(), watched.end(), [](const auto& b) {
        return b.isNull();
    })) << "a new cable makes the chips anew";
    const std::vector<QToolButton*> cabled = strip.chipButtons();
    ASSERT_EQ(cabled.size(), made.size());
    EXPECT_FALSE(cabled[1]->icon().isNull()) << "the link mark";
    EXPECT_EQ(cabled[1]->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_TRUE(cabled[1]->toolTip().startsWith("GND – zapojeno do pole."));
    // The new buttons must behave like the first ones: a snapshot restyles them, and the link mark
    // survives it.
    snapshot.dout[static_cast<std::size_t>(channel)] = false;
    strip.setSnapshot(snapshot);
    deletePending();
    EXPECT_EQ(strip.chipButtons(), cabled);
    EXPECT_FALSE(cabled[1]->icon().isNull());

    BreadboardCircuit other = board->circuit();
    other.pinout = BoardPinout::esp32();
    board->setCircuit(other);
    deletePending();
    ASSERT_FALSE(strip.chipButtons().empty());
    EXPECT_NE(strip.chipButtons()[0], cabled[0]) << "other pins make the chips anew";
    EXPECT_EQ(strip.chipButtons()[0]->text(), "● +3,3V");
}

TEST(BreadboardPinStripTest, TheGroundChipTakesTheTextColourOfANewAppearance) {
    const auto board = boardOn(BoardPinout::braxoP());
    BreadboardObserver observer(board);
    BreadboardPinStrip strip(observer);
    strip.show();
    QToolButton* ground = strip.chipButtons().at(1);
    // The new palette reaches the button through events, so they are processed before its colour
    // is read.
    const auto shown = [&](AppAppearance appearance) {
        Appearance::apply(appearance);
        QCoreApplication::processEvents();
        return ground->palette().color(QPalette::ButtonText);
    };
    const QColor dark = shown(AppAppearance::dark);
    const QColor light = shown(AppAppearance::light);
    // The button must be the same one after both switches: the strip recolours it and does not
    // replace it. Light text is expected in the dark appearance and dark text in the light one.
    EXPECT_EQ(strip.chipButtons().at(1), ground);
    EXPECT_GT(dark.lightness(), 200);
    EXPECT_LT(light.lightness(), 60);
}

TEST(BreadboardPinStripTest, TheSamplesMenuNamesTheBoardsPins) {
    const auto board = boardOn(BoardPinout::braxoP());
    QMenu menu;
    fillSamplesMenu(menu, *board);
    QStringList texts;
    for (QAction* action : menu.actions()) {
        // A separator stands in the list as a dash, so the comparison also fixes its place.
        texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    }
    EXPECT_EQ(
        texts,
        (QStringList{"RC obvod (D4 → AI0)", "LED s tlačítkem (napájení → tlačítko → LED)",
                     "NPN tranzistor (D4 spíná LED)", "Teploměr TMP36 → AI0", "Servo (signál ← D3)",
                     "Dallas DS18B20 (DQ → D2, pull-up 4,7 kΩ)", "—", "Vyčistit nepájivé pole"}));
    // Inserting a sample must drop a connection that was begun before, so a pending pin is set
    // first.
    board->setPendingPlcPin(PlcPinSource::gnd());
    menu.actions()[1]->trigger();
    EXPECT_EQ(board->components().size(), 5u);
    EXPECT_EQ(board->pendingPlcPin(), std::nullopt);
    // The clear item is the last one in the menu; it must remove all five parts of the sample.
    menu.actions().back()->trigger();
    EXPECT_TRUE(board->components().empty());

    const auto threeVolt = boardOn(BoardPinout::esp32());
    const auto items = sampleMenuItems(*threeVolt);
    // One sample fewer than on the 5 V board, whose menu above has eight entries with its
    // separator.
    EXPECT_EQ(items.size(), 7u); // five samples, the divider and the clear item
    EXPECT_EQ(items[0].text, "RC obvod (GPIO16 → GPIO36)");
}

TEST(BreadboardPinStripTest, AConnectedGroundChipReadsInTheDarkAppearance) {
    const auto board = boardOn(BoardPinout::braxoP());
    board->setCables({PlcCable::make("00000000-0000-4000-8000-000000000001", PlcPinSource::gnd(),
                                     Hole::topMinus(1))});
    BreadboardObserver observer(board);
    BreadboardPinStrip strip(observer);
    strip.resize(900, 80);
    strip.show();
    // A named object lives until the end of the test; an unnamed temporary would be destroyed
    // before the contrast is measured.
    const test::DarkAppearance dark;
    QApplication::processEvents();
    QToolButton* ground = strip.chipButtons().at(1);
    // Both conditions are asserted first, since the contrast has a meaning here only for the
    // ground chip in its connected style. The label is matched by its end because a dot precedes
    // the name.
    ASSERT_TRUE(ground->text().endsWith(QStringLiteral("GND")));
    ASSERT_TRUE(ground->property("hasCable").toBool());
    EXPECT_GE(test::textContrast(*ground), 4.5);
}

} // namespace
} // namespace tarvik
