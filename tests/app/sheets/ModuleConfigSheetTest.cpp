/*
 * Drives the block configuration sheet against a real document and checks what ends up in the
 * project's XML, the undo stack and the block's pins. A typical test places a block, opens a sheet
 * on its id, edits through widgets, bindings or the sheet's state, and then commits with save or
 * the Return key. The block handle shares its node with the project, so a committed attribute can
 * be read straight from it. Attributes are often removed first, to tell a value the sheet merely
 * displays from one it writes.
 */
#include "sheets/ModuleConfigSheet.h"

#include "SheetTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QUndoStack>

namespace tarvik {
namespace {

using test::button;

struct ModuleConfigFixture : test::SheetDocument {
    // Serialises the whole project, so comparing two results catches a change anywhere in it, not
    // just in the block under test.
    std::string tree() { return project().data(QvnProject::FileFormat::tarvikXML); }
};

TEST_F(ModuleConfigFixture, OkWithoutEditsRecordsOneNamedStepAndChangesNothing) {
    const QvnModule timer = add("Timer");
    // Without THREAD_ID, a sheet that wrote back a default thread on OK would make the tree differ
    // from the one saved here.
    timer.node->removeAttribute("THREAD_ID");
    const std::string before = tree();
    const std::int64_t revision = document.revision();
    ModuleConfigSheet sheet(document, timer.id());
    sheet.show();
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(tree(), before);
    EXPECT_EQ(document.undoStack()->count(), 1);
    EXPECT_EQ(document.undoStack()->undoText(),
              "Konfigurace " + QString::fromStdString(timer.name()));
    // OK counts as one step even when nothing differs: the revision rises by one although the tree
    // is identical.
    EXPECT_EQ(document.revision(), revision + 1);
}

TEST_F(ModuleConfigFixture, CancelAndAMissingBlockLeaveNoStep) {
    const QvnModule timer = add("Timer");
    {
        ModuleConfigSheet sheet(document, timer.id());
        sheet.show();
        sheet.findChild<QLineEdit*>("name")->setText("x");
        QTest::keyClick(&sheet, Qt::Key_Escape);
        EXPECT_EQ(sheet.result(), QDialog::Rejected);
    }
    // No block has the id 9999, so the sheet has nothing to load. Its block type is then empty,
    // and save must return without recording a step.
    ModuleConfigSheet gone(document, 9999);
    EXPECT_EQ(gone.blockType(), "");
    gone.save();
    EXPECT_EQ(document.undoStack()->count(), 0);
    EXPECT_EQ(timer.name(), "Timer1");
}

TEST_F(ModuleConfigFixture, EditedAttributesAreWrittenClearedOnesRemovedUntouchedOnesKept) {
    const QvnModule value = add("Value");
    value.node->setAttribute(std::string("notify-send hi"), "COMMAND");
    value.node->removeAttribute("WIDTH");
    ModuleConfigSheet sheet(document, value.id());
    // The second argument is what get returns while the attribute is absent. WIDTH was removed and
    // therefore reads "80", yet it stays absent after save because nobody set it.
    TextBinding command = sheet.attributeBinding("COMMAND", "");
    TextBinding width = sheet.attributeBinding("WIDTH", "80");
    TextBinding limit = sheet.attributeBinding("LIMIT", "1");
    EXPECT_EQ(command.get(), "notify-send hi");
    EXPECT_EQ(width.get(), "80");
    command.set("");
    limit.set("5");
    EXPECT_EQ(command.get(), "");
    // An emptied name field does not blank the block: after save it is still called Value1.
    sheet.findChild<QLineEdit*>("name")->clear();
    sheet.save();
    EXPECT_FALSE(value.node->attribute("COMMAND"));
    EXPECT_FALSE(value.node->attribute("WIDTH"));
    EXPECT_EQ(value.node->attribute("LIMIT"), "5");
    EXPECT_EQ(value.name(), "Value1");

    document.undoStack()->undo();
    // The block is looked up again by id because undo may put other nodes into the tree, and the
    // older handle could then show a state from before the undo.
    const QvnModule restored = *project().module(value.id());
    EXPECT_EQ(restored.node->attribute("COMMAND"), "notify-send hi");
    EXPECT_FALSE(restored.node->attribute("LIMIT"));
}

TEST_F(ModuleConfigFixture, ADocumentChangeShowsInWhatTheUserHasNotEdited) {
    const QvnModule value = add("Value");
    ModuleConfigSheet sheet(document, value.id());
    sheet.show();
    sheet.findChild<QLineEdit*>("COMMAND")->setText("edited");
    // QLineEdit::setText does not emit textEdited, so the signal is sent by hand to make the
    // change count as typing.
    emit sheet.findChild<QLineEdit*>("COMMAND")->textEdited("edited");
    // The copy has to be taken before WIDTH changes, since registerUndo is given the earlier tree.
    // Registering the step is what makes the open sheet show 120.
    const XmlNodePtr before = project().root()->copy();
    value.node->setAttribute(std::string("120"), "WIDTH");
    document.registerUndo(before, QStringLiteral("Šířka"));
    EXPECT_EQ(sheet.findChild<QLineEdit*>("WIDTH")->text(), "120");
    EXPECT_EQ(sheet.findChild<QLineEdit*>("COMMAND")->text(), "edited") << "the edit stays";
}

TEST_F(ModuleConfigFixture, NoValueReadsTrueInAnyCaseAndWritesTrueOrNothing) {
    const QvnModule print = add("LcdPrint");
    print.node->setAttribute(std::string("tRuE"), "NO_VALUE");
    ModuleConfigSheet sheet(document, print.id());
    FlagBinding flag = sheet.noValueBinding();
    EXPECT_TRUE(flag.get());
    flag.set(false);
    // Writes straight to the block without going through save. Starting from "tRuE", setting false
    // removes the attribute, and setting true afterwards writes it as "True", not in the original
    // casing.
    sheet.writeBack(print);
    EXPECT_FALSE(print.node->attribute("NO_VALUE"));
    flag.set(true);
    sheet.writeBack(print);
    EXPECT_EQ(print.node->attribute("NO_VALUE"), "True");
}

TEST_F(ModuleConfigFixture, ThreadPickerShowsNoneUntilChosen) {
    const QvnModule timer = add("Timer");
    timer.node->removeAttribute("THREAD_ID");
    {
        ModuleConfigSheet sheet(document, timer.id());
        auto* threads = sheet.findChild<QComboBox*>("thread");
        ASSERT_NE(threads, nullptr);
        // Index -1 is a combo box with no selection, so a missing THREAD_ID is not passed off as
        // the first thread. The save below must leave it missing too.
        EXPECT_EQ(threads->currentIndex(), -1);
        EXPECT_TRUE(threads->itemText(0).startsWith("Thread 1 (") ||
                    threads->itemText(0).contains(" ms)"));
        sheet.save();
        EXPECT_FALSE(timer.node->attribute("THREAD_ID"));
    }
    ModuleConfigSheet sheet(document, timer.id());
    auto* threads = sheet.findChild<QComboBox*>("thread");
    threads->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt reserves for a choice by the user, so it
    // is emitted here. Index 1 is stored as "2", as stored thread numbers start at one.
    emit threads->activated(1);
    sheet.save();
    EXPECT_EQ(timer.node->attribute("THREAD_ID"), "2");
}

TEST_F(ModuleConfigFixture, MacroInterfaceBlocksAndMacroPagesHaveNoThreadPicker) {
    const QvnModule onPage = add("Timer");
    EXPECT_NE(ModuleConfigSheet(document, onPage.id()).findChild<QComboBox*>("thread"), nullptr);
    // The asterisk at the start of the page name makes it a macro page. The same timer that had a
    // picker a moment ago now has none.
    onPage.node->setAttribute(std::string("*Makro"), "PAGE");
    EXPECT_EQ(ModuleConfigSheet(document, onPage.id()).findChild<QComboBox*>("thread"), nullptr);
    const QvnModule io = add("Macro IO");
    EXPECT_EQ(ModuleConfigSheet(document, io.id()).findChild<QComboBox*>("thread"), nullptr);
}

TEST(ModuleConfigNormalize, MacroPinNamesAreTrimmedDroppedAndNumbered) {
    // Names are trimmed, blank ones dropped and repeats numbered from 2. In the second case the
    // three "a" become a, a2 and a3; the last pin, itself called "a2", then clashes with the
    // generated name and becomes "a22".
    const struct {
        std::vector<std::string> names;
        std::vector<std::string> written;
    } cases[] = {
        {{" a ", "a", ""}, {"a", "a2"}},
        {{"a", "a", "a", "a2"}, {"a", "a2", "a3", "a22"}},
        {{"\t", "  "}, {}},
        {{"x", "y"}, {"x", "y"}},
    };
    for (const auto& c : cases) {
        std::vector<MacroPin> pins;
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            // The type follows the parity of the index and the origin holds that index. The check
            // below can thus tell that each surviving pin kept its own type, even when blank rows
            // were dropped.
            pins.push_back({c.names[i], i % 2 ? "I" : "1", static_cast<int>(i)});
        }
        std::vector<std::string> written;
        for (const MacroPin& pin : ModuleConfigSheet::normalizedMacroPins(pins)) {
            written.push_back(pin.name);
            EXPECT_EQ(pin.type, *pin.origin % 2 ? "I" : "1");
        }
        EXPECT_EQ(written, c.written);
    }
}

TEST_F(ModuleConfigFixture, MacroInterfacePinsAreWrittenNormalised) {
    const QvnModule io = add("Macro IO");
    io.node->setAttribute(std::string("*Makro"), "PAGE");
    ModuleConfigSheet sheet(document, io.id());
    // Pins without an origin are normalised as well: " a " is trimmed to "a", the second becomes
    // "a2" and the blank one is dropped, leaving two of three.
    sheet.state().macroPins = {
        {" a ", "1", std::nullopt}, {"a", "I", std::nullopt}, {"", "1", std::nullopt}};
    sheet.save();
    const std::vector<MacroPin> pins = macroIOPins(*project().module(io.id()));
    ASSERT_EQ(pins.size(), 2u);
    EXPECT_EQ(pins[0].name, "a");
    EXPECT_EQ(pins[1].name, "a2");
    EXPECT_EQ(pins[1].type, "I");
}

TEST_F(ModuleConfigFixture, MatrixIsResizedOnlyWhenItsSizeChanged) {
    const QvnModule matrix = add("Q7NWIntMtx");
    matrix.node->removeAttribute("ROW_COUNT");
    matrix.node->removeAttribute("COL_COUNT");
    const std::size_t pins = matrix.paramPins().size();
    {
        ModuleConfigSheet sheet(document, matrix.id());
        sheet.save();
        // An unchanged size leaves the pins alone and does not write the missing counts, even
        // though the sheet has values for them in its state.
        EXPECT_EQ(matrix.paramPins().size(), pins);
        EXPECT_FALSE(matrix.node->attribute("ROW_COUNT"));
    }
    ModuleConfigSheet sheet(document, matrix.id());
    sheet.state().rows = 2;
    sheet.state().cols = 3;
    sheet.save();
    EXPECT_EQ(matrix.node->attribute("ROW_COUNT"), "2");
    EXPECT_EQ(matrix.node->attribute("COL_COUNT"), "3");
    EXPECT_EQ(matrix.paramPins().size(), 10u);
}

TEST_F(ModuleConfigFixture, VariableInputsAndOptionalPinsFollowTheState) {
    const QvnModule andBlock = add("And");
    const QvnModule div = add("Div");
    ModuleConfigSheet inputs(document, andBlock.id());
    // Counting from the loaded value keeps the test independent of how many inputs the catalog
    // gives a new block.
    const int loaded = inputs.state().inputCount;
    inputs.state().inputCount = loaded + 3;
    inputs.save();
    EXPECT_EQ(andBlock.variablePinCount(BlockCatalog::shared()), loaded + 3);

    ModuleConfigSheet options(document, div.id());
    // Optional pins are keyed by the attribute that shows them. It starts off; switching it on
    // stores "True" and adds exactly one output on save.
    ASSERT_TRUE(options.state().optionalOn.contains("MODULO_VISIBLE"));
    EXPECT_FALSE(options.state().optionalOn.at("MODULO_VISIBLE"));
    const std::size_t outputs = div.outputPins().size();
    options.state().optionalOn["MODULO_VISIBLE"] = true;
    options.save();
    EXPECT_EQ(div.node->attribute("MODULO_VISIBLE"), "True");
    EXPECT_EQ(div.outputPins().size(), outputs + 1);
}

} // namespace
} // namespace tarvik
