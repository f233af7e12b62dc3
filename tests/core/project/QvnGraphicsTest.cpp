/*
 * Covers drawing objects in the project tree: creating each kind, changing their stacking order,
 * removing and grouping them, moving their points, and reading the bindings to block pins. Most
 * tests build a tiny project or parse a fragment, apply one operation, and compare the resulting
 * XML or the order of the elements. Removing and reordering go by the element itself, so an equal
 * copy must have no effect. Wrappers share the element with the tree, which is why the tests can
 * change a graphic and then inspect the node they started from.
 */
#include "project/QvnProject.h"

#include "project/PinSource.h"
#include "project/XmlReader.h"

#include "ProjectFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using testing::projectFromXml;

/// "NAME k=v ... [child, child]" of a node and everything below it.
std::string nodeText(const XmlNode& node) {
    // An element's own text is not included. An element without children gets no brackets, so an
    // empty point list appears as plain NODES.
    std::string text = node.name;
    for (const auto& [key, value] : node.attributes) {
        text += " " + key + "=" + value;
    }
    if (!node.children.empty()) {
        text += " [";
        for (std::size_t i = 0; i < node.children.size(); ++i) {
            text += (i > 0 ? ", " : "") + nodeText(*node.children[i]);
        }
        text += "]";
    }
    return text;
}

TEST(QvnGraphicsTest, NewGraphicWritesTheStandardAttributesAndChildrenOfEachKind) {
    const std::string pen = "PEN COLOR=$000000 MODE=4 STYLE=0 WIDTH=1";
    const std::string brush = "BRUSH COLOR=$FFFFFF STYLE=0";
    const std::string font = "FONT NAME=Tahoma BOLD=False ITALIC=False UNDERLINE=False "
                             "STRIKE_OUT=False SIZE=8 COLOR=$FF000008 CHARSET=1";
    // The kind decides the children: a line has a pen, a rectangle and an ellipse add a brush, and
    // texts and buttons have a font instead. A missing text is replaced by the default, Text or
    // Tlačítko, while an empty string is kept as given.
    struct Case {
        GraphicKind kind;
        std::vector<PagePoint> points;
        std::optional<std::string> text;
        std::string expected;
    };
    const Case cases[] = {
        {GraphicKind::line,
         {{1, 2}, {3, -4}},
         std::nullopt,
         "GRAPHICS TYPE=1 PAGE=P [NODES [NODE X=1 Y=2, NODE X=3 Y=-4], " + pen + "]"},
        // Only texts and buttons carry a text.
        {GraphicKind::rectangle,
         {{5, 6}},
         "ignored",
         "GRAPHICS TYPE=2 PAGE=P [NODES [NODE X=5 Y=6], " + pen + ", " + brush + "]"},
        {GraphicKind::ellipse,
         {},
         std::nullopt,
         "GRAPHICS TYPE=3 PAGE=P [NODES, " + pen + ", " + brush + "]"},
        {GraphicKind::text,
         {},
         std::nullopt,
         "GRAPHICS TYPE=4 PAGE=P TEXT=Text [NODES, " + font + "]"},
        {GraphicKind::text, {}, "", "GRAPHICS TYPE=4 PAGE=P TEXT= [NODES, " + font + "]"},
        {GraphicKind::button,
         {},
         std::nullopt,
         "GRAPHICS TYPE=5 PAGE=P TEXT=Tlačítko COMMAND= MODE=0 [NODES, " + font + "]"},
        {GraphicKind::button,
         {{0, 0}},
         "Start",
         "GRAPHICS TYPE=5 PAGE=P TEXT=Start COMMAND= MODE=0 [NODES [NODE X=0 Y=0], " + font + "]"},
    };
    for (const auto& c : cases) {
        // PAGES is there so that the new section has an existing child to be placed behind.
        auto project = projectFromXml("<QVN_PROJ><PAGES/></QVN_PROJ>");
        auto graphic = project.newGraphic(c.kind, "P", c.points, c.text);
        EXPECT_EQ(nodeText(*graphic.node), c.expected);
        // PROJECT_GRAPHICS is made at the end of the root and holds the new object.
        EXPECT_EQ(project.root()->children.back()->name, "PROJECT_GRAPHICS");
        ASSERT_EQ(project.graphics().size(), 1u);
        // This compares the nodes themselves, so the returned graphic has to be the element in the
        // tree and not a copy of it.
        EXPECT_EQ(project.graphics()[0].node, graphic.node);
    }
}

// These are the numbers written as TYPE above. The list of kinds has to run from line to button in
// the same order.
TEST(QvnGraphicsTest, KindsAreNumberedInTheirOrder) {
    std::vector<int> numbers;
    for (GraphicKind kind : allGraphicKinds) {
        numbers.push_back(graphicTypeNumber(kind));
    }
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(allGraphicKinds.front(), GraphicKind::line);
    EXPECT_EQ(allGraphicKinds.back(), GraphicKind::button);
}

TEST(QvnGraphicsTest, ReorderMovesTheVeryElementWithinItsBounds) {
    using ZOrder = QvnProject::ZOrder;
    struct Case {
        char which;
        ZOrder order;
        std::string expected;
    };
    // The front is the end of the element list and the back its start. Moving a to the front turns
    // abc into bca, one step forward gives bac, and a move past either end changes nothing.
    const Case cases[] = {
        {'a', ZOrder::front, "bca"},
        {'c', ZOrder::front, "abc"},
        {'a', ZOrder::forward, "bac"},
        {'c', ZOrder::forward, "abc"},
        {'a', ZOrder::backward, "abc"},
        {'c', ZOrder::backward, "acb"},
        {'c', ZOrder::back, "cab"},
        {'a', ZOrder::back, "abc"},
        {'b', ZOrder::back, "bac"},
        {'b', ZOrder::forward, "acb"},
        // An equal copy that is not in the project moves nothing.
        {'x', ZOrder::front, "abc"},
    };
    for (const auto& c : cases) {
        auto project = projectFromXml("<QVN_PROJ/>");
        for (const char* text : {"a", "b", "c"}) {
            project.newGraphic(GraphicKind::text, "P", {}, text);
        }
        auto graphics = project.graphics();
        // The letter is turned into an index, a being 0 and c being 2. The x has to be handled
        // first, because its index would lie far outside the three graphics.
        auto element = c.which == 'x' ? graphics[0].node->copy()
                                      : graphics[static_cast<std::size_t>(c.which - 'a')].node;
        project.reorderGraphic(element, c.order);
        std::string order;
        for (const auto& g : project.graphics()) {
            order += g.node->attribute("TEXT").value_or("?");
        }
        EXPECT_EQ(order, c.expected) << c.which << " " << static_cast<int>(c.order);
    }
}

// Both lines have the same kind, page and point, so nothing but the identity of the node can tell
// them apart. Removing by a copy must therefore leave both in place.
TEST(QvnGraphicsTest, RemoveGraphicRemovesOnlyThatElement) {
    auto project = projectFromXml("<QVN_PROJ/>");
    auto first = project.newGraphic(GraphicKind::line, "P", {{1, 1}});
    auto second = project.newGraphic(GraphicKind::line, "P", {{1, 1}});
    project.removeGraphic(first.node->copy());
    EXPECT_EQ(project.graphics().size(), 2u);
    project.removeGraphic(first.node);
    ASSERT_EQ(project.graphics().size(), 1u);
    EXPECT_EQ(project.graphics()[0].node, second.node);
}

// A project without graphics starts at group 1.
TEST(QvnGraphicsTest, GroupsNumberFromTheHighestReadableOne) {
    auto project = projectFromXml("<QVN_PROJ/>");
    EXPECT_EQ(project.nextGraphicsGroup(), 1);
    // The unreadable group is skipped, and where GROUP is given twice the first value counts. The
    // highest is thus 4, not 9, and the next is 5.
    auto project2 = projectFromXml(
        "<QVN_PROJ><PROJECT_GRAPHICS><GRAPHICS GROUP=\"4\"/><GRAPHICS GROUP=\"x\"/>"
        "<GRAPHICS GROUP=\"2\" GROUP=\"9\"/><GRAPHICS/></PROJECT_GRAPHICS></QVN_PROJ>");
    EXPECT_EQ(project2.nextGraphicsGroup(), 5);

    auto graphics = project2.graphics();
    // Setting a group changes the first GROUP attribute and adds one where there is none. The
    // second GROUP, 9, stays but still does not count, so the next number is 7 + 1 = 8.
    QvnProject::setGraphicsGroup({graphics[2].node, graphics[3].node}, 7);
    EXPECT_EQ(graphics[2].node->attributes,
              (std::vector<XmlAttribute>{{"GROUP", "7"}, {"GROUP", "9"}}));
    EXPECT_EQ(graphics[3].node->attribute("GROUP"), "7");
    EXPECT_EQ(project2.nextGraphicsGroup(), 8);
    // Clearing removes every GROUP attribute of the element, the repeated one included. Otherwise
    // the leftover 9 would become its group.
    QvnProject::setGraphicsGroup({graphics[2].node, graphics[0].node}, std::nullopt);
    EXPECT_TRUE(graphics[2].node->attributes.empty());
    EXPECT_FALSE(graphics[0].node->attribute("GROUP"));
}

TEST(QvnGraphicsTest, NodesReadMissingCoordinatesAsZeroAndOffsetRewritesThem) {
    auto element = XmlReader::parse("<GRAPHICS><PEN/><NODES><NODE X=\"5\"/><NODE Y=\"-2\"/>"
                                    "<NODE X=\"a\" Y=\"3\"/><POINT X=\"9\"/></NODES>"
                                    "<NODES><NODE X=\"100\"/></NODES></GRAPHICS>");
    QvnGraphic graphic{element};
    // Only NODE children of the first NODES element are points. The POINT and the second NODES are
    // passed over, and the unreadable X reads as 0 like a missing one.
    EXPECT_EQ(graphic.nodes(), (std::vector<PagePoint>{{5, 0}, {0, -2}, {0, 3}}));
    graphic.offset(10, -1);
    // The point 5, 0 moves by 10, -1 to 15, -1. The first list is written anew, with both
    // coordinates on each node and without the POINT, while the second list keeps its 100.
    EXPECT_EQ(nodeText(*element), "GRAPHICS [PEN, NODES [NODE X=15 Y=-1, NODE X=10 Y=-3, "
                                  "NODE X=10 Y=2], NODES [NODE X=100]]");

    // Without a NODES element there are no points, and moving the graphic is harmless. Setting
    // points creates the element behind PEN, and the earlier move must not show in 7, 8.
    auto bare = XmlReader::parse("<GRAPHICS><PEN/></GRAPHICS>");
    QvnGraphic empty{bare};
    EXPECT_TRUE(empty.nodes().empty());
    empty.offset(1, 1);
    empty.setNodes({{7, 8}});
    EXPECT_EQ(nodeText(*bare), "GRAPHICS [PEN, NODES [NODE X=7 Y=8]]");

    // A crafted extreme clamps instead of overflowing.
    empty.setNodes({{INT64_MAX - 1, INT64_MIN + 1}});
    // Adding 5 to a value one below the maximum would overflow, so X stops at the maximum. Y stops
    // at the minimum in the same way.
    empty.offset(5, -5);
    EXPECT_EQ(empty.nodes(), (std::vector<PagePoint>{{INT64_MAX, INT64_MIN}}));
}

TEST(QvnGraphicsTest, InputAndValueSourcesReadTheirBindingChild) {
    struct Case {
        std::string children;
        std::optional<InputSource> input;
        std::optional<ValueSource> value;
    };
    // The first INPUT wins, and block 0 with pin 0 is a valid source, whereas a negative block or
    // a missing or unreadable number gives none. For a value, LOW and HIGH fall back to 0 and 100
    // when absent or unreadable, and a fraction or a leading plus is accepted, so 2.5 and +7 give
    // 2.5 and 7.
    const Case cases[] = {
        {"", std::nullopt, std::nullopt},
        {"<INPUT IN_MODULE_ID=\"3\" IN_PIN_ID=\"1\"/>", InputSource{3, 1}, std::nullopt},
        {"<INPUT IN_MODULE_ID=\"0\" IN_PIN_ID=\"0\"/><INPUT IN_MODULE_ID=\"8\" IN_PIN_ID=\"8\"/>",
         InputSource{0, 0}, std::nullopt},
        {"<INPUT IN_MODULE_ID=\"-1\" IN_PIN_ID=\"1\"/>", std::nullopt, std::nullopt},
        // The input binding leaves the pin's sign to its reader; a value binding refuses it.
        {"<INPUT IN_MODULE_ID=\"3\" IN_PIN_ID=\"-2\"/><VALUE IN_MODULE_ID=\"3\" IN_PIN_ID=\"-2\"/>",
         InputSource{3, -2}, std::nullopt},
        {"<INPUT IN_MODULE_ID=\"3\"/><VALUE IN_PIN_ID=\"1\"/>", std::nullopt, std::nullopt},
        {"<INPUT IN_MODULE_ID=\"x\" IN_PIN_ID=\"1\"/><VALUE IN_MODULE_ID=\"3\" IN_PIN_ID=\"\"/>",
         std::nullopt, std::nullopt},
        {"<VALUE IN_MODULE_ID=\"3\" IN_PIN_ID=\"1\"/>", std::nullopt, ValueSource{3, 1, 0, 100}},
        {"<VALUE IN_MODULE_ID=\"3\" IN_PIN_ID=\"1\" LOW=\"-5\" HIGH=\"20\"/>", std::nullopt,
         ValueSource{3, 1, -5, 20}},
        {"<VALUE IN_MODULE_ID=\"3\" IN_PIN_ID=\"1\" LOW=\"abc\" HIGH=\"\"/>", std::nullopt,
         ValueSource{3, 1, 0, 100}},
        {"<VALUE IN_MODULE_ID=\"3\" IN_PIN_ID=\"1\" LOW=\"2.5\" HIGH=\"+7\"/>", std::nullopt,
         ValueSource{3, 1, 2.5, 7}},
        {"<VALUE IN_MODULE_ID=\"-3\" IN_PIN_ID=\"1\"/>", std::nullopt, std::nullopt},
    };
    // Both readers run on the same element, which also shows that each ignores the other's child.
    for (const auto& c : cases) {
        auto element = XmlReader::parse("<GRAPHICS>" + c.children + "</GRAPHICS>");
        EXPECT_EQ(inputSource(*element), c.input) << c.children;
        EXPECT_EQ(valueSource(*element), c.value) << c.children;
    }
}

} // namespace
} // namespace tarvik
