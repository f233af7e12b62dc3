/*
 * Checks the block of readings and controls that belongs to one part of the breadboard. For
 * readings, a test writes solved values into the board's circuit, builds the block and looks for
 * the expected text among its labels. For controls it goes the other way: a slider, picker or
 * button is operated and the result is read from the board or from the refreshed labels. Two tests
 * repeat circuit updates as a running simulation would, to show that the controls keep their state
 * and identity.
 */
#include "breadboard/BreadboardPropertyBlock.h"

#include "breadboard/Breadboard.h"
#include "breadboard/BreadboardObserver.h"
#include "breadboard/BreadboardParts.h"
#include "breadboard/BreadboardPropertiesPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include <functional>

namespace tarvik {
namespace {

BreadboardHole a(int column) {
    return BreadboardHole::row("A", column);
}

struct Block {
    std::shared_ptr<Breadboard> board = std::make_shared<Breadboard>();
    BreadboardObserver observer{board};
    std::unique_ptr<BreadboardPropertyBlock> block;

    explicit Block(ComponentKind kind,
                   const std::function<void(BreadboardCircuit&)>& solve = {}) {
        // The circuit is copied out, edited and put back whole, and this happens before the block
        // is built, so the block finds the part and its readings from the start.
        BreadboardCircuit circuit = board->circuit();
        // The capacitor percentages in the tests relate to this supply: 2.5 V out of 5 V reads as
        // 50 %.
        circuit.pinout.supply = "+5V";
        circuit.supplyIndex = 0;
        circuit.components = {PlacedComponent::make("P", kind, a(1), a(2), a(3))};
        // Calling an empty std::function would throw, so a test without readings skips this step.
        if (solve) {
            solve(circuit);
        }
        board->setCircuit(circuit);
        block = std::make_unique<BreadboardPropertyBlock>(observer, "P", kind);
    }

    QStringList texts() const {
        QStringList out;
        for (auto* label : block->findChildren<QLabel*>()) {
            out << label->text();
        }
        return out;
    }
    // Needs a part on the board, so the test that empties the board looks at components() instead.
    const PlacedComponent& part() const { return board->components()[0]; }
};

TEST(BreadboardPropertyBlockTest, ReadingsFollowTheSolution) {
    using C = BreadboardCircuit;
    // The rows pin down limits and defaults. An LED at 0.5 mA counts as dark and one at 7.1 mA as
    // lit. A servo angle is cut, not rounded, so 90.9 reads 90°, and a missing angle gives a dash,
    // while a missing capacitor voltage reads as 0.00 V. The charge stops at 100 %, though the
    // voltage beside it still reads 7.00 V.
    const struct {
        ComponentKind kind;
        std::function<void(C&)> solve;
        QString text;
    } cases[] = {
        {ComponentKind::led, [](C& c) { c.ledCurrents["P"] = 0.0071; }, "Stav: Svítí (7.1 mA)"},
        {ComponentKind::led, [](C& c) { c.ledCurrents["P"] = 0.0005; }, "Stav: Zhasnuto"},
        {ComponentKind::led, {}, "Stav: Zhasnuto"},
        {ComponentKind::servo, [](C& c) { c.servoAngles["P"] = 90.9; }, "Úhel: 90°"},
        {ComponentKind::servo, {}, "Úhel: –"},
        {ComponentKind::capacitor, {}, "Napětí: 0.00 V (0 %)"},
        {ComponentKind::capacitor, [](C& c) { c.componentVolts["P"] = 2.5; }, "Napětí: 2.50 V (50 %)"},
        {ComponentKind::capacitor, [](C& c) { c.componentVolts["P"] = 7; }, "Napětí: 7.00 V (100 %)"},
        {ComponentKind::transistor, {}, "Stav: Rozepnutý"},
        {ComponentKind::transistor, [](C& c) { c.transistorStates["P"] = true; }, "Stav: Sepnutý"},
        {ComponentKind::buzzer, {}, "Stav: Ticho"},
        {ComponentKind::relay, [](C& c) { c.activeParts["P"] = true; }, "Stav: Sepnuto"},
        {ComponentKind::motor, {}, "Stav: Stojí"},
        {ComponentKind::servo, {}, "Spusť simulaci – úhel řídí blok Servo (vstup A)"},
        {ComponentKind::dallas, {}, "Spusť simulaci – teplotu čte blok DS18B20 (T v desetinách °C)"},
        {ComponentKind::dht22, {}, "Spusť simulaci – hodnoty čte blok DHT22 (T a H v desetinách)"},
        {ComponentKind::hcsr04, {}, "Spusť simulaci – vzdálenost čte blok Distance"},
        {ComponentKind::oledModule, {}, "Spusť simulaci – displej ukazuje, co vypisuje program"},
        {ComponentKind::tm1637Module, [](C& c) { c.deviceNotes["P"] = "Ukazuje 12:34"; },
         "Ukazuje 12:34"},
        {ComponentKind::dht22, {}, "45 % vlhkost"},
        {ComponentKind::hcsr04, {}, "Překážka: 100 cm"},
        {ComponentKind::potentiometer, {}, "Jezdec: 50 %"},
        {ComponentKind::temperature, {}, "25.0 °C"},
        {ComponentKind::temperature, {}, "Vout = 0.750 V"},
    };
    for (const auto& c : cases) {
        Block block(c.kind, c.solve);
        EXPECT_TRUE(block.texts().contains(c.text)) << c.text.toStdString() << " in "
                                                    << block.texts().join(" | ").toStdString();
    }
}

TEST(BreadboardPropertyBlockTest, TheTmp36OutputStaysWithinItsLimits) {
    // The output is 0.5 V plus 10 mV per degree, so -40 °C gives 0.100 V and 125 °C gives 1.750 V.
    // At -60 °C the formula would give -0.1 V, and the reading stays at the lower limit of 0.100
    // V.
    for (const auto& [celsius, text] :
         {std::pair{-40.0, "Vout = 0.100 V"}, {125.0, "Vout = 1.750 V"}, {-60.0, "Vout = 0.100 V"}}) {
        Block block(ComponentKind::temperature, [celsius](BreadboardCircuit& c) {
            c.components[0].temperatureCelsius = celsius;
        });
        EXPECT_TRUE(block.texts().contains(QString::fromUtf8(text))) << celsius;
    }
}

TEST(BreadboardPropertyBlockTest, ThePhotoresistorShowsOhmsOrKiloohms) {
    Block block(ComponentKind::photoresistor);
    // The expected value comes from the same function the parts use, so this checks the choice of
    // unit and the rounding, not the resistance itself.
    const double ohms = BreadboardParts::photoresistorOhms(300);
    const QString expected = QStringLiteral("300 lx – ") +
                             (ohms >= 1000 ? QString::number(ohms / 1000, 'f', 1) + " kΩ"
                                           : QString::number(ohms, 'f', 0) + " Ω");
    EXPECT_TRUE(block.texts().contains(expected)) << block.texts().join(" | ").toStdString();
    auto* slider = block.block->findChild<QSlider*>();
    // The slider is logarithmic and holds a thousand times log10 of the lux: 300 lx sits at 2477,
    // and position 4000 means 10 to the 4th, or 10000 lx.
    EXPECT_EQ(slider->value(), int(std::lround(std::log10(300.0) * 1000)));
    slider->setValue(4000);
    ASSERT_TRUE(block.part().lux.has_value());
    EXPECT_NEAR(*block.part().lux, 10000, 1e-6);
}

TEST(BreadboardPropertyBlockTest, ControlsWriteTheirFieldAndSurviveTheTick) {
    Block block(ComponentKind::potentiometer);
    auto* slider = block.block->findChild<QSlider*>();
    // The slider counts in thousandths of the travel, so 500 is 50 % and 730 is stored as 0.73.
    EXPECT_EQ(slider->value(), 500);
    // Marks the handle as held, so the updates below arrive in the middle of a drag.
    slider->setSliderDown(true);
    slider->setValue(730);
    ASSERT_TRUE(block.part().position.has_value());
    EXPECT_NEAR(*block.part().position, 0.73, 1e-9);
    for (int tick = 0; tick < 25; ++tick) {
        // Starting from the board's present circuit keeps the position just written; an older copy
        // would put the previous one back.
        BreadboardCircuit circuit = block.board->circuit();
        circuit.componentVolts["P"] = tick;
        block.board->setCircuit(circuit);
        block.block->refresh();
    }
    EXPECT_EQ(slider->value(), 730);
    EXPECT_TRUE(block.texts().contains("Jezdec: 73 %"));
}

TEST(BreadboardPropertyBlockTest, PickersEditOnlyTheirPartAndAGonePartIsLeftAlone) {
    Block block(ComponentKind::resistor);
    auto* picker = block.block->findChild<QComboBox*>();
    EXPECT_EQ(picker->currentIndex(), 2);
    EXPECT_EQ(picker->toolTip(), "Odpor:");
    // The signal is emitted without moving the picker, so the index has to be taken from the
    // signal's argument.
    emit picker->activated(9);
    EXPECT_EQ(block.part().resistanceIndex, 9);
    // The block outlives its part here. A choice made now must neither bring the part back nor
    // touch a missing one.
    block.board->setComponents({});
    emit picker->activated(1);
    EXPECT_TRUE(block.board->components().empty());
}

TEST(BreadboardPropertyBlockTest, DischargeEmptiesTheCapacitor) {
    Block block(ComponentKind::capacitor,
                [](BreadboardCircuit& c) { c.componentVolts["P"] = 4.0; });
    block.block->findChild<QPushButton*>()->click();
    block.block->refresh();
    EXPECT_TRUE(block.texts().contains("Napětí: 0.00 V (0 %)"));
}

TEST(BreadboardPropertyBlockTest, ThePanelKeepsItsControlsAcrossTicks) {
    auto board = std::make_shared<Breadboard>();
    BreadboardObserver observer(board);
    board->setComponents({PlacedComponent::make("L", ComponentKind::led, a(1), a(2))});
    board->setSelectedComponentID("L");
    BreadboardPropertiesPanel panel(observer);
    // Kept to compare identity later: a panel that rebuilt itself on each update would hold a
    // different picker, and a list the user had open would be lost.
    auto* picker = panel.block()->findChild<QComboBox*>();
    for (int tick = 0; tick < 25; ++tick) {
        BreadboardCircuit circuit = board->circuit();
        circuit.ledCurrents["L"] = 0.001 * tick;
        // Nothing calls refresh in this test, so the panel has to follow the circuit by itself.
        // The last tick is 24, which makes 0.024 A and the 24.0 mA looked for below.
        board->setCircuit(circuit);
    }
    EXPECT_EQ(panel.block()->findChild<QComboBox*>(), picker);
    bool found = false;
    for (auto* label : panel.block()->findChildren<QLabel*>()) {
        found = found || label->text() == "Stav: Svítí (24.0 mA)";
    }
    EXPECT_TRUE(found);
}

} // namespace
} // namespace tarvik
