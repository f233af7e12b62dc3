/*
 * Builds an Inspector over a real QvnDocument, EditorState, block catalog and PLC profiles and
 * reads back what its child widgets show. The tests drive it from two sides: a change of the
 * selected module ID in the state switches between project summary and block details, and a
 * registered document change makes it redraw. Edits go the other way, from a pin's field or the
 * pattern editor into the project's XML, and are checked together with the undo stack. Because a
 * redraw may replace widgets, the tests mostly find them again after an edit rather than keep
 * pointers.
 */
#include "window/Inspector.h"

#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "sheets/MicrobitPatternEditor.h"
#include "shell/EditorState.h"
#include "shell/PinRow.h"
#include "shell/QvnDocument.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// The tests create the Inspector as a local, so it is destroyed before the document and state it
// was given.
struct InspectorFixture : ::testing::Test {
    QvnDocument document;
    EditorState state;
    const BlockCatalog& catalog = BlockCatalog::shared();
    const PlcProfiles& profiles = PlcProfiles::shared();
    // Added on top of the page a new project already has, which is why a test that adds one more
    // counts three.
    std::string page = document.project().addPage();

    QvnModule place(const char* type) {
        return document.project().addModule(*catalog.blockOfType(type), page, {120, 48});
    }
    // Appends a connection that has only its input end, creating the group on first use. That is
    // enough for the connection count and for a pin to be shown as connected; no source block is
    // needed.
    void wire(const char* group, std::int64_t moduleID, int pin) {
        XmlNodePtr connections = document.project().section("CONNECTIONS");
        XmlNodePtr list = connections->child(group);
        if (!list) {
            list = connections->append(XmlNode::make(group));
        }
        XmlNodePtr wire = list->append(XmlNode::make("CONNECTION"));
        wire->setAttribute(std::to_string(moduleID), "IN_MODULE_ID");
        wire->setAttribute(std::to_string(pin), "IN_PIN_ID");
    }
    QString valueOf(Inspector& inspector, const QString& row) {
        for (QLabel* label : inspector.findChildren<QLabel*>()) {
            if (label->text() == row) {
                auto* form = qobject_cast<QGroupBox*>(label->parentWidget());
                if (form) {
                    auto* layout = static_cast<QFormLayout*>(form->layout());
                    for (int i = 0; i < layout->rowCount(); ++i) {
                        // A row that spans both columns has no label item, so the null test is
                        // needed.
                        auto* item = layout->itemAt(i, QFormLayout::LabelRole);
                        if (item && item->widget() == label) {
                            return qobject_cast<QLabel*>(
                                       layout->itemAt(i, QFormLayout::FieldRole)->widget())
                                ->text();
                        }
                    }
                }
            }
        }
        return QStringLiteral("<none>");
    }
    // Rows are numbered in child order across inputs and outputs, and an index past the end gives
    // null. Callers ask again after each commit, so they don't depend on the old row surviving a
    // redraw.
    PinRow* rowOf(Inspector& inspector, int index) {
        return inspector.findChildren<PinRow*>().value(index);
    }
};

TEST_F(InspectorFixture, ProjectSummaryWithDashesCountsAndTheHintLast) {
    QvnProject& project = document.project();
    const QvnModule timer = place("Timer");
    place("And");
    // Three input and two parameter connections make the five expected under "Spoje", so both
    // groups have to be counted.
    for (int pin = 0; pin < 3; ++pin) {
        wire("IN_CONNECTIONS", timer.id(), pin);
    }
    wire("PARAM_CONNECTIONS", timer.id(), 0);
    wire("PARAM_CONNECTIONS", timer.id(), 1);
    project.addPage(std::string("*Makro"));

    Inspector inspector(document, state, catalog, profiles);
    EXPECT_EQ(valueOf(inspector, "Název"), "—");
    EXPECT_EQ(valueOf(inspector, "Autor"), "—");
    EXPECT_EQ(valueOf(inspector, "Verze"), "—");
    EXPECT_EQ(valueOf(inspector, "Profil PLC"), "Braxo-P");
    // The new project's own page, the page of the fixture and the macro page.
    EXPECT_EQ(valueOf(inspector, "Listy"), "3");
    EXPECT_EQ(valueOf(inspector, "Bloky"), "2");
    EXPECT_EQ(valueOf(inspector, "Spoje"), "5");
    EXPECT_EQ(valueOf(inspector, "Konstanty"), "0");
    auto* hint = inspector.findChild<QLabel*>("hint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), "Vyber blok na plátně a uvidíš jeho vlastnosti.");

    // A new revision redraws.
    XmlNodePtr before = project.root()->copy();
    project.root()->setAttribute(std::string("Semafor"), "NAME");
    document.registerUndo(std::move(before), "Název");
    EXPECT_EQ(valueOf(inspector, "Název"), "Semafor");
}

TEST_F(InspectorFixture, CreatedByPrefersTheCreatorThenTheApplication) {
    // An empty optional leaves the attribute out, which differs from a blank one. The " \t"
    // creator counts as blank, so the application and the trimmed version are joined to "Editor
    // 3.1". "Tarvik v0.0.1" loses its version, while " Tarvik 2.0 " stays as it is, spaces
    // included.
    const struct {
        std::optional<const char*> createdBy, application, version;
        const char* expected;
    } cases[] = {
        {"Tarvik v0.0.1", "X", "1", "Tarvik"},
        {" Tarvik 2.0 ", {}, {}, " Tarvik 2.0 "},
        {" \t", "Editor", "  3.1 ", "Editor 3.1"},
        {{}, {}, " 7 ", "7"},
        {{}, {}, {}, "—"},
    };
    for (const auto& c : cases) {
        QvnProject project(XmlNode::make("QVN_PROJ"));
        const auto set = [&](const std::optional<const char*>& value, const char* name) {
            if (value) {
                project.root()->setAttribute(std::string(*value), name);
            }
        };
        set(c.createdBy, "CREATED_BY");
        set(c.application, "APPLICATION");
        set(c.version, "APPLICATION_VERSION");
        EXPECT_EQ(Inspector::createdBy(project), QString::fromUtf8(c.expected)) << c.expected;
    }
}

TEST_F(InspectorFixture, SelectedBlockShowsItsIdentityAndPins) {
    const QvnModule timer = place("Timer");
    wire("IN_CONNECTIONS", timer.id(), 1);
    Inspector inspector(document, state, catalog, profiles);
    // The selection changes after the inspector exists, so this also checks that it follows the
    // state.
    state.setSelectedModuleID(timer.id());

    EXPECT_EQ(inspector.findChild<QLabel*>("blockType")->text(), "Timer");
    EXPECT_EQ(inspector.findChild<QLabel*>("blockTitle")->text(), "Časovač");
    EXPECT_EQ(valueOf(inspector, "ID"), QString::number(timer.id()));
    EXPECT_EQ(valueOf(inspector, "Pozice"), "120, 48");
    EXPECT_EQ(valueOf(inspector, "Jméno"), QString::fromStdString(timer.name()));

    const auto rows = inspector.findChildren<PinRow*>();
    ASSERT_EQ(rows.size(), 4);
    // An unconnected pin offers a field to edit; the connected one has none and reports its
    // connection instead, here the first in its list and so index 0.
    EXPECT_NE(rows.at(0)->field(), nullptr);
    EXPECT_EQ(rows.at(1)->field(), nullptr);
    EXPECT_EQ(rows.at(1)->connectionIndex(), 0u);
    QStringList wired;
    for (QLabel* label : rows.at(1)->findChildren<QLabel*>()) {
        wired.append(label->text());
    }
    EXPECT_TRUE(wired.contains("připojeno"));

    QStringList titles;
    for (QGroupBox* box : inspector.findChildren<QGroupBox*>()) {
        titles.append(box->title());
    }
    // The order counts: the block's own group has no title and comes before the pins.
    EXPECT_EQ(titles, (QStringList{"", "Vstupy", "Výstupy"}));

    // findChild returns the first push button it meets, so another one placed ahead of it would
    // change what is clicked here.
    inspector.findChild<QPushButton*>()->click();
    ASSERT_TRUE(state.configModule());
    EXPECT_EQ(state.configModule()->id, timer.id());

    // A selection naming no block shows the project.
    state.setSelectedModuleID(9999);
    EXPECT_NE(inspector.findChild<QLabel*>("hint"), nullptr);
}

TEST_F(InspectorFixture, UnknownBlockSaysSoWithoutATitle) {
    const QvnModule timer = place("Timer");
    // Changed before the block is selected, so the inspector meets it already unknown to the
    // catalog.
    timer.node->setAttribute(std::string("{00000000-0000-0000-0000-000000000000}"), "GUID");
    Inspector inspector(document, state, catalog, profiles);
    state.setSelectedModuleID(timer.id());
    EXPECT_EQ(inspector.findChild<QLabel*>("blockType")->text(), "Neznámý blok");
    EXPECT_EQ(inspector.findChild<QLabel*>("blockTitle"), nullptr);
}

TEST_F(InspectorFixture, ReturnCommitsANormalisedValueAsOneUndoStep) {
    const QvnModule timer = place("Timer");
    Inspector inspector(document, state, catalog, profiles);
    state.setSelectedModuleID(timer.id());
    // Reads the pin again at every call, so it sees the project as it is now and not as it was at
    // the start.
    const auto stored = [&] { return timer.inputPins().at(3).value().value_or("<none>"); };
    const std::string original = stored();

    QLineEdit* field = rowOf(inspector, 3)->field();
    // The spaces are trimmed and the decimal comma becomes a point, so " 2,5 " is stored and shown
    // as "2.5".
    field->setText(QStringLiteral(" 2,5 "));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(stored(), "2.5");
    EXPECT_EQ(document.undoStack()->count(), 1);
    EXPECT_EQ(document.undoStack()->undoText(), "Změnit hodnotu");
    EXPECT_EQ(rowOf(inspector, 3)->field()->text(), "2.5");

    // The same value again changes nothing.
    QTest::keyClicks(rowOf(inspector, 3)->field(), "");
    QTest::keyClick(rowOf(inspector, 3)->field(), Qt::Key_Return);
    EXPECT_EQ(document.undoStack()->count(), 1);

    // Typed but not committed text is replaced when the project changes.
    rowOf(inspector, 3)->field()->setText("77");
    document.undoStack()->undo();
    EXPECT_EQ(stored(), original);
    EXPECT_EQ(rowOf(inspector, 3)->field()->text(), QString::fromStdString(original));
}

TEST_F(InspectorFixture, HexadecimalValuesAreStoredInDecimalAndShownByTheFormat) {
    const QvnModule timer = place("Timer");
    Inspector inspector(document, state, catalog, profiles);
    state.setSelectedModuleID(timer.id());
    // 0x1F is 1 × 16 + 15 = 31. Without a display format the field shows that decimal too.
    rowOf(inspector, 3)->field()->setText("0x1F");
    QTest::keyClick(rowOf(inspector, 3)->field(), Qt::Key_Return);
    EXPECT_EQ(timer.inputPins().at(3).value(), "31");
    EXPECT_EQ(rowOf(inspector, 3)->field()->text(), "31");

    // The format is written straight to the node with no undo step, so the check uses storedText()
    // and not the field, which nothing has told to refresh.
    timer.inputPins().at(3).node->setAttribute(std::string("0x"), "DISPLAY_FORMAT");
    EXPECT_EQ(rowOf(inspector, 3)->storedText(), "0x1F");
}

TEST_F(InspectorFixture, MatrixPatternStartsAtTheDefaultAndEachChangeIsOneStep) {
    const QvnModule matrix = place("MicrobitMatrix");
    matrix.node->removeAttribute("PATTERN");
    EXPECT_EQ(Inspector::pattern(matrix), Inspector::defaultPattern);
    Inspector inspector(document, state, catalog, profiles);
    state.setSelectedModuleID(matrix.id());
    auto* editor = inspector.findChild<MicrobitPatternEditor*>("pattern");
    ASSERT_NE(editor, nullptr);
    // A stroke over the first row, which starts dark: one step when it ends.
    QWidget* leds = editor->canvas();
    // The press lands at x = 19 and the moves at 41, 63 and 85, each 22 further, so the stroke
    // lights four LEDs and the first row becomes 11110. The other rows keep the default pattern.
    QTest::mousePress(leds, Qt::LeftButton, {}, QPoint(19, 19));
    for (int x : {41, 63, 85}) {
        // A move event has no button of its own; the held left button in the next argument is what
        // makes it part of a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 19), leds->mapToGlobal(QPointF(x, 19)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(leds, &move);
    }
    EXPECT_EQ(document.undoStack()->count(), 0);
    QTest::mouseRelease(leds, Qt::LeftButton, {}, QPoint(85, 19));
    EXPECT_EQ(matrix.node->attribute("PATTERN"), "11110/11111/11111/01110/00100");
    EXPECT_EQ(document.undoStack()->count(), 1);
    EXPECT_EQ(document.undoStack()->undoText(), "Vzor 5×5");
    document.undoStack()->undo();
    // Undo must remove the attribute again, not write the default into it. The module is looked up
    // by ID so that the check reads the project's present tree.
    EXPECT_FALSE(document.project().module(matrix.id())->node->attribute("PATTERN"));
}

} // namespace
} // namespace tarvik
