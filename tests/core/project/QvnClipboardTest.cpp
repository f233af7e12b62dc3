/*
 * Exercises copying blocks to clipboard text and pasting them back into a project. Pasting gives
 * the copies new IDs, free names, later run orders and the target page, shifts their positions,
 * and points the copied wires at the new IDs. The tests read the outcome from the project's own
 * elements through the shared fixture helpers. They also cover the other accepted clipboard root,
 * positions at the 64-bit limits, and text that must paste nothing.
 */
#include "project/QvnProject.h"

#include "ProjectFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing::blockAttributes;
using testing::projectFromXml;
using testing::wireTexts;

// The copies take IDs 4 and 5, after the highest ID 3, and X 70 becomes 70 + 28 = 98. The highest
// order 35 is followed by 40 and 50, the next multiples of ten, so the copies run last.
TEST(QvnClipboardTest, DuplicatingShiftsRenamesAndRunsAfterEveryBlock) {
    auto project = projectFromXml(R"(<QVN_PROJ>
  <MODULES>
    <MODULE ID="1" NAME="And1" X="70" Y="70" ORDER="10" PAGE="List 1"/>
    <MODULE ID="2" NAME="Yes1" X="140" Y="70" ORDER="20" PAGE="List 1"/>
    <MODULE ID="3" NAME="Div1" X="0" Y="0" ORDER="35" PAGE="List 2"/>
  </MODULES>
  <CONNECTIONS>
    <IN_CONNECTIONS>
      <CONNECTION IN_MODULE_ID="2" IN_PIN_ID="0" OUT_MODULE_ID="1" OUT_PIN_ID="0" COLOR="255">
        <POINTS><POINT X="100" Y="80"/></POINTS></CONNECTION>
      <CONNECTION IN_MODULE_ID="1" IN_PIN_ID="1" OUT_MODULE_ID="3" OUT_PIN_ID="0"/>
    </IN_CONNECTIONS>
    <PARAM_CONNECTIONS>
      <CONNECTION IN_MODULE_ID="1" IN_PIN_ID="0" OUT_MODULE_ID="2" OUT_PIN_ID="1"/>
    </PARAM_CONNECTIONS>
  </CONNECTIONS>
</QVN_PROJ>)");
    // Block 3 is not copied, so its wire into block 1 gets no duplicate. The wires between blocks
    // 1 and 2 come back as 5.0<-4.0 and 4.0<-5.1.
    auto text = project.copyToClipboard({1, 2});
    EXPECT_EQ(XmlReader::parse(text)->name, "TARVIK_CLIPBOARD");

    auto ids = project.paste(text, "List 1", 28, 28);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(blockAttributes(project, "X"),
              (std::vector<std::string>{"70", "140", "0", "98", "168"}));
    EXPECT_EQ(blockAttributes(project, "Y"),
              (std::vector<std::string>{"70", "70", "0", "98", "98"}));
    EXPECT_EQ(blockAttributes(project, "ORDER"),
              (std::vector<std::string>{"10", "20", "35", "40", "50"}));
    EXPECT_EQ(blockAttributes(project, "NAME"),
              (std::vector<std::string>{"And1", "Yes1", "Div1", "And2", "Yes2"}));
    EXPECT_EQ(wireTexts(project.inputConnections()),
              (std::vector<std::string>{"2.0<-1.0", "1.1<-3.0", "5.0<-4.0"}));
    EXPECT_EQ(wireTexts(project.paramConnections()),
              (std::vector<std::string>{"1.0<-2.1", "4.0<-5.1"}));
    // Index 2 is the pasted wire, behind the two original ones. Colour 255 is pure red because red
    // sits in the lowest byte. The wire's point stays at 100, 80 although the blocks moved by 28.
    auto copied = project.inputConnections()[2];
    EXPECT_EQ(copied.color(), (QvnConnection::Color{255, 0, 0}));
    EXPECT_EQ(copied.points(), (std::vector<PagePoint>{{100, 80}}));

    // Pasting onto another page keeps the place and moves the copies there.
    auto elsewhere = project.paste(project.copyToClipboard({3}), "List 3", 0, 0);
    ASSERT_EQ(elsewhere.size(), 1u);
    // The earlier copies are still in the project, so the highest order is now 50 and this block
    // gets 60. Div1 is taken, which makes the copy Div2.
    auto pasted = *project.module(elsewhere[0]);
    EXPECT_EQ(pasted.page(), "List 3");
    EXPECT_EQ(pasted.name(), "Div2");
    EXPECT_EQ(pasted.node->attribute("ORDER"), "60");
}

// A free name is kept as it is, even Timer7 beside Timer1. A taken Timer12 is cut to Timer and
// counted from 1: Timer1 exists, so the copy becomes Timer2. A taken 42 has nothing left but the
// number, giving 1.
TEST(QvnClipboardTest, TakenNamesLoseTheirDigitsAndGetTheFirstFreeNumber) {
    struct Case {
        std::vector<std::string> existing;
        std::vector<std::optional<std::string>> copies;
        std::vector<std::string> pasted;
    };
    const Case cases[] = {
        {{"Timer1", "Timer2"}, {"Timer1"}, {"Timer3"}},
        {{"Timer12", "Timer1"}, {"Timer12"}, {"Timer2"}},
        {{"Timer1"}, {"Nový"}, {"Nový"}},
        {{"Timer1"}, {"Timer7"}, {"Timer7"}},
        {{}, {std::nullopt}, {"Block"}},
        {{"Block"}, {std::nullopt}, {"Block1"}},
        {{"Block", "Block1"}, {"Block"}, {"Block2"}},
        {{"42"}, {"42"}, {"1"}},
        {{"A1"}, {"A1", "A1"}, {"A2", "A3"}},
        {{}, {"A1", "A1"}, {"A1", "A2"}},
    };
    // Names handed out within one paste count as taken too: two copies of A1 beside an existing A1
    // become A2 and A3.
    for (const auto& c : cases) {
        QvnProject project(XmlNode::make("QVN_PROJ"));
        auto blocks = project.section("MODULES");
        for (const auto& name : c.existing) {
            blocks->append(XmlNode::make("MODULE", {{"NAME", name}}));
        }
        std::string clipboard = "<TARVIK_CLIPBOARD><MODULES>";
        for (const auto& name : c.copies) {
            // A copy without a name gets no NAME attribute at all, which is the case that falls
            // back to Block.
            clipboard += name ? "<MODULE NAME=\"" + *name + "\"/>" : "<MODULE/>";
        }
        clipboard += "</MODULES></TARVIK_CLIPBOARD>";
        auto ids = project.paste(clipboard, "List 1", 0, 0);
        std::vector<std::string> pasted;
        for (auto id : ids) {
            pasted.push_back(project.module(id)->name());
        }
        EXPECT_EQ(pasted, c.pasted) << clipboard;
    }
}

// In this form the blocks and wire lists sit directly below the root, with no MODULES or
// CONNECTIONS around them.
TEST(QvnClipboardTest, TheOlderEditorsClipboardIsAccepted) {
    auto project = projectFromXml(R"(<QVN_PROJ><MODULES><MODULE ID="9"/></MODULES></QVN_PROJ>)");
    // The byte order mark needs its own literal, since escapes are not processed inside a raw
    // string.
    auto ids = project.paste("\xEF\xBB\xBF"
                             R"(<FENWOR_CLIPBOARD>
  <MODULE ID="1" NAME="Yes1" PAGE="Staré"/>
  <MODULE ID="2" NAME="Yes2" X="10"/>
  <IN_CONNECTIONS>
    <CONNECTION IN_MODULE_ID="2" IN_PIN_ID="0" OUT_MODULE_ID="1" OUT_PIN_ID="0"/>
    <CONNECTION IN_MODULE_ID="2" IN_PIN_ID="1" OUT_MODULE_ID="7" OUT_PIN_ID="0"/>
    <CONNECTION IN_MODULE_ID="2" IN_PIN_ID="2"/>
  </IN_CONNECTIONS>
  <PARAM_CONNECTIONS>
    <CONNECTION IN_MODULE_ID="1" IN_PIN_ID="0" OUT_MODULE_ID="2" OUT_PIN_ID="0"/>
  </PARAM_CONNECTIONS>
</FENWOR_CLIPBOARD>)",
                             "List 1", 5, -5);
    EXPECT_EQ(ids, (std::vector<std::int64_t>{10, 11}));
    EXPECT_EQ(blockAttributes(project, "PAGE"),
              (std::vector<std::string>{"-", "List 1", "List 1"}));
    // The dash is the existing block 9, which has no such attribute and must not gain one. A
    // missing X counts as 0, so the copies land at 0 + 5 and 10 + 5.
    EXPECT_EQ(blockAttributes(project, "X"), (std::vector<std::string>{"-", "5", "15"}));
    EXPECT_EQ(blockAttributes(project, "Y"), (std::vector<std::string>{"-", "-5", "-5"}));
    EXPECT_EQ(blockAttributes(project, "ORDER"), (std::vector<std::string>{"-", "10", "20"}));
    // Just one input wire survives: the second names block 7, which is not on the clipboard, and
    // the third has no source.
    EXPECT_EQ(wireTexts(project.inputConnections()), std::vector<std::string>{"11.0<-10.0"});
    EXPECT_EQ(wireTexts(project.paramConnections()), std::vector<std::string>{"10.0<-11.0"});
}

// X is already the largest 64-bit value and Y the smallest, so adding 28 and -28 must leave both
// where they are.
TEST(QvnClipboardTest, ExtremePositionsClampInsteadOfOverflowing) {
    QvnProject project(XmlNode::make("QVN_PROJ"));
    auto ids = project.paste(R"(<TARVIK_CLIPBOARD><MODULES>
  <MODULE ID="1" NAME="A1" X="9223372036854775807" Y="-9223372036854775808"/>
</MODULES></TARVIK_CLIPBOARD>)",
                             "List 1", 28, -28);
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_EQ(blockAttributes(project, "X"), std::vector<std::string>{"9223372036854775807"});
    EXPECT_EQ(blockAttributes(project, "Y"), std::vector<std::string>{"-9223372036854775808"});
}

// The texts range from empty and plain to XML that is cut off, has another root or holds no
// blocks. The project is checked as well as the returned IDs, so a rejected paste cannot leave
// blocks behind.
TEST(QvnClipboardTest, TextThatIsNoClipboardPastesNothing) {
    const char* texts[] = {
        "",
        "Yes1",
        "<TARVIK_CLIPBOARD><MODULES><MODULE/>",
        "<QVN_PROJ><MODULES><MODULE NAME=\"A\"/></MODULES></QVN_PROJ>",
        "<TARVIK_CLIPBOARD/>",
        "<TARVIK_CLIPBOARD><MODULES/><CONNECTIONS/></TARVIK_CLIPBOARD>",
    };
    for (const char* text : texts) {
        QvnProject project(XmlNode::make("QVN_PROJ"));
        EXPECT_TRUE(project.paste(text, "List 1", 28, 28).empty()) << text;
        EXPECT_TRUE(project.modules().empty()) << text;
    }
}

} // namespace
} // namespace tarvik
