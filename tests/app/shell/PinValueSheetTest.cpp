/*
 * Tests the small dialog that edits the constant value of one block pin. A pin is addressed by
 * module, side and index; the dialog shows its stored value in the pin's display format, and
 * saving normalises the typed text and writes it back as one undo step. The checks read the pin's
 * attributes straight from the project.
 */
#include "shell/PinValueSheet.h"

#include "catalog/BlockCatalog.h"
#include "shell/QvnDocument.h"

#include <QLineEdit>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// The members build on each other in order: the document, a timer block on a new page, then a
// reference to that block's input 3.
struct PinValueFixture : ::testing::Test {
    QvnDocument document;
    QvnModule timer = document.project().addModule(*BlockCatalog::shared().blockOfType("Timer"),
                                                   document.project().addPage(), {40, 40});
    PinRef delay{timer.id(), PinRef::Side::input, 3};

    XmlNodePtr pin() { return PinValueSheet::pinNode(document.project(), delay); }
};

TEST_F(PinValueFixture, OpensWithTheStoredValueAsShown) {
    pin()->removeAttribute("VALUE");
    EXPECT_EQ(PinValueSheet(document, delay).field()->text(), "0");

    // The stored value stays decimal and only the display changes: 255 with the format "0x" is
    // shown as 0xFF.
    pin()->setAttribute(std::string("255"), "VALUE");
    pin()->setAttribute(std::string("0x"), "DISPLAY_FORMAT");
    EXPECT_EQ(PinValueSheet(document, delay).field()->text(), "0xFF");
    EXPECT_EQ(PinValueSheet(document, {timer.id(), PinRef::Side::input, 99}).field()->text(), "0");
}

TEST_F(PinValueFixture, SavingStoresTheNormalisedTextAsOneUndoStep) {
    // Hexadecimal is stored as decimal, so 0x1f gives 16 + 15 = 31 once the spaces are gone. A
    // decimal comma becomes a point, while text that is no number, or is empty, is stored as it
    // stands.
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"0xFF", "255"}, {"  0x1f ", "31"}, {"1,5", "1.5"}, {"0xZZ", "0xZZ"}, {"", ""},
    };
    int steps = 0;
    for (const auto& c : cases) {
        PinValueSheet sheet(document, delay);
        sheet.show();
        sheet.field()->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(sheet.field(), Qt::Key_Return);
        EXPECT_EQ(pin()->attribute("VALUE"), c.stored) << c.typed;
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(document.undoStack()->count(), ++steps);
        EXPECT_EQ(document.undoStack()->undoText(), "Změnit hodnotu");
    }
    // The last row stored an empty value, so one undo returns to the row before it.
    document.undoStack()->undo();
    EXPECT_EQ(pin()->attribute("VALUE"), "0xZZ");
}

TEST_F(PinValueFixture, SavingEndsTheConstantLinkAndCancelChangesNothing) {
    pin()->setAttribute(std::string("5"), "CONSTANT_ID");
    // Puts a second CONSTANT_ID directly into the attribute list. Saving has to remove both, as
    // one left over would still be found below.
    pin()->attributes.push_back({"CONSTANT_ID", "6"});
    {
        PinValueSheet sheet(document, delay);
        sheet.show();
        QTest::keyClick(sheet.field(), Qt::Key_Escape);
        EXPECT_EQ(sheet.result(), QDialog::Rejected);
        EXPECT_EQ(document.undoStack()->count(), 0);
    }
    PinValueSheet sheet(document, delay);
    sheet.field()->setText("7");
    sheet.save();
    EXPECT_FALSE(pin()->attribute("CONSTANT_ID"));
    EXPECT_EQ(pin()->attribute("VALUE"), "7");
}

TEST_F(PinValueFixture, AMissingPinSavesNothingButStillTakesOneStep) {
    const std::string before = document.project().data(QvnProject::FileFormat::tarvik);
    // An unknown module, a negative index and a parameter the timer does not have: each save
    // leaves the text unchanged yet adds a step, giving three.
    for (const PinRef& missing :
         {PinRef{9999, PinRef::Side::input, 0}, PinRef{timer.id(), PinRef::Side::input, -1},
          PinRef{timer.id(), PinRef::Side::parameter, 0}}) {
        PinValueSheet sheet(document, missing);
        sheet.field()->setText("1");
        sheet.save();
    }
    EXPECT_EQ(document.project().data(QvnProject::FileFormat::tarvik), before);
    EXPECT_EQ(document.undoStack()->count(), 3);
}

TEST_F(PinValueFixture, SidesChooseTheirPinList) {
    const BlockDef* set = BlockCatalog::shared().blockOfType("Set");
    ASSERT_NE(set, nullptr);
    const QvnModule module = document.project().addModule(*set, "List 1", {200, 40});
    ASSERT_FALSE(module.paramPins().empty());
    PinValueSheet::writeValue("42", {module.id(), PinRef::Side::parameter, 0}, document.project());
    EXPECT_EQ(module.paramPins().at(0).value(), "42");
    // A reference to the output side is resolved in the input list, so 43 lands on input 0. The
    // module obtained before the writes sees both values, so it shares its data with the project.
    PinValueSheet::writeValue("43", {module.id(), PinRef::Side::output, 0}, document.project());
    EXPECT_EQ(module.inputPins().at(0).value(), "43");
}

} // namespace
} // namespace tarvik
