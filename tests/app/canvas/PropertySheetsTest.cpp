/*
 * Operates the property dialogs of an output pin and of a wire as a user would, then checks the
 * stored attributes and the undo step. A sheet reads its values when it is constructed and writes
 * them on OK, so a test prepares the node first and builds a new sheet for another round. The rule
 * behind most checks is that a value the user has not touched keeps its stored text, even when the
 * sheet cannot display it.
 */
#include "CanvasMenuSupport.h"
#include "canvas/ColorButton.h"
#include "canvas/OutPinPropertiesSheet.h"
#include "canvas/PinWireAccessors.h"
#include "canvas/WirePropertiesSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Clicks the first button below the dialog whose text matches exactly, without the dialog being
// shown. A missing title is recorded as a failure but does not stop the test, so later checks may
// fail as a consequence.
void press(QDialog& sheet, const char* title) {
    for (QPushButton* button : sheet.findChildren<QPushButton*>()) {
        if (button->text() == QString::fromUtf8(title)) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << title;
}

// Sends real key events because setText does not emit textEdited, the signal that tells typing
// from loading. With an empty text the Backspace alone clears the field.
void retype(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

struct OutPinSheetTest : test::MenuFixture, ::testing::Test {
    PinRef output{1, PinRef::Side::output, 0};

    OutPinSheetTest() {
        test::addBlock(project(), {.id = 1, .outputs = test::pins("out", 1)});
        XmlNode& pin = *element();
        pin.setAttribute(std::string("Motor"), "NAME");
        pin.setAttribute(std::string("rw"), "RIGHTS");
        pin.setAttribute(std::string(""), "INVERTED");
        pin.setAttribute(std::string("5"), "K");
    }
    XmlNodePtr element() { return pinElement(project(), output); }
};

TEST_F(OutPinSheetTest, OkWritesOnlyWhatTheUserChanged) {
    OutPinPropertiesSheet sheet(document, output);
    EXPECT_EQ(sheet.field("NAME")->text(), "Motor");
    EXPECT_EQ(sheet.formatPicker()->currentText(), "—");
    retype(sheet.field("NAME"), "");
    // Cleared just like NAME, but RIGHTS must remain as an empty attribute, whereas NAME and
    // DESCRIPTION disappear.
    retype(sheet.field("RIGHTS"), "");
    retype(sheet.field("DESCRIPTION"), "x");
    retype(sheet.field("DESCRIPTION"), "");
    retype(sheet.field("INFO1"), "Pozor");
    press(sheet, "OK");

    const XmlNode& pin = *element();
    EXPECT_FALSE(pin.attribute("NAME"));
    EXPECT_EQ(pin.attribute("RIGHTS"), "");
    EXPECT_FALSE(pin.attribute("DESCRIPTION"));
    EXPECT_EQ(pin.attribute("INFO1"), "Pozor");
    // Left alone: the empty INVERTED, K, TYPE and PIN_NAME.
    EXPECT_EQ(pin.attribute("INVERTED"), "");
    EXPECT_EQ(pin.attribute("K"), "5");
    EXPECT_EQ(pin.attribute("TYPE"), "I");
    EXPECT_EQ(pin.attribute("PIN_NAME"), "out0");
    // Four fields were edited, yet OK registers a single step.
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(lastStep(), "Vlastnosti výstupu");
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

TEST_F(OutPinSheetTest, AFieldTypedIntoAndClearedIsRemovedButRightsStay) {
    // Starts without the attribute, so its presence afterwards comes from the typing alone: RIGHTS
    // is written once touched, even if it ends up cleared.
    element()->removeAttribute("RIGHTS");
    OutPinPropertiesSheet sheet(document, output);
    retype(sheet.field("RIGHTS"), "r");
    retype(sheet.field("RIGHTS"), "");
    press(sheet, "OK");
    EXPECT_EQ(element()->attribute("RIGHTS"), "");
}

TEST_F(OutPinSheetTest, FormatsTheMenuWritesShowNoChoiceAndStay) {
    element()->setAttribute(std::string("0x"), "DISPLAY_FORMAT");
    {
        OutPinPropertiesSheet sheet(document, output);
        // The picker has no item for this format and shows no selection. OK must not take that for
        // a choice and erase the stored value.
        EXPECT_EQ(sheet.formatPicker()->currentIndex(), -1);
        press(sheet, "OK");
        EXPECT_EQ(element()->attribute("DISPLAY_FORMAT"), "0x");
    }
    OutPinPropertiesSheet sheet(document, output);
    sheet.formatPicker()->setCurrentIndex(0);
    // Changing the index from code does not emit activated, which Qt keeps for user choices, so
    // the test emits it to make the selection count.
    emit sheet.formatPicker()->activated(0);
    press(sheet, "OK");
    EXPECT_FALSE(element()->attribute("DISPLAY_FORMAT"));

    // Called without a sheet for block 1, output 0. TYPE and PIN_NAME are skipped even when passed
    // in, so they keep \"I\" and \"out0\", while the remaining attribute is written.
    OutPinPropertiesSheet::applyAttributes({{"TYPE", "F"}, {"PIN_NAME", ""}, {"Q", "2"}}, project(),
                                           1, 0);
    EXPECT_EQ(element()->attribute("TYPE"), "I");
    EXPECT_EQ(element()->attribute("PIN_NAME"), "out0");
    EXPECT_EQ(element()->attribute("Q"), "2");
}

TEST_F(OutPinSheetTest, AGoneBlockGivesEmptyFieldsAndAnEmptyStep) {
    // There is no block 7. The sheet still opens, and OK registers a step although the project
    // text stays the same.
    OutPinPropertiesSheet sheet(document, {7, PinRef::Side::output, 0});
    EXPECT_TRUE(sheet.field("NAME")->text().isEmpty());
    const std::string before = text();
    press(sheet, "OK");
    EXPECT_EQ(text(), before);
    EXPECT_EQ(lastStep(), "Vlastnosti výstupu");

    OutPinPropertiesSheet cancelled(document, output);
    retype(cancelled.field("NAME"), "Jiny");
    press(cancelled, "Zrušit");
    EXPECT_EQ(element()->attribute("NAME"), "Motor");
    // The one step is from the first sheet; cancelling the second adds none.
    EXPECT_EQ(steps(), 1);
}

struct WireSheetTest : test::MenuFixture, ::testing::Test {
    PinRef target{1, PinRef::Side::parameter, 0};

    WireSheetTest() {
        test::addBlock(project(), {.id = 1, .params = test::pins("p", 1)});
        // No sending end is given; the sheet finds the wire by its target pin alone.
        test::addWire(project(), true,
                      {{"IN_MODULE_ID", "1"},
                       {"IN_PIN_ID", "0"},
                       {"NAME", "Tah"},
                       {"WIDTH", "3"},
                       {"COLOR", "$0000FF"}});
    }
    XmlNodePtr wire() { return wireInto(project(), target)->node; }
};

TEST_F(WireSheetTest, LoadsNameWidthAndOwnColour) {
    WirePropertiesSheet sheet(document, target);
    EXPECT_EQ(sheet.nameField()->text(), "Tah");
    EXPECT_EQ(sheet.widthPicker()->currentText(), "3 px");
    EXPECT_TRUE(sheet.colorToggle()->isChecked());
    // Colours are stored as blue, green, red: in $0000FF the last pair is FF, so red is 255 and
    // the others are 0.
    EXPECT_EQ(sheet.edited().color, QColor(255, 0, 0));

    // Untouched, nothing is rewritten.
    wire()->setAttribute(std::string("$0000ff"), "COLOR");
    WirePropertiesSheet again(document, target);
    press(again, "OK");
    EXPECT_EQ(wire()->attribute("COLOR"), "$0000ff");
    EXPECT_EQ(lastStep(), "Vlastnosti spoje");
}

TEST_F(WireSheetTest, WritesTrimmedNameDefaultWidthAndNoColour) {
    WirePropertiesSheet sheet(document, target);
    // Only spaces, so trimming leaves nothing and the attribute is removed. The first width item
    // and the unticked colour likewise remove theirs.
    retype(sheet.nameField(), "   ");
    sheet.widthPicker()->setCurrentIndex(0);
    sheet.colorToggle()->setChecked(false);
    press(sheet, "OK");
    EXPECT_FALSE(wire()->attribute("NAME"));
    EXPECT_FALSE(wire()->attribute("WIDTH"));
    EXPECT_FALSE(wire()->attribute("COLOR"));

    WirePropertiesSheet named(document, target);
    // Trimming takes spaces and tabs but not line breaks. The leading tab and the last space go,
    // then the newline stops it, so the space before the newline survives as well.
    named.nameField()->setText("\tA b \n ");
    named.widthPicker()->setCurrentIndex(1);
    press(named, "OK");
    EXPECT_EQ(wire()->attribute("NAME"), "A b \n");
    EXPECT_EQ(wire()->attribute("WIDTH"), "1");
}

TEST_F(WireSheetTest, TheDefaultColourMarkStaysUntilAColourIsChosen) {
    wire()->setAttribute(std::string("$20000000"), "COLOR");
    {
        WirePropertiesSheet sheet(document, target);
        // This stored value stands for the default colour, so the sheet shows no own colour, and
        // OK leaves the mark as it is.
        EXPECT_FALSE(sheet.colorToggle()->isChecked());
        press(sheet, "OK");
        EXPECT_EQ(wire()->attribute("COLOR"), "$20000000");
    }
    WirePropertiesSheet sheet(document, target);
    // Ticking the box without picking a colour stores $FF0000, which is pure blue in the stored
    // byte order.
    sheet.colorToggle()->setChecked(true);
    press(sheet, "OK");
    EXPECT_EQ(wire()->attribute("COLOR"), "$FF0000");

    WirePropertiesSheet chosen(document, target);
    // Red 12, green 34 and blue 56 come out reversed as $563412.
    chosen.colorButton()->setColor(QColor(0x12, 0x34, 0x56));
    press(chosen, "OK");
    EXPECT_EQ(wire()->attribute("COLOR"), "$563412");
}

TEST_F(WireSheetTest, AWidthThePickerDoesNotListStaysStored) {
    wire()->setAttribute(std::string("7"), "WIDTH");
    WirePropertiesSheet sheet(document, target);
    // A width of 7 is not among the items, so nothing is selected, and OK must keep the stored
    // number.
    EXPECT_EQ(sheet.widthPicker()->currentIndex(), -1);
    press(sheet, "OK");
    EXPECT_EQ(wire()->attribute("WIDTH"), "7");
}

TEST_F(WireSheetTest, AWireGoneAtOkRegistersNothing) {
    WirePropertiesSheet sheet(document, target);
    retype(sheet.nameField(), "Novy");
    // The wire vanishes while the sheet is open. OK then closes it as accepted but registers no
    // step, unlike the output sheet, which registers one even for a missing block.
    project().disconnect(target);
    press(sheet, "OK");
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

} // namespace
} // namespace tarvik
