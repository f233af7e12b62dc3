/*
 * Checks the parts of a project beside its blocks and wires: the constants, the sections created
 * on demand, and the breadboard document stored as text in the tree. Constants are added,
 * duplicated and removed, and the tests look at both the returned object and the XML below the
 * root. Reading must not create sections, while the section getters append a missing one and
 * return the same node afterwards. The breadboard tests separate a missing document from an empty
 * one.
 */
#include "project/QvnProject.h"

#include "ProjectFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing::projectFromXml;

// A constant without a name shows as a dash, so it still holds its place when the order is
// compared.
std::vector<std::string> names(QvnProject& project) {
    std::vector<std::string> found;
    for (const auto& c : project.constantNodes()) {
        found.push_back(c->attribute("NAME").value_or("-"));
    }
    return found;
}

// The attribute list is compared as a whole, so the order in which the attributes are written
// matters too. With no constants yet, the first ID is 1 and the new section goes behind PAGES.
TEST(QvnConstantsTest, AddConstantWritesTheStandardAttributesAfterTheHighestID) {
    QvnProject project(XmlNode::make("QVN_PROJ", {}, {XmlNode::make("PAGES")}));
    auto first = project.addConstant("Limit", 3, "50");
    EXPECT_EQ(project.root()->children.back()->name, "CONSTANTS");
    const std::vector<XmlAttribute> expected{
        {"ID", "1"},          {"NAME", "Limit"},   {"DATA_TYPE", "3"}, {"VALUE", "50"},
        {"KIND", "0"},        {"DESCRIPTION", ""}, {"K", "1"},         {"Q", "0"},
        {"INFO1", ""},        {"INFO2", ""},       {"INFO3", ""},      {"RIGHTS", "2"},
        {"ARRAY_INDEX", "-1"}};
    EXPECT_EQ(first.node->attributes, expected);
    EXPECT_TRUE(first.node->children.empty());

    // The next ID is 7 + 1 = 8: the unreadable ID is skipped, and 50 does not count because it
    // lies in a second CONSTANTS element. The four nodes are the three of the first section and
    // the new one.
    auto withGaps = projectFromXml(R"(<QVN_PROJ><CONSTANTS><CONSTANT ID="7"/><CONSTANT ID="x"/>
        <CONSTANT ID="3"/></CONSTANTS><CONSTANTS><CONSTANT ID="50"/></CONSTANTS></QVN_PROJ>)");
    EXPECT_EQ(withGaps.addConstant("B", 2, "0").id(), 8);
    EXPECT_EQ(withGaps.constantNodes().size(), 4u);
}

TEST(QvnConstantsTest, DuplicateTakesTheFirstFreeSuffixAndEveryOtherAttribute) {
    auto project = projectFromXml(R"(<QVN_PROJ><CONSTANTS>
  <CONSTANT ID="1" NAME="Limit" DATA_TYPE="8" VALUE="2.5" EXTRA="x" DESCRIPTION="horní"/>
  <CONSTANT ID="2" NAME="Limit_2"/>
  <CONSTANT ID="3"/>
</CONSTANTS></QVN_PROJ>)");
    // Limit and Limit_2 exist, so the copy is Limit_3, and its ID follows the highest, 3.
    auto copy = project.duplicateConstant(1);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->id(), 4);
    EXPECT_EQ(copy->name(), "Limit_3");
    EXPECT_EQ(copy->dataType(), 8);
    EXPECT_EQ(copy->value(), "2.5");
    EXPECT_EQ(copy->node->attribute("DESCRIPTION"), "horní");
    // EXTRA stood before DESCRIPTION in the source but comes last here, since attributes outside
    // the standard set follow it.
    EXPECT_EQ(copy->node->attributes.back(), (XmlAttribute{"EXTRA", "x"}));

    // A constant without a name is copied under the base name Konstanta. Suffixes start at 2, and
    // the second call sees the first copy and moves on to 3. An unknown ID gives no copy and adds
    // nothing.
    EXPECT_EQ(project.duplicateConstant(3)->name(), "Konstanta_2");
    EXPECT_EQ(project.duplicateConstant(3)->name(), "Konstanta_3");
    EXPECT_FALSE(project.duplicateConstant(99));
    EXPECT_EQ(names(project), (std::vector<std::string>{"Limit", "Limit_2", "-", "Limit_3",
                                                        "Konstanta_2", "Konstanta_3"}));
}

TEST(QvnConstantsTest, RemoveConstantUnbindsPinsAndKeepsTheirValues) {
    auto project = projectFromXml(R"(<QVN_PROJ>
  <MODULES><MODULE ID="1">
    <IN_PINS><IN_PIN CONSTANT_ID="2" VALUE="5"/><IN_PIN CONSTANT_ID="3"/></IN_PINS>
    <PARAM_PINS><PARAM_PIN CONSTANT_ID="2"/></PARAM_PINS>
    <OUT_PINS><OUT_PIN CONSTANT_ID="2"/></OUT_PINS>
  </MODULE></MODULES>
  <CONSTANTS><CONSTANT ID="2" NAME="a"/><CONSTANT ID="3" NAME="b"/><CONSTANT ID="2" NAME="c"/>
  </CONSTANTS>
</QVN_PROJ>)");
    // Both constants with ID 2 go, not just the first. Input and parameter pins lose their binding
    // to it, while the output pin's attribute is left alone.
    project.removeConstant(2);
    EXPECT_EQ(names(project), std::vector<std::string>{"b"});
    auto block = *project.module(1);
    EXPECT_EQ(block.inputPins()[0].node->attributes, (std::vector<XmlAttribute>{{"VALUE", "5"}}));
    EXPECT_EQ(block.inputPins()[1].node->attribute("CONSTANT_ID"), "3");
    EXPECT_EQ(block.paramPins()[0].node->attribute("CONSTANT_ID"), std::nullopt);
    EXPECT_EQ(block.outputPins()[0].node->attribute("CONSTANT_ID"), "2");
}

// The codes have a gap between 3 and 8, so a type's code cannot be taken from its position in the
// list.
TEST(QvnConstantsTest, DataTypesAreIntLongFloat) {
    auto types = QvnProject::constantDataTypes();
    ASSERT_EQ(types.size(), 3u);
    EXPECT_EQ(types[0].code, 2);
    EXPECT_EQ(types[0].name, "Int");
    EXPECT_EQ(types[1].code, 3);
    EXPECT_EQ(types[1].name, "Long");
    EXPECT_EQ(types[2].code, 8);
    EXPECT_EQ(types[2].name, "Float");
}

TEST(QvnConstantsTest, SectionsAreAppendedOnceWhenMissing) {
    QvnProject project(XmlNode::make("QVN_PROJ"));
    // Plain reading has to come before the getters here, to show that it leaves the root without
    // children.
    EXPECT_TRUE(project.constants().empty());
    EXPECT_TRUE(project.root()->children.empty());
    auto constants = project.constantsSection();
    auto pages = project.pagesElement();
    auto graphics = project.graphicsSection();
    // Each second call must hand back the node made by the first, or the root would end up with
    // duplicate sections.
    EXPECT_EQ(project.constantsSection(), constants);
    EXPECT_EQ(project.pagesElement(), pages);
    EXPECT_EQ(project.graphicsSection(), graphics);
    std::vector<std::string> order;
    for (const auto& c : project.root()->children) {
        order.push_back(c->name);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"CONSTANTS", "PAGES", "PROJECT_GRAPHICS"}));
}

TEST(QvnConstantsTest, BreadboardDocumentIsOneUtf8TextElementAtTheEnd) {
    auto project =
        projectFromXml(R"(<QVN_PROJ><TARVIK_BREADBOARD VERSION="7" A="b">{"x":1}</TARVIK_BREADBOARD>
        <PAGES/><TARVIK_BREADBOARD>{}</TARVIK_BREADBOARD></QVN_PROJ>)");
    auto bytes = [](std::string_view text) {
        return std::vector<std::uint8_t>(text.begin(), text.end());
    };
    // With two elements present, the first one is read.
    EXPECT_EQ(project.breadboardDocument(), bytes(R"({"x":1})"));

    // Writing replaces both old elements with a single one behind PAGES. Nothing of the old
    // attributes carries over: A is gone and VERSION is 1 instead of 7.
    project.setBreadboardDocument(bytes("{\"název\":\"čidlo\"}"));
    ASSERT_EQ(project.root()->childrenNamed("TARVIK_BREADBOARD").size(), 1u);
    auto element = project.root()->children.back();
    EXPECT_EQ(element->name, "TARVIK_BREADBOARD");
    EXPECT_EQ(element->attributes, (std::vector<XmlAttribute>{{"VERSION", "1"}}));
    EXPECT_EQ(element->text, "{\"název\":\"čidlo\"}");
    EXPECT_TRUE(element->children.empty());

    const std::vector<std::uint8_t> notUtf8[] = {
        {0x7B, 0xFF, 0x7D}, {0xC3}, {0xC0, 0xAF}, {0xED, 0xA0, 0x80}, {0xF4, 0x90, 0x80, 0x80}};
    for (const auto& data : notUtf8) {
        // A valid document is stored first in each round, so the missing element proves that bad
        // bytes remove the old document and are not merely ignored.
        project.setBreadboardDocument(bytes("{}"));
        project.setBreadboardDocument(data);
        EXPECT_FALSE(project.root()->child("TARVIK_BREADBOARD"));
        EXPECT_EQ(project.breadboardDocument(), std::nullopt);
    }
    // Zero bytes are still a document and read back as an empty one. Passing nullopt is what
    // removes the element.
    project.setBreadboardDocument(bytes(""));
    EXPECT_EQ(project.breadboardDocument(), std::vector<std::uint8_t>{});
    project.setBreadboardDocument(std::nullopt);
    EXPECT_FALSE(project.root()->child("TARVIK_BREADBOARD"));

    // An element parsed without text holds no document, unlike the empty one written above.
    auto noText = projectFromXml("<QVN_PROJ><TARVIK_BREADBOARD VERSION=\"1\"/></QVN_PROJ>");
    EXPECT_EQ(noText.breadboardDocument(), std::nullopt);
}

} // namespace
} // namespace tarvik
