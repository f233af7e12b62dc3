/*
 * Checks the sheet that lists a project's constants: adding, duplicating, removing, filtering and
 * editing them. Each test fills the project, opens a ConstantsSheet on its document, selects a
 * constant by ID and then works the buttons or the editor shown for that selection. Results are
 * read from the project's nodes and, for edits, from the pins bound to a constant. An edit reaches
 * the project only when the editor commits it, and changes go onto the document's undo stack under
 * a Czech label.
 */
#include "sheets/ConstantsSheet.h"

#include "SheetTestSupport.h"

#include "sheets/ConstantEditor.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QUndoStack>

namespace tarvik {
namespace {

// Reads the names shown in the list and finds a constant's node in the project by ID.
struct ConstantsFixture : test::SheetDocument {
    QStringList rows(ConstantsSheet& sheet) {
        QStringList names;
        for (int i = 0; i < sheet.list()->count(); ++i) {
            QWidget* row = sheet.list()->itemWidget(sheet.list()->item(i));
            // The first label in a row widget holds the constant's name.
            names.append(row->findChildren<QLabel*>().at(0)->text());
        }
        return names;
    }
    // Searches the project on each call, so the node is the current one. The result is null if no
    // constant has this ID.
    XmlNodePtr constant(std::int64_t id) {
        for (const XmlNodePtr& node : project().constantNodes()) {
            if (node->intAttribute("ID") == id) {
                return node;
            }
        }
        return nullptr;
    }
};

TEST_F(ConstantsFixture, AddingToAnEmptyProjectMakesKonstanta1AndSelectsIt) {
    ConstantsSheet sheet(document);
    EXPECT_EQ(sheet.list()->count(), 0);
    ASSERT_NE(sheet.findChild<QLabel*>("noConstant"), nullptr);
    test::button(sheet, "Přidat")->click();
    EXPECT_EQ(sheet.selected(), 1);
    const XmlNodePtr added = constant(1);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->attribute("NAME"), "Konstanta1");
    // Type 2 is the entry shown as Int, and kind 0 is the first radio button, so both stored
    // values are checked again through the editor.
    EXPECT_EQ(added->attribute("DATA_TYPE"), "2");
    EXPECT_EQ(added->attribute("KIND"), "0");
    EXPECT_EQ(added->attribute("VALUE"), "0");
    ASSERT_NE(sheet.editor(), nullptr);
    EXPECT_EQ(sheet.editor()->findChild<QComboBox*>("DATA_TYPE")->currentText(), "Int");
    EXPECT_TRUE(sheet.editor()->findChildren<QRadioButton*>().at(0)->isChecked());
    EXPECT_EQ(document.undoStack()->undoText(), "Přidat konstantu");
}

TEST_F(ConstantsFixture, NewNamesCountTheConstantsAndIdsFollowTheHighest) {
    // IDs 3 and 7 leave gaps on purpose. The new ID is the highest plus one, 8, while the new name
    // uses the number of constants plus one, 3.
    project().addConstant("A", 2, "0").node->setAttribute(std::string("3"), "ID");
    project().addConstant("B", 2, "0").node->setAttribute(std::string("7"), "ID");
    ConstantsSheet sheet(document);
    sheet.addConstant();
    EXPECT_EQ(sheet.selected(), 8);
    EXPECT_EQ(constant(8)->attribute("NAME"), "Konstanta3");

    QvnDocument other;
    for (int i = 0; i < 3; ++i) {
        other.project().addConstant("Konstanta" + std::to_string(i + 1), 2, "0");
    }
    ConstantsSheet three(other);
    // Removing the middle constant leaves two, so the next name is again built from two plus one,
    // and nothing stays selected in the meantime.
    three.select(2);
    three.removeSelected();
    EXPECT_EQ(three.selected(), std::nullopt);
    three.addConstant();
    EXPECT_EQ(other.project().constantNodes().back()->attribute("NAME"), "Konstanta3");
}

TEST_F(ConstantsFixture, DuplicateTakesTheNextFreeSuffix) {
    const QvnConstant motor = project().addConstant("Motor", 3, "12");
    motor.node->setAttribute(std::string("1"), "KIND");
    motor.node->setAttribute(std::string("otáčky"), "DESCRIPTION");
    // The suffix 2 is taken here, so the copy must go on to Motor_3.
    project().addConstant("Motor_2", 2, "0");
    ConstantsSheet sheet(document);
    sheet.select(*motor.id());
    sheet.duplicateSelected();
    const XmlNodePtr copy = project().constantNodes().back();
    EXPECT_EQ(copy->attribute("NAME"), "Motor_3");
    EXPECT_EQ(copy->attribute("VALUE"), "12");
    EXPECT_EQ(copy->attribute("DATA_TYPE"), "3");
    EXPECT_EQ(copy->attribute("KIND"), "1");
    EXPECT_EQ(copy->attribute("DESCRIPTION"), "otáčky");
    // The selection moves from the original to the copy.
    EXPECT_EQ(sheet.selected(), copy->intAttribute("ID"));
    EXPECT_EQ(document.undoStack()->undoText(), "Duplikovat konstantu");
}

TEST_F(ConstantsFixture, SettingAValueReachesTheBoundPinsAndOneUndoRestoresBoth) {
    const QvnConstant limit = project().addConstant("Limit", 2, "10");
    const QvnModule timer = add("Timer");
    const QvnModule other = add("Timer", {200, 40});
    // Two timers are bound at the same input, so the edit has to reach every bound pin and not
    // just the first.
    project().setPinConstant(timer.id(), PinRef::Side::input, 3, limit.id());
    project().setPinConstant(other.id(), PinRef::Side::input, 3, limit.id());
    ConstantsSheet sheet(document);
    sheet.show();
    sheet.activateWindow();
    // Key events and focus depend on an active window, so the test waits for it before typing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    sheet.select(*limit.id());
    QApplication::processEvents();
    auto* value = sheet.editor()->findChild<QLineEdit*>("VALUE");
    value->setFocus();
    value->selectAll();
    QTest::keyClicks(value, "250");
    // Ctrl+Return commits the edit. The constant and both bound pins then change as one undo step.
    QTest::keyClick(value, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(limit.node->attribute("VALUE"), "250");
    EXPECT_EQ(timer.inputPins().at(3).value(), "250");
    EXPECT_EQ(other.inputPins().at(3).value(), "250");
    EXPECT_EQ(document.undoStack()->undoText(), "Upravit konstantu");
    document.undoStack()->undo();
    // The module and the constant are fetched from the project again after the undo, so the check
    // does not lean on handles taken before it.
    EXPECT_EQ(project().module(timer.id())->inputPins().at(3).value(), "10");
    EXPECT_EQ(project().constantNodes().at(0)->attribute("VALUE"), "10");
    // After undo the editor still finds its constant by ID.
    sheet.editor()->commit();
    // The editor still holds the typed 250, so committing once more writes it to the constant that
    // undo had set back to 10.
    EXPECT_EQ(project().constantNodes().at(0)->attribute("VALUE"), "250");
}

TEST_F(ConstantsFixture, RemovingUnbindsPinsAndKeepsTheirValues) {
    const QvnConstant limit = project().addConstant("Limit", 2, "10");
    const QvnModule timer = add("Timer");
    project().setPinConstant(timer.id(), PinRef::Side::input, 3, limit.id());
    ConstantsSheet sheet(document);
    sheet.select(*limit.id());
    test::button(sheet, "Odebrat")->click();
    EXPECT_TRUE(project().constantNodes().empty());
    // Only the binding is removed. The pin keeps the 10 it had from the constant, so the program's
    // values do not change.
    EXPECT_FALSE(timer.inputPins().at(3).node->attribute("CONSTANT_ID"));
    EXPECT_EQ(timer.inputPins().at(3).value(), "10");
    // Nothing is selected after the removal, so there is nothing left for the button to remove.
    EXPECT_FALSE(test::button(sheet, "Odebrat")->isEnabled());
}

TEST_F(ConstantsFixture, UncommittedEditsGoWithTheSelectionAndFiltersIgnoreCase) {
    const QvnConstant motor = project().addConstant("Motor", 2, "1");
    project().addConstant("MOTOR_2", 2, "2");
    const QvnConstant pump = project().addConstant("Pump", 2, "3");
    // Type 1 has no entry in the picker, so the editor must show no choice rather than a wrong
    // one.
    pump.node->setAttribute(std::string("1"), "DATA_TYPE");
    // The snapshot is taken after all set-up, so the later comparison covers the whole project and
    // not just the edited value.
    const std::string before = project().data(QvnProject::FileFormat::tarvikXML);
    ConstantsSheet sheet(document);
    sheet.select(*motor.id());
    sheet.editor()->findChild<QLineEdit*>("VALUE")->setText("99");
    // The field and the editor's own values are both changed, and neither change is committed.
    // Selecting another constant must drop them.
    sheet.editor()->values()["VALUE"] = "99";
    sheet.select(*pump.id());
    EXPECT_EQ(sheet.editor()->findChild<QComboBox*>("DATA_TYPE")->currentIndex(), -1);
    EXPECT_EQ(project().data(QvnProject::FileFormat::tarvikXML), before);

    sheet.findChild<QLineEdit*>("filter")->setText("mot");
    // Lower-case mot matches both Motor and MOTOR_2, and the rows keep the project's order.
    EXPECT_EQ(rows(sheet), QStringList({"Motor", "MOTOR_2"}));
    sheet.findChild<QLineEdit*>("filter")->clear();
    EXPECT_EQ(rows(sheet), QStringList({"Motor", "MOTOR_2", "Pump"}));
}

} // namespace
} // namespace tarvik
