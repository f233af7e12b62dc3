/*
 * Drives a CustomBlockSheet through its public methods and widgets against a real document: a new
 * block from the template, pin editing, filling pins from code, and saving. The helpers reduce
 * pins and verdict labels to string lists, so one comparison covers content and order. Project
 * state is compared as serialised XML before and after, which shows both that a refused save
 * changes nothing and that one undo takes back a successful save. Pin lists are edited in place
 * through the reference that pins() returns, while the name reaches the sheet through the field's
 * textEdited signal.
 */
#include "sheets/CustomBlockSheet.h"

#include "SheetTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QUndoStack>

namespace tarvik {
namespace {

using Section = CustomBlockSheet::Section;

// Joins name and type as "name:type", so one list comparison checks the names, the types and the
// order of a section, e.g. "limit:I".
QStringList pinNames(const std::vector<CustomBlockSheet::EditablePin>& pins) {
    QStringList names;
    for (const auto& pin : pins) {
        names.append(pin.name + ":" + pin.type);
    }
    return names;
}

/// The verdict lines shown, after replaced lines have gone.
QStringList verdict(CustomBlockSheet& sheet) {
    // Labels dropped with deleteLater stay children of the sheet until the event loop runs.
    // Without this flush findChildren could return old verdict lines next to the new ones and the
    // counts below would be wrong.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList lines;
    for (QLabel* label : sheet.findChildren<QLabel*>("verdict")) {
        lines.append(label->text());
    }
    return lines;
}

struct CustomBlockFixture : test::SheetDocument {
    // An empty name means the sheet creates a block; a set name means it edits that block.
    CustomBlockTarget newBlock{.name = std::nullopt};
};

TEST_F(CustomBlockFixture, ANewBlockStartsFromTheTemplateUnderAFreeName) {
    {
        // The first sheet lives in its own scope, so it is gone before the pages that occupy its
        // suggested name are added.
        CustomBlockSheet sheet(document, newBlock);
        EXPECT_EQ(sheet.name(), "Blok1");
        EXPECT_EQ(pinNames(sheet.pins(Section::inputs)), QStringList({"tlacitko:1", "nulovat:1"}));
        EXPECT_EQ(pinNames(sheet.pins(Section::params)), QStringList({"limit:I"}));
        EXPECT_EQ(pinNames(sheet.pins(Section::outputs)), QStringList({"pocet:I", "plno:1"}));
        EXPECT_EQ(sheet.code().count('\n'), 11);
        EXPECT_TRUE(sheet.shownMessages().isEmpty())
            << sheet.shownMessages().join("|").toStdString();
        // An assert rather than an expect, because the next line indexes the list and must not run
        // on an empty one.
        ASSERT_EQ(verdict(sheet).size(), 1);
        EXPECT_TRUE(verdict(sheet)[0].startsWith("V pořádku – blok se složí z "));
        EXPECT_TRUE(sheet.saveButton()->isEnabled());
        EXPECT_EQ(sheet.saveButton()->text(), "Vytvořit");
    }
    project().addPage(std::string("*Blok1"));
    project().addPage(std::string("*Blok2"));
    // Macro pages carry a leading "*" in their caption, so "*Blok1" and "*Blok2" occupy Blok1 and
    // Blok2 and the suggestion moves on to Blok3.
    EXPECT_EQ(CustomBlockSheet(document, newBlock).name(), "Blok3");
}

TEST_F(CustomBlockFixture, NewPinsTakeAFreeNameAcrossAllSections) {
    CustomBlockSheet sheet(document, newBlock);
    sheet.pins(Section::inputs).clear();
    // The name sits in another section on purpose: numbering for the emptied inputs starts at 1,
    // finds vstup1 taken among the parameters and gives vstup2.
    sheet.pins(Section::params) = {{.name = "vstup1"}};
    sheet.addPin(Section::inputs);
    EXPECT_EQ(pinNames(sheet.pins(Section::inputs)), QStringList({"vstup2:I"}));
    sheet.addPin(Section::outputs);
    // The number starts at the section's pin count plus one, not at the lowest free one: the
    // template has two outputs, so the third is vystup3 although vystup1 is free. Its type is "I"
    // even though the pin before it has type "1".
    EXPECT_EQ(sheet.pins(Section::outputs).back().name, "vystup3");
    // The id is copied out first, since removing the pin destroys the element it is read from.
    const QUuid id = sheet.pins(Section::outputs).front().id;
    sheet.removePin(Section::outputs, id);
    EXPECT_EQ(pinNames(sheet.pins(Section::outputs)), QStringList({"plno:1", "vystup3:I"}));
}

TEST_F(CustomBlockFixture, AnEmptyOrBlankNameDisablesSavingButStillChecks) {
    CustomBlockSheet sheet(document, newBlock);
    sheet.show();
    // The check runs on the name as typed: empty checks as "Blok", blank is the generator's error.
    const struct {
        QString typed;
        QString verdict;
    } cases[] = {{QString(), "V pořádku"}, {"  \t ", "Zadej název bloku (bez * a teček)."}};
    // Both cases must block saving, but for different reasons: the empty name still gets a good
    // verdict, while the blank one also fails the check itself.
    for (const auto& c : cases) {
        sheet.nameField()->setText(c.typed);
        // QLineEdit emits textEdited for user input only, not for setText, so the signal is sent
        // by hand to reach the sheet.
        emit sheet.nameField()->textEdited(c.typed);
        EXPECT_FALSE(sheet.saveButton()->isEnabled()) << c.typed.size();
        EXPECT_TRUE(verdict(sheet).at(0).startsWith(c.verdict))
            << verdict(sheet).at(0).toStdString();
    }
    sheet.nameField()->clear();
    // Key clicks count as user input and emit textEdited on their own. clear() before them does
    // not, so typing is what turns saving back on.
    QTest::keyClicks(sheet.nameField(), "Citac");
    EXPECT_TRUE(sheet.saveButton()->isEnabled());
}

TEST_F(CustomBlockFixture, FillingFromTheCodeAddsReadAndWrittenNamesOnce) {
    CustomBlockSheet sheet(document, newBlock);
    // With all three sections empty the template code alone decides the result, and limit, a
    // parameter in the template, comes back as an input of type "I".
    for (Section section : {Section::inputs, Section::params, Section::outputs}) {
        sheet.pins(section).clear();
    }
    sheet.fillFromCode();
    EXPECT_EQ(pinNames(sheet.pins(Section::inputs)),
              QStringList({"tlacitko:I", "nulovat:I", "limit:I"}));
    EXPECT_EQ(pinNames(sheet.pins(Section::outputs)), QStringList({"pocet:I", "plno:I"}));
    EXPECT_TRUE(sheet.pins(Section::params).empty());
    // A second run finds every name already declared and must leave the sizes at three and two.
    sheet.fillFromCode();
    EXPECT_EQ(sheet.pins(Section::inputs).size(), 3u);
    EXPECT_EQ(sheet.pins(Section::outputs).size(), 2u);
}

TEST_F(CustomBlockFixture, ATakenMacroNameIsRefusedAndAFreeOneSavedAsOneStep) {
    project().addPage(std::string("*Obsazeno"));
    // Taken after the page is added, so the comparisons below measure the sheet's changes and not
    // the test's own setup.
    const std::string before = project().data(QvnProject::FileFormat::tarvikXML);
    CustomBlockSheet sheet(document, newBlock);
    // The sheet has to be shown, or the later isVisible check could not tell a refused save from a
    // sheet that was never open.
    sheet.show();
    sheet.nameField()->setText("Obsazeno");
    emit sheet.nameField()->textEdited("Obsazeno");
    sheet.save();
    EXPECT_EQ(sheet.shownMessages(),
              QStringList({"Blok nebo makro „Obsazeno“ už v projektu je – zvol jiný název."}));
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(document.undoStack()->count(), 0);
    EXPECT_EQ(project().data(QvnProject::FileFormat::tarvikXML), before);
    EXPECT_TRUE(sheet.saveButton()->isEnabled()) << "a refused save does not disable saving";

    // The field itself still reads "Obsazeno"; only the signal carries the new text. The save
    // therefore shows that the sheet takes the name from the signal's argument and trims it, "
    // Volno\t" becoming "Volno".
    emit sheet.nameField()->textEdited(" Volno\t");
    sheet.save();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(document.undoStack()->undoText(), "Nový blok Volno");
    EXPECT_TRUE(CustomBlock::source("Volno", project()));
    // A single undo must bring back the exact XML, which holds only if the save made all its
    // project changes in one step.
    document.undoStack()->undo();
    EXPECT_EQ(project().data(QvnProject::FileFormat::tarvikXML), before);
}

TEST_F(CustomBlockFixture, EditingLoadsTheStoredBlockAndLocksItsName) {
    const CustomBlock::Spec spec{.inputs = {{"x", "1"}, {"y", "I"}},
                                 .params = {},
                                 .outputs = {{"z", "I"}},
                                 .code = "z = x + y;"};
    // The block is written straight into the project without the sheet, and an assert stops here
    // if the generator rejects it, as the rest depends on a stored block.
    ASSERT_TRUE(
        CustomBlock::apply("Soucet", spec, project(), BlockCatalog::shared()).errors.empty());
    CustomBlockSheet sheet(document, CustomBlockTarget{.name = "Soucet"});
    EXPECT_FALSE(sheet.nameField()->isEnabled());
    EXPECT_EQ(sheet.name(), "Soucet");
    EXPECT_EQ(pinNames(sheet.pins(Section::inputs)), QStringList({"x:1", "y:I"}));
    EXPECT_EQ(sheet.code(), "z = x + y;");
    EXPECT_EQ(sheet.saveButton()->text(), "Uložit");
    // Nothing was edited, yet saving still pushes an undo step, with the wording for an edit
    // instead of a new block.
    sheet.save();
    EXPECT_EQ(document.undoStack()->undoText(), "Upravit blok Soucet");

    // A target that is not in the project falls back to the template and its free name Blok1, but
    // stays in edit mode: the title has no block name and the field is still locked.
    CustomBlockSheet missing(document, CustomBlockTarget{.name = "Nic"});
    EXPECT_EQ(missing.windowTitle(), "Upravit blok");
    EXPECT_EQ(missing.name(), "Blok1");
    EXPECT_FALSE(missing.nameField()->isEnabled());
}

TEST_F(CustomBlockFixture, AtMostFiveMessagesAreListed) {
    CustomBlockSheet sheet(document, newBlock);
    sheet.pins(Section::outputs).clear();
    // Six pins, five with names that start with a digit and one named after a C++ keyword, give
    // more messages than the sheet lists.
    sheet.pins(Section::inputs) = {{.name = "1a"},  {.name = "2b"}, {.name = "3c"},
                                   {.name = "int"}, {.name = "4d"}, {.name = "5e"}};
    // Changing pins through the reference emits no signal; setting the text last does, after the
    // pins are in place.
    sheet.codeEditor()->setPlainText("x = (");
    // shownMessages() keeps the full list, and the limit of five applies to the labels alone.
    EXPECT_GT(sheet.shownMessages().size(), 5);
    EXPECT_EQ(verdict(sheet).size(), 5);
    EXPECT_FALSE(sheet.saveButton()->isEnabled());
}

TEST_F(CustomBlockFixture, SavingANewBlockEverywhereAsksTheAccount) {
    QStringList asked;
    // The callback takes the place of the account: it records the name it is given, so the test
    // sees the request without any service behind it.
    CustomBlockSheet sheet(document, CustomBlockTarget{.name = std::nullopt, .everywhere = true},
                           [&asked](const QString& name) { asked.append(name); });
    sheet.save();
    EXPECT_EQ(asked, QStringList({"Blok1"}));
}

} // namespace
} // namespace tarvik
