/*
 * Exercises MacroPinsEditor, which works directly on the caller's vector of pins: each click or
 * keystroke on a row is checked by reading that vector. The vector therefore has to outlive the
 * editor. Rows are found by object names made of "pin" and their index, so a lookup follows the
 * position and not the pin.
 */
#include "sheets/MacroPinsEditor.h"

#include "SheetTestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace tarvik {
namespace {

std::vector<std::string> names(const std::vector<MacroPin>& pins) {
    std::vector<std::string> result;
    for (const MacroPin& pin : pins) {
        result.push_back(pin.name);
    }
    return result;
}

// Looks the row up again on each call, so no button pointer is kept across a move or removal. A
// missing row gives null, which the callers do not expect.
QToolButton* rowButton(QWidget& editor, int row, const char* name) {
    QWidget* line = editor.findChild<QWidget*>(QStringLiteral("pin%1").arg(row));
    return line != nullptr ? line->findChild<QToolButton*>(name) : nullptr;
}

// The number starts at the pin count plus one and goes up while taken. With Inp1 and Inp3 it
// starts at 3, finds that taken and gives Inp4, leaving Inp2 unused; a single pin x gives Inp2.
// The type is copied from the last pin, or is "1" when there is none.
TEST(MacroPinsEditor, NewPinsTakeTheFirstFreeNumberAndTheLastType) {
    const struct {
        std::vector<MacroPin> pins;
        MacroPin added;
    } cases[] = {
        {{}, {"Inp1", "1", std::nullopt}},
        {{{"Inp1", "I", 0}, {"Inp3", "F", 1}}, {"Inp4", "F", std::nullopt}},
        {{{"x", "L", 0}}, {"Inp2", "L", std::nullopt}},
    };
    for (const auto& c : cases) {
        // A copy, because the editor changes the vector and the case table is const.
        std::vector<MacroPin> pins = c.pins;
        MacroPinsEditor editor(pins, "Inp");
        test::button(editor, "Nový pin")->click();
        EXPECT_EQ(pins.back(), c.added) << c.added.name;
    }
}

TEST(MacroPinsEditor, RowsEditMoveAndRemoveTheirPins) {
    std::vector<MacroPin> pins{{"a", "1", 0}, {"b", "I", 1}, {"c", "F", 2}};
    MacroPinsEditor editor(pins, "Out");
    editor.show();
    EXPECT_FALSE(rowButton(editor, 0, "up")->isEnabled());
    EXPECT_TRUE(rowButton(editor, 0, "down")->isEnabled());
    EXPECT_FALSE(rowButton(editor, 2, "down")->isEnabled());
    EXPECT_EQ(rowButton(editor, 1, "remove")->toolTip(), "Smaž pin");

    QLineEdit* name = editor.findChild<QWidget*>("pin1")->findChild<QLineEdit*>();
    name->selectAll();
    QTest::keyClicks(name, " nove ");
    // The spaces stay: the editor stores the text as typed and does not trim it.
    EXPECT_EQ(pins[1].name, " nove ");
    QComboBox* type = editor.findChild<QWidget*>("pin1")->findChild<QComboBox*>();
    EXPECT_EQ(type->currentText(), "Int");
    type->setCurrentIndex(2);
    // QComboBox emits activated for a user's choice, not for setCurrentIndex, so the signal is
    // sent by hand.
    emit type->activated(2);
    EXPECT_EQ(pins[1].type, "L");

    QTest::mouseClick(rowButton(editor, 1, "up"), Qt::LeftButton);
    EXPECT_EQ(names(pins), (std::vector<std::string>{" nove ", "a", "c"}));
    QTest::mouseClick(rowButton(editor, 1, "down"), Qt::LeftButton);
    EXPECT_EQ(names(pins), (std::vector<std::string>{" nove ", "c", "a"}));
    // The origin moves with its pin: a began at index 0 and is now last, but still carries origin
    // 0.
    EXPECT_EQ(pins[2].origin, 0);
    for (int i = 0; i < 3; ++i) {
        // Row 0 is removed each time, since the next pin moves up into its place.
        QTest::mouseClick(rowButton(editor, 0, "remove"), Qt::LeftButton);
    }
    EXPECT_TRUE(pins.empty());
    // Lets pending layout and deletion work finish before the labels are searched; the visibility
    // test also needs the editor shown above.
    QApplication::processEvents();
    bool emptyText = false;
    for (QLabel* label : editor.findChildren<QLabel*>()) {
        emptyText = emptyText || (label->isVisible() &&
                                  label->text() == "Žádné piny – makro nemá tuto část rozhraní.");
    }
    EXPECT_TRUE(emptyText);
}

} // namespace
} // namespace tarvik
