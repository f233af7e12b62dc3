/*
 * Tests the project properties sheet, whose data travels from the project's XML through read into
 * Values and back through write or commit. The fixture strips both option elements, so tests start
 * from missing data and add only what they need. They cover the defaults, the exact form written,
 * cancelling, undo, and the list of peers, whose order in Values decides their numbers in the XML.
 */
#include "sheets/ProjectPropertiesSheet.h"

#include "SheetTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>

namespace tarvik {
namespace {

using Values = ProjectPropertiesSheet::Values;

struct PropertiesFixture : test::SheetDocument {
    void SetUp() override {
        // A new project may already hold these sections. Without removing them, the defaults would
        // not be tested and the sheet would not have to append anything.
        erase_if(project().root()->children, [](const XmlNodePtr& child) {
            return child->name == "APP_OPTIONS" || child->name == "SIM_OPTIONS";
        });
    }
    XmlNodePtr sim() { return project().root()->child("SIM_OPTIONS"); }
};

TEST_F(PropertiesFixture, MissingOptionsReadAsDefaultsAndOkAppendsThemWhole) {
    const Values values = ProjectPropertiesSheet::read(project());
    EXPECT_EQ(values.iqrfNetwork, 1);
    EXPECT_EQ(values.iqrfAddress, 1);
    EXPECT_EQ(values.cycleDelay, 7);
    EXPECT_FALSE(values.simEnabled);
    EXPECT_EQ(values.simPort, "59");
    EXPECT_EQ(values.simAddress, 1);
    EXPECT_TRUE(values.peers.empty());
    EXPECT_FALSE(sim()) << "reading creates nothing";

    ProjectPropertiesSheet sheet(document);
    sheet.show();
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(document.undoStack()->count(), 1);
    EXPECT_EQ(document.undoStack()->undoText(), "Vlastnosti projektu");
    const auto& children = project().root()->children;
    ASSERT_GE(children.size(), 2u);
    EXPECT_EQ(children[children.size() - 2]->name, "APP_OPTIONS");
    EXPECT_EQ(children.back()->name, "SIM_OPTIONS");
    // The attributes are compared as a vector, so their order is checked along with their names
    // and values.
    EXPECT_EQ(children[children.size() - 2]->attributes,
              (std::vector<XmlAttribute>{
                  {"IQRF_NETWORK", "1"}, {"IQRF_ADDRESS", "1"}, {"CYCLE_DELAY", "7"}}));
    EXPECT_EQ(
        sim()->attributes,
        (std::vector<XmlAttribute>{
            {"ENABLED", "False"}, {"ADDRESS", "1"}, {"PORT", "59"}, {"PASSWORD", "73152486"}}));
}

TEST_F(PropertiesFixture, CancelAfterEditingChangesNothing) {
    const std::string before = project().data(QvnProject::FileFormat::tarvikXML);
    ProjectPropertiesSheet sheet(document);
    sheet.show();
    // The widget and the values are both changed, so Escape has to discard edits from either
    // route.
    sheet.findChild<QLineEdit*>()->setText("Jiný");
    sheet.values().name = "Jiný";
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(project().data(QvnProject::FileFormat::tarvikXML), before);
    EXPECT_EQ(document.undoStack()->count(), 0);
}

TEST_F(PropertiesFixture, DescriptionLinesAreStoredWithCrLf) {
    {
        ProjectPropertiesSheet sheet(document);
        sheet.findChild<QPlainTextEdit*>("description")->setPlainText("a\nb\nc");
        sheet.commit();
    }
    // The editor works with plain "\n", the XML with "\r\n". The conversion is undone on reading,
    // so saving repeatedly does not pile up carriage returns.
    EXPECT_EQ(project().root()->attribute("DESCRIPTION"), "a\r\nb\r\nc");
    EXPECT_EQ(ProjectPropertiesSheet::read(project()).description, "a\nb\nc");
}

TEST_F(PropertiesFixture, UnreadableValuesFallBackAndAreWrittenInNormalForm) {
    // A number must be readable as a whole: "3x" falls back to 1 and does not become 3. The flag
    // is case-sensitive, so "true" counts as off and is rewritten as "False".
    const struct {
        const char* element;
        const char* attribute;
        const char* stored;
        const char* written;
    } cases[] = {
        {"APP_OPTIONS", "CYCLE_DELAY", "rychle", "7"}, {"APP_OPTIONS", "IQRF_NETWORK", "", "1"},
        {"SIM_OPTIONS", "ENABLED", "true", "False"},   {"SIM_OPTIONS", "ENABLED", "True", "True"},
        {"SIM_OPTIONS", "ADDRESS", "3x", "1"},
    };
    for (const auto& c : cases) {
        // Unlike child, section provides the element even though the fixture has removed it.
        XmlNodePtr element = project().section(c.element);
        element->setAttribute(std::string(c.stored), c.attribute);
        ProjectPropertiesSheet::write(ProjectPropertiesSheet::read(project()), project());
        EXPECT_EQ(element->attribute(c.attribute), c.written) << c.attribute << "=" << c.stored;
    }
}

TEST_F(PropertiesFixture, PeersAreRenumberedInDisplayOrderAndUndoRestoresThem) {
    XmlNodePtr options = project().section("SIM_OPTIONS");
    // PEER_3 deliberately comes before PEER_1: the rows follow the order in the document, not the
    // numbers in the names. Missing attributes show which defaults are filled in.
    options->append(XmlNode::make("PEER_3", {{"IP", "10.0.0.3"}, {"PORT", "60"}}));
    options->append(XmlNode::make("PEER_1", {{"IP", "10.0.0.1"}, {"PASSWORD", "x"}}));
    ProjectPropertiesSheet sheet(document);
    sheet.show();
    ASSERT_EQ(sheet.values().peers.size(), 2u);
    EXPECT_EQ(sheet.values().peers[0].ip, "10.0.0.3");
    EXPECT_EQ(sheet.values().peers[0].password, "");
    EXPECT_EQ(sheet.values().peers[1].timeout, "500");
    test::button(sheet, "Přidat cíl")->click();
    EXPECT_EQ(sheet.values().peers[2].ip, "127.0.0.1");
    EXPECT_EQ(sheet.values().peers[2].password, "731524860");
    // Carries out pending deleteLater calls, so findChildren below does not count row widgets
    // already due for deletion and pick the wrong middle row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The middle row goes by its own button.
    sheet.findChildren<QWidget*>("peer").at(1)->findChild<QToolButton*>("removePeer")->click();
    sheet.commit();

    const XmlList<XmlNodePtr> peers = options->children;
    ASSERT_EQ(peers.size(), 2u);
    EXPECT_EQ(peers[0]->name, "PEER_1");
    EXPECT_EQ(peers[0]->attributes,
              (std::vector<XmlAttribute>{
                  {"IP", "10.0.0.3"}, {"PORT", "60"}, {"TIMEOUT", "500"}, {"PASSWORD", ""}}));
    EXPECT_EQ(peers[1]->name, "PEER_2");
    EXPECT_EQ(peers[1]->attribute("IP"), "127.0.0.1");

    document.undoStack()->undo();
    const XmlNodePtr restored = project().root()->child("SIM_OPTIONS");
    ASSERT_EQ(restored->children.size(), 2u);
    EXPECT_EQ(restored->children[0]->name, "PEER_3");
    // The commit also filled in the section's own attributes, so undo has to take those away along
    // with the changes to the peers.
    EXPECT_TRUE(restored->attributes.empty());
}

TEST_F(PropertiesFixture, PasswordsAreMasked) {
    ProjectPropertiesSheet sheet(document);
    test::button(sheet, "Přidat cíl")->click();
    int masked = 0;
    for (QLineEdit* edit : sheet.findChildren<QLineEdit*>()) {
        if (edit->text().contains("7315248")) {
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            EXPECT_TRUE(edit->toolTip().isEmpty());
            ++masked;
        }
    }
    // The two fields are the simulator's password and that of the added peer. Counting them keeps
    // the test from passing when the loop finds no password at all.
    EXPECT_EQ(masked, 2);
}

} // namespace
} // namespace tarvik
