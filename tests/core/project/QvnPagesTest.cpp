/*
 * Checks how a QvnProject adds, renames, removes, flags, copies and imports its pages. Most tests
 * parse a small project from inline XML, make one change and compare the resulting captions, block
 * attributes, wires or drawings with literal values. A caption ties a page to its blocks and
 * drawings; a leading star marks a macro page, which blocks call by the name without the star. The
 * expected caption and attribute lists follow document order, so a changed order fails a test just
 * as a lost entry does.
 */
#include "project/QvnProject.h"

#include "ProjectFixture.h"
#include "TreeEquality.h"

#include <gtest/gtest.h>

#include <map>

namespace tarvik {
namespace {

using testing::blockAttributes;
using testing::projectFromXml;
using testing::wireTexts;

// Keeps page order, so a comparison also shows where a page was inserted.
std::vector<std::string> captions(QvnProject& project) {
    std::vector<std::string> found;
    for (const auto& page : project.pages()) {
        found.push_back(page.caption());
    }
    return found;
}

// A page without blocks gets no entry, because counting starts only when a block names the page.
// Comparing the whole map therefore also shows that no block landed on an unexpected page.
std::map<std::string, int> blocksPerPage(QvnProject& project) {
    std::map<std::string, int> count;
    for (const auto& block : project.modules()) {
        ++count[block.page()];
    }
    return count;
}

// The automatic number starts at the count of unstarred pages plus one and rises until the caption
// is free. With only "List 2" present it starts at 2, finds that taken and gives "List 3". With
// "Výroba" and "Sklad" it starts at 3, although "List 1" is free.
TEST(QvnPagesTest, AddPageCountsOrdinaryPagesAndSkipsTakenCaptions) {
    struct Case {
        std::vector<std::string> existing;
        // An absent and an empty caption both ask for an automatic one; other text is used as
        // given.
        std::optional<std::string> caption;
        std::string expected;
    };
    const Case cases[] = {
        {{}, std::nullopt, "List 1"},
        {{"List 1"}, std::nullopt, "List 2"},
        {{"*Blik", "List 1", "*Pulz"}, std::nullopt, "List 2"},
        {{"*Blik", "*Pulz"}, std::nullopt, "List 1"},
        {{"List 2"}, std::nullopt, "List 3"},
        {{"List 2", "List 3"}, std::nullopt, "List 4"},
        {{"Výroba", "Sklad"}, std::nullopt, "List 3"},
        {{"List 1"}, std::string(""), "List 2"},
        {{"List 1"}, std::string("Výroba"), "Výroba"},
    };
    for (const auto& c : cases) {
        QvnProject project(XmlNode::make("QVN_PROJ"));
        for (const auto& caption : c.existing) {
            project.addPage(caption);
        }
        EXPECT_EQ(project.addPage(c.caption), c.expected);
        auto all = captions(project);
        ASSERT_EQ(all.size(), c.existing.size() + 1);
        EXPECT_EQ(all.back(), c.expected);
    }
}

// The star belongs to the caption only. PAGE attributes change from "*Inputs" to "*Vstupy", while
// the calling blocks 1 and 2 change their MACRO_NAME from "Inputs" to "Vstupy".
TEST(QvnPagesTest, RenamingAMacroPageFollowsItsBlocksDrawingsAndCallers) {
    auto project = projectFromXml(R"(<QVN_PROJ>
  <PAGES><PAGE CAPTION="List 1"/><PAGE CAPTION="*Inputs"/></PAGES>
  <MODULES>
    <MODULE ID="1" PAGE="List 1" MACRO_NAME="Inputs"/>
    <MODULE ID="2" PAGE="List 1" MACRO_NAME="Inputs" KIND="3"/>
    <MODULE ID="3" PAGE="*Inputs" MACRO_NAME="Inputs" KIND="0"/>
    <MODULE ID="4" PAGE="List 1" MACRO_NAME="Jiné"/>
  </MODULES>
  <PROJECT_GRAPHICS><GRAPHICS PAGE="*Inputs"/><GRAPHICS PAGE="List 1"/></PROJECT_GRAPHICS>
</QVN_PROJ>)");
    project.renamePage("*Inputs", "*Vstupy");
    EXPECT_EQ(captions(project), (std::vector<std::string>{"List 1", "*Vstupy"}));
    EXPECT_EQ(blockAttributes(project, "PAGE"),
              (std::vector<std::string>{"List 1", "List 1", "*Vstupy", "List 1"}));
    // The interface block names its kind, not the macro: it keeps its MACRO_NAME.
    EXPECT_EQ(blockAttributes(project, "MACRO_NAME"),
              (std::vector<std::string>{"Vstupy", "Vstupy", "Inputs", "Jiné"}));
    auto graphics = project.graphicsSection()->children;
    EXPECT_EQ(graphics[0]->attribute("PAGE"), "*Vstupy");
    EXPECT_EQ(graphics[1]->attribute("PAGE"), "List 1");

    // An empty new caption, an unchanged one and an unknown page must each leave the tree as it
    // was. The copy is needed because root() gives access to the live tree, which would otherwise
    // be compared with itself.
    auto before = project.root()->copy();
    project.renamePage("*Vstupy", "");
    project.renamePage("*Vstupy", "*Vstupy");
    project.renamePage("Není", "Jiný");
    EXPECT_EQ(testing::treeDifference(*before, *project.root()), std::nullopt);
}

TEST(QvnPagesTest, RemovePageTakesItsBlocksWiresAndDrawings) {
    auto project = projectFromXml(R"(<QVN_PROJ>
  <PAGES><PAGE CAPTION="List 1"/><PAGE CAPTION="List 2"/></PAGES>
  <MODULES><MODULE ID="1" PAGE="List 1"/><MODULE ID="2" PAGE="List 2"/>
    <MODULE ID="3" PAGE="List 2"/></MODULES>
  <CONNECTIONS>
    <IN_CONNECTIONS><CONNECTION IN_MODULE_ID="2" IN_PIN_ID="0" OUT_MODULE_ID="1" OUT_PIN_ID="0"/>
      <CONNECTION IN_MODULE_ID="3" IN_PIN_ID="0" OUT_MODULE_ID="3" OUT_PIN_ID="0"/></IN_CONNECTIONS>
    <PARAM_CONNECTIONS><CONNECTION IN_MODULE_ID="1" IN_PIN_ID="0" OUT_MODULE_ID="3" OUT_PIN_ID="0"/>
    </PARAM_CONNECTIONS>
  </CONNECTIONS>
  <PROJECT_GRAPHICS><GRAPHICS PAGE="List 2"/><GRAPHICS PAGE="List 1"/></PROJECT_GRAPHICS>
</QVN_PROJ>)");
    // Blocks 2 and 3 go, and a wire goes when either end was on the page: 2<-1 loses its receiving
    // end, 1<-3 its source and 3<-3 both. A surviving wire would name a block that no longer
    // exists.
    project.removePage("List 2");
    EXPECT_EQ(captions(project), std::vector<std::string>{"List 1"});
    EXPECT_EQ(blockAttributes(project, "ID"), std::vector<std::string>{"1"});
    EXPECT_TRUE(project.inputConnections().empty());
    EXPECT_TRUE(project.paramConnections().empty());
    ASSERT_EQ(project.graphicsSection()->children.size(), 1u);
    EXPECT_EQ(project.graphicsSection()->children[0]->attribute("PAGE"), "List 1");
}

TEST(QvnPagesTest, PageFlagsReadTheFirstPageAndWriteTrueOrNothing) {
    struct Case {
        const char* xml;
        bool readOnly;
    };
    // Only the exact text "True" sets the flag; "true" does not. When two pages share a caption
    // the first one decides, so READONLY on the second "A" has no effect.
    const Case cases[] = {
        {"<QVN_PROJ/>", false},
        {R"(<QVN_PROJ><PAGES><PAGE CAPTION="Jiný" READONLY="True"/></PAGES></QVN_PROJ>)", false},
        {R"(<QVN_PROJ><PAGES><PAGE CAPTION="A"/></PAGES></QVN_PROJ>)", false},
        {R"(<QVN_PROJ><PAGES><PAGE CAPTION="A" READONLY="True"/></PAGES></QVN_PROJ>)", true},
        {R"(<QVN_PROJ><PAGES><PAGE CAPTION="A" READONLY="true"/></PAGES></QVN_PROJ>)", false},
        {R"(<QVN_PROJ><PAGES><PAGE CAPTION="A" READONLY="False"/></PAGES></QVN_PROJ>)", false},
        {R"(<QVN_PROJ><PAGES><PAGE CAPTION="A"/><PAGE CAPTION="A" READONLY="True"/></PAGES>
            </QVN_PROJ>)",
         false},
    };
    for (const auto& c : cases) {
        auto project = projectFromXml(c.xml);
        EXPECT_EQ(project.isPageReadOnly("A"), c.readOnly) << c.xml;
        // No case carries HIDDEN, so this catches READONLY being read as the hidden flag.
        EXPECT_FALSE(project.isPageHidden("A")) << c.xml;
    }

    // HIDDEN appears twice on purpose. Setting the flag must read back as true despite the leading
    // "x", and clearing it must take out both entries, or the lookup below would still find one.
    auto project = projectFromXml(
        R"(<QVN_PROJ><PAGES><PAGE CAPTION="A" HIDDEN="x" HIDDEN="True"/></PAGES></QVN_PROJ>)");
    project.setPageReadOnly("A", true);
    project.setPageHidden("A", true);
    EXPECT_TRUE(project.isPageReadOnly("A"));
    EXPECT_TRUE(project.isPageHidden("A"));
    project.setPageHidden("A", false);
    EXPECT_FALSE(project.pages()[0].node->attribute("HIDDEN"));
    EXPECT_TRUE(project.isPageReadOnly("A"));
    // Setting a flag on an unknown page is ignored and must not create the page.
    project.setPageReadOnly("Není", true);
    EXPECT_EQ(project.pages().size(), 1u);
}

TEST(QvnPagesTest, MacroNamesAreTheStarredCaptionsInPageOrder) {
    auto project = projectFromXml(R"(<QVN_PROJ><PAGES><PAGE CAPTION="*Pulz"/>
        <PAGE CAPTION="List 1"/><PAGE CAPTION="*"/><PAGE CAPTION="*Blik"/></PAGES></QVN_PROJ>)");
    // Only the star is cut off, so a page called just "*" yields an empty macro name instead of
    // being skipped.
    EXPECT_EQ(project.macroNames(), (std::vector<std::string>{"Pulz", "", "Blik"}));
}

// A CONSTANT_ID has meaning only within its own project, so copying goes through the constant's
// name. Source constant 3 is "Nový"; its namesake in the target has no ID to bind to, so a new
// constant is made with the highest target ID plus one, 9 + 1 = 10.
TEST(QvnPagesTest, CopiedPagesBindTheirConstantsByName) {
    auto source = projectFromXml(R"(<QVN_PROJ>
  <PAGES><PAGE CAPTION="Zdroj"/><PAGE CAPTION="Jiný"/></PAGES>
  <MODULES>
    <MODULE ID="1" PAGE="Zdroj" NAME="Div1">
      <IN_PINS><IN_PIN CONSTANT_ID="1" VALUE="50"/><IN_PIN CONSTANT_ID="2"/></IN_PINS>
      <PARAM_PINS><PARAM_PIN CONSTANT_ID="3"/><PARAM_PIN CONSTANT_ID="5" VALUE="4"/></PARAM_PINS>
    </MODULE>
    <MODULE ID="2" PAGE="Zdroj" NAME="Yes1"><IN_PINS><IN_PIN CONSTANT_ID="3"/></IN_PINS></MODULE>
    <MODULE ID="3" PAGE="Jiný" NAME="Yes2"/>
  </MODULES>
  <CONNECTIONS><IN_CONNECTIONS>
    <CONNECTION IN_MODULE_ID="2" IN_PIN_ID="0" OUT_MODULE_ID="1" OUT_PIN_ID="0"/>
  </IN_CONNECTIONS></CONNECTIONS>
  <CONSTANTS>
    <CONSTANT ID="1" NAME="Limit" DATA_TYPE="3" VALUE="50"/>
    <CONSTANT ID="2" DATA_TYPE="2" VALUE="1"/>
    <CONSTANT ID="3" NAME="Nový" DATA_TYPE="8" VALUE="2.5" DESCRIPTION="převod"/>
  </CONSTANTS>
  <PROJECT_GRAPHICS><GRAPHICS PAGE="Zdroj" TYPE="1"/><GRAPHICS PAGE="Jiný" TYPE="2"/>
  </PROJECT_GRAPHICS>
</QVN_PROJ>)");
    auto target = projectFromXml(R"(<QVN_PROJ>
  <PAGES><PAGE CAPTION="Cíl"/></PAGES>
  <CONSTANTS><CONSTANT ID="7" NAME="Limit" VALUE="60"/><CONSTANT NAME="Nový"/>
    <CONSTANT ID="9" VALUE="3"/></CONSTANTS>
</QVN_PROJ>)");
    target.copyPageContents("Zdroj", source, "Cíl");

    auto blocks = target.modules();
    ASSERT_EQ(blocks.size(), 2u);
    auto bound = [](const QvnPin& pin) { return pin.node->attribute("CONSTANT_ID").value_or("-"); };
    // The inputs come first and the parameters after them, so indexes 0 and 1 are the IN_PINs and
    // 2 and 3 the PARAM_PINs.
    auto first = blocks[0].valuePins();
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(bound(first[0]), "7");  // same name
    EXPECT_EQ(bound(first[1]), "9");  // both unnamed
    EXPECT_EQ(bound(first[2]), "10"); // the same-named constant without an ID does not count
    EXPECT_EQ(bound(first[3]), "5");  // the source lacks it: the binding stays
    // Shares constant 10 with the first block's parameter: a missing constant is created once,
    // even when several pins use it.
    EXPECT_EQ(bound(blocks[1].inputPins()[0]), "10");
    EXPECT_EQ(blocks[0].page(), "Cíl");
    // The ids are read from the copied blocks, so the check is that the wire joins the two copies,
    // whatever numbers they were given.
    EXPECT_EQ(wireTexts(target.inputConnections()),
              std::vector<std::string>{std::to_string(blocks[1].id()) + ".0<-" +
                                       std::to_string(blocks[0].id()) + ".0"});

    auto constants = target.constantNodes();
    ASSERT_EQ(constants.size(), 4u);
    // NAME, DATA_TYPE, VALUE and DESCRIPTION come from the source constant, ID is new, and the
    // rest are defaults the source did not carry. The order of attributes is compared too.
    const std::vector<XmlAttribute> made{
        {"ID", "10"},         {"NAME", "Nový"}, {"DATA_TYPE", "8"},
        {"VALUE", "2.5"},     {"KIND", "0"},    {"DESCRIPTION", "převod"},
        {"K", "1"},           {"Q", "0"},       {"INFO1", ""},
        {"INFO2", ""},        {"INFO3", ""},    {"RIGHTS", "2"},
        {"ARRAY_INDEX", "-1"}};
    EXPECT_EQ(constants[3]->attributes, made);

    auto graphics = target.graphicsSection()->children;
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_EQ(graphics[0]->attribute("PAGE"), "Cíl");
    EXPECT_EQ(graphics[0]->attribute("TYPE"), "1");
    // The drawing must be a copy: changing PAGE on a shared node would have altered the source as
    // well.
    EXPECT_EQ(source.graphicsSection()->children[0]->attribute("PAGE"), "Zdroj");
}

// Import follows macro calls through the source: the page calls A, A calls B and C, and B calls A
// again, so a macro already brought over must be recognised or the walk would not end. "Duch" has
// no page in the source and adds none.
TEST(QvnPagesTest, ImportBringsEachMissingMacroOnce) {
    auto source = projectFromXml(R"(<QVN_PROJ>
  <PAGES><PAGE CAPTION="Hlavní"/><PAGE CAPTION="*A" HIDDEN="True" TARVIK_MACRO="x"/>
    <PAGE CAPTION="*B"/><PAGE CAPTION="*C"/></PAGES>
  <MODULES>
    <MODULE ID="1" PAGE="Hlavní" MACRO_NAME="A"/>
    <MODULE ID="2" PAGE="Hlavní" MACRO_NAME="A"/>
    <MODULE ID="3" PAGE="Hlavní" MACRO_NAME="Duch"/>
    <MODULE ID="4" PAGE="*A" MACRO_NAME="B"/>
    <MODULE ID="5" PAGE="*A" MACRO_NAME="C"/>
    <MODULE ID="6" PAGE="*B" MACRO_NAME="A"/>
    <MODULE ID="7" PAGE="*C"/>
    <MODULE ID="8" PAGE="*C"/>
  </MODULES>
</QVN_PROJ>)");
    auto target = projectFromXml(R"(<QVN_PROJ>
  <PAGES><PAGE CAPTION="Hlavní"/><PAGE CAPTION="Hlavní 2"/><PAGE CAPTION="*C"/></PAGES>
  <MODULES><MODULE ID="1" PAGE="*C"/></MODULES>
</QVN_PROJ>)");
    EXPECT_EQ(target.importPage("Hlavní", source), "Hlavní 3");
    EXPECT_EQ(captions(target),
              (std::vector<std::string>{"Hlavní", "Hlavní 2", "*C", "Hlavní 3", "*A", "*B"}));
    // *C keeps the target's single block, although the source's page of that name has two.
    // "Hlavní" and "Hlavní 2" have no blocks and so do not appear.
    EXPECT_EQ(blocksPerPage(target),
              (std::map<std::string, int>{{"*A", 2}, {"*B", 1}, {"*C", 1}, {"Hlavní 3", 3}}));
    auto imported = target.pages()[4].node;
    EXPECT_EQ(
        imported->attributes,
        (std::vector<XmlAttribute>{{"CAPTION", "*A"}, {"HIDDEN", "True"}, {"TARVIK_MACRO", "x"}}));

    EXPECT_EQ(target.importPage("Hlavní", source, std::string("Nový")), "Nový");
    // Six pages plus the new one: the second import finds *A, *B and *C present and adds no macro
    // page.
    EXPECT_EQ(captions(target).size(), 7u);
}

} // namespace
} // namespace tarvik
