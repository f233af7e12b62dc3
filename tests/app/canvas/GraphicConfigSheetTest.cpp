/*
 * Drives the settings dialog of a graphic object through its widgets and checks what reaches the
 * project. Each test adds an object, opens a GraphicConfigSheet on its index, works the combo
 * boxes if needed and presses OK, then looks at the XML node, the project text or the recorded
 * steps. The sheet refers to its object by index, so the object may be missing or removed while
 * the sheet is open.
 */
#include "canvas/GraphicConfigSheet.h"
#include "CanvasMenuSupport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// The blocks are chosen for sorting: names that differ in case and in the number of digits, two
// equal names, a block without inputs, and one on another page that must not be offered.
struct GraphicSheetTest : test::MenuFixture, ::testing::Test {
    GraphicSheetTest() {
        project().addPage("List 1");
        test::addBlock(
            project(),
            {.id = 1, .inputs = test::pins("in", 3), .attributes = {{"NAME", "Lamp 10"}}});
        test::addBlock(project(),
                       {.id = 2, .inputs = test::pins("x", 1), .attributes = {{"NAME", "lamp 9"}}});
        test::addBlock(project(), {.id = 3, .attributes = {{"NAME", "Lamp 10"}}});
        test::addBlock(project(), {.id = 4, .page = "List 2", .attributes = {{"NAME", "A"}}});
    }

    std::int64_t add(GraphicKind kind) {
        project().newGraphic(kind, "List 1", {{0, 0}, {70, 42}});
        // The new object is taken to be the last in the list, so its index is the count less one.
        return static_cast<std::int64_t>(project().graphics().size()) - 1;
    }
    XmlNodePtr node(std::int64_t index) { return project().graphics()[index].node; }
    static QStringList tabTitles(const GraphicConfigSheet& sheet) {
        QStringList titles;
        for (int i = 0; i < sheet.tabs()->count(); ++i) {
            titles << sheet.tabs()->tabText(i);
        }
        return titles;
    }
    static QComboBox* picker(const GraphicConfigSheet& sheet, const char* name, int n = 0) {
        // value() gives a null pointer when there is no n-th match, where indexing the list would
        // be out of bounds.
        return sheet.findChildren<QComboBox*>(QString::fromUtf8(name)).value(n);
    }
    static void choose(QComboBox* box, int index) {
        // setCurrentIndex alone does not emit activated, which Qt sends for a user's choice, so
        // the signal is emitted by hand.
        box->setCurrentIndex(index);
        emit box->activated(index);
    }
    static void pressOk(GraphicConfigSheet& sheet) {
        for (QPushButton* button : sheet.findChildren<QPushButton*>()) {
            if (button->text() == "OK") {
                button->click();
            }
        }
    }
};

TEST_F(GraphicSheetTest, TitlesAndTabsFollowTheKind) {
    const struct Case {
        std::optional<GraphicKind> kind;
        const char* title;
        QStringList tabs;
    } cases[] = {
        {GraphicKind::line, "Vlastnosti objektu – čára", {"Pero"}},
        {GraphicKind::ellipse, "Vlastnosti objektu – elipsa", {"Pero", "Výplň", "Připojení"}},
        {GraphicKind::text, "Vlastnosti objektu – text", {"Text"}},
        {GraphicKind::button, "Vlastnosti tlačítka", {"Tlačítko", "Změna pinu"}},
        {std::nullopt, "Vlastnosti objektu – obdélník", {"Pero", "Výplň", "Připojení"}},
    };
    for (const Case& c : cases) {
        const std::int64_t index = add(c.kind.value_or(GraphicKind::line));
        if (!c.kind) {
            // The object is created as a line and then given an unknown TYPE; the sheet must treat
            // it as a rectangle.
            node(index)->setAttribute(std::string("9"), "TYPE");
        }
        GraphicConfigSheet sheet(document, index, test::canvasCatalog());
        EXPECT_EQ(sheet.windowTitle(), QString::fromUtf8(c.title));
        EXPECT_EQ(tabTitles(sheet), c.tabs) << c.title;
    }
    // No object has index 99. The sheet still opens, with the tabs of a rectangle.
    GraphicConfigSheet missing(document, 99, test::canvasCatalog());
    EXPECT_EQ(tabTitles(missing), (QStringList{"Pero", "Výplň", "Připojení"}));
}

TEST_F(GraphicSheetTest, BlockListHoldsThePageInReadingOrder) {
    const std::int64_t index = add(GraphicKind::rectangle);
    std::vector<std::int64_t> ids;
    for (const QvnModule& module : GraphicConfigSheet::pageModules(project(), index)) {
        ids.push_back(module.id());
    }
    // Order ignores case and compares digits as numbers, so lamp 9 comes before Lamp 10; a plain
    // text sort would reverse them. The two equal names keep 1 before 3.
    EXPECT_EQ(ids, (std::vector<std::int64_t>{2, 1, 3}));
    EXPECT_TRUE(GraphicConfigSheet::pageModules(project(), 5).empty());

    GraphicConfigSheet sheet(document, index, test::canvasCatalog());
    QComboBox* blocks = picker(sheet, "blockPicker");
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(blocks->currentText(), "—");
    // Three blocks of the page plus the dash that stands for no block.
    EXPECT_EQ(blocks->count(), 4);
    EXPECT_TRUE(picker(sheet, "pinPicker")->isHidden());
}

TEST_F(GraphicSheetTest, AnotherBlockKeepsThePinIndex) {
    const std::int64_t index = add(GraphicKind::rectangle);
    node(index)->append(XmlNode::make("INPUT", {{"IN_MODULE_ID", "1"}, {"IN_PIN_ID", "2"}}));
    GraphicConfigSheet sheet(document, index, test::canvasCatalog());
    QComboBox* blocks = picker(sheet, "blockPicker");
    QComboBox* pins = picker(sheet, "pinPicker");
    EXPECT_EQ(blocks->currentText(), "Lamp 10");
    EXPECT_EQ(pins->count(), 3);
    EXPECT_EQ(pins->currentText(), "in2");

    // This block has a single pin, so index 2 has no entry and the picker shows nothing. The
    // stored index must survive OK all the same, and not fall back to 0 or -1.
    choose(blocks, blocks->findText("lamp 9"));
    EXPECT_EQ(pins->count(), 1);
    EXPECT_EQ(pins->currentIndex(), -1);
    pressOk(sheet);
    const XmlNodePtr input = node(index)->child("INPUT");
    EXPECT_EQ(input->attribute("IN_MODULE_ID"), "2");
    EXPECT_EQ(input->attribute("IN_PIN_ID"), "2");
    EXPECT_EQ(lastStep(), "Vlastnosti objektu");
}

TEST_F(GraphicSheetTest, ANewButtonBindingStoresTheValuesItShows) {
    const std::int64_t index = add(GraphicKind::button);
    GraphicConfigSheet sheet(document, index, test::canvasCatalog());
    QStringList ranges;
    for (const QLineEdit* field : sheet.findChildren<QLineEdit*>()) {
        ranges << field->text();
    }
    EXPECT_TRUE(ranges.contains("0") && ranges.contains("100"));
    // Entry 0 is the dash, so 1 is the first real block.
    choose(picker(sheet, "blockPicker"), 1);
    pressOk(sheet);
    const XmlNodePtr input = node(index)->child("INPUT");
    ASSERT_TRUE(input);
    EXPECT_EQ(input->attribute("LOW"), "0");
    EXPECT_EQ(input->attribute("HIGH"), "100");
    EXPECT_EQ(input->attribute("IN_PIN_ID"), "0");
}

TEST_F(GraphicSheetTest, AnUnknownModeShowsNoChoiceAndStays) {
    const std::int64_t index = add(GraphicKind::button);
    node(index)->setAttribute(std::string("5"), "MODE");
    node(index)->setAttribute(std::string("notepad"), "COMMAND");
    // Taken after the attributes are set, so that it already holds the unknown mode and any
    // difference comes from OK.
    const std::string before = text();
    GraphicConfigSheet sheet(document, index, test::canvasCatalog());
    // The lookup is limited to the first tab because the pin tab has combo boxes of its own.
    QComboBox* mode = sheet.tabs()->widget(0)->findChild<QComboBox*>();
    EXPECT_EQ(mode->currentIndex(), -1);
    bool keysLabel = false;
    for (const QLabel* label : sheet.findChildren<QLabel*>()) {
        keysLabel = keysLabel || label->text() == "Klávesy";
    }
    EXPECT_TRUE(keysLabel);
    pressOk(sheet);
    EXPECT_EQ(text(), before);
}

TEST_F(GraphicSheetTest, OkOnAGoneObjectStillAddsAStep) {
    const std::int64_t index = add(GraphicKind::line);
    GraphicConfigSheet sheet(document, index, test::canvasCatalog());
    // The sheet is already open when its object goes away, so OK finds nothing to write to. The
    // text stays the same, yet one step is recorded.
    project().removeGraphic(node(index));
    const std::string before = text();
    pressOk(sheet);
    EXPECT_EQ(text(), before);
    EXPECT_EQ(steps(), 1);
    EXPECT_EQ(lastStep(), "Vlastnosti objektu");
}

} // namespace
} // namespace tarvik
