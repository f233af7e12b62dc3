/*
 * Checks how wires are read from and written to CONNECTION nodes, first on single nodes and then
 * inside a whole project. The accessor tests change a QvnConnection and then look at the
 * attributes and children of its node, which is where the values are kept. The project tests add
 * and remove wires by pin and compare the input and parameter lists, which are separate even where
 * module and pin numbers match.
 */
#include "project/QvnProject.h"

#include "ProjectFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing::projectFromXml;
using testing::wireTexts;
using Color = QvnConnection::Color;

// Builds a CONNECTION outside any project; tests reach the XML through the returned object's node.
QvnConnection wire(std::vector<XmlAttribute> attributes) {
    return QvnConnection{XmlNode::make("CONNECTION", std::move(attributes))};
}

TEST(QvnWiresTest, ColourReadsBgrInDecimalOrHex) {
    // An empty text means that COLOR is absent, which is a different case from an empty string; an
    // empty color means that no colour can be read.
    struct Case {
        std::optional<std::string> text;
        std::optional<Color> color;
    };
    // The lowest byte is red and the third is blue: $123456 gives red 0x56, green 0x34, blue 0x12,
    // and 65280 is 0x00FF00, pure green. 536870912 equals $20000000, so the same value is refused
    // in both notations.
    const Case cases[] = {
        {"255", Color{255, 0, 0}},
        {"$FF0000", Color{0, 0, 255}},
        {"$00FF00", Color{0, 255, 0}},
        {"$123456", Color{0x56, 0x34, 0x12}},
        {"65280", Color{0, 255, 0}},
        {"$20000000", std::nullopt},
        {"536870912", std::nullopt},
        {"red", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto w = wire({});
        // The value comes first and the attribute name second.
        w.node->setAttribute(c.text, "COLOR");
        EXPECT_EQ(w.color(), c.color) << c.text.value_or("(absent)");
    }
}

TEST(QvnWiresTest, SetColourWritesSixHexDigitsAndClearRemovesTheFirst) {
    // COLOR is present twice to show that reading, setting and clearing touch the first one and
    // leave its place in the list unchanged.
    auto w = wire({{"NAME", "a"}, {"COLOR", "1"}, {"COLOR", "2"}});
    w.setColor(Color{0x12, 0x34, 0x56});
    EXPECT_EQ(w.node->attributes,
              (std::vector<XmlAttribute>{{"NAME", "a"}, {"COLOR", "$563412"}, {"COLOR", "2"}}));
    EXPECT_EQ(w.color(), (Color{0x12, 0x34, 0x56}));
    // Each channel keeps its low eight bits rather than being clamped: 0x1FF becomes FF and -1
    // also becomes FF, where clamping would give 00.
    w.setColor(Color{0x1FF, -1, 0});
    EXPECT_EQ(w.node->attribute("COLOR"), "$00FFFF");
    w.setColor(std::nullopt);
    EXPECT_EQ(w.node->attributes, (std::vector<XmlAttribute>{{"NAME", "a"}, {"COLOR", "2"}}));
}

TEST(QvnWiresTest, NameAndPoints) {
    EXPECT_EQ(wire({{"NAME", "Start"}}).name(), "Start");
    // An empty NAME reads the same as a missing one.
    EXPECT_EQ(wire({{"NAME", ""}}).name(), std::nullopt);
    EXPECT_EQ(wire({}).name(), std::nullopt);

    auto w = wire({});
    EXPECT_TRUE(w.points().empty());
    w.setPoints({{10, 20}, {-5, 7}});
    EXPECT_EQ(w.points(), (std::vector<PagePoint>{{10, 20}, {-5, 7}}));
    auto point = w.node->child("POINTS")->children[0];
    EXPECT_EQ(point->attributes, (std::vector<XmlAttribute>{{"X", "10"}, {"Y", "20"}}));
    // A second call replaces the old points inside a single POINTS element instead of adding
    // another.
    w.setPoints({{1, 2}});
    EXPECT_EQ(w.points(), (std::vector<PagePoint>{{1, 2}}));
    EXPECT_EQ(w.node->childrenNamed("POINTS").size(), 1u);
    // A POINT without Y still counts, with 0 for the missing coordinate.
    w.node->child("POINTS")->append(XmlNode::make("POINT", {{"X", "3"}}));
    EXPECT_EQ(w.points(), (std::vector<PagePoint>{{1, 2}, {3, 0}}));
}

TEST(QvnWiresTest, AddConnectionReplacesTheWireIntoTheSamePin) {
    QvnProject project(XmlNode::make("QVN_PROJ"));
    using Side = PinRef::Side;
    // The source output comes first and the pin it feeds second, while the node lists the fed
    // pin's attributes first.
    auto first = project.addConnection({1, Side::output, 0}, {2, Side::input, 1});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->node->attributes, (std::vector<XmlAttribute>{{"IN_MODULE_ID", "2"},
                                                                  {"IN_PIN_ID", "1"},
                                                                  {"OUT_MODULE_ID", "1"},
                                                                  {"OUT_PIN_ID", "0"},
                                                                  {"NAME_X", "0"},
                                                                  {"NAME_Y", "0"}}));
    ASSERT_EQ(first->node->children.size(), 1u);
    EXPECT_EQ(first->node->children[0]->name, "POINTS");

    // Parameter pin 2.1 and input pin 2.1 are different pins, so this wire must not push out the
    // first one.
    project.addConnection({3, Side::output, 1}, {2, Side::parameter, 1}, {{5, 6}});
    project.addConnection({4, Side::output, 0}, {2, Side::input, 0});
    // The old 2.1<-1.0 goes and the new wire lands at the end, after 2.0<-4.0. Without points
    // given, the new wire has none.
    auto replaced = project.addConnection({3, Side::output, 2}, {2, Side::input, 1});
    EXPECT_EQ(replaced->points(), std::vector<PagePoint>{});
    EXPECT_EQ(wireTexts(project.inputConnections()),
              (std::vector<std::string>{"2.0<-4.0", "2.1<-3.2"}));
    EXPECT_EQ(wireTexts(project.paramConnections()), std::vector<std::string>{"2.1<-3.1"});
    EXPECT_EQ(project.paramConnections()[0].points(), (std::vector<PagePoint>{{5, 6}}));

    // A wire must start at an output and end at an input or parameter; otherwise the result is
    // empty and the list stays as it was.
    EXPECT_FALSE(project.addConnection({1, Side::input, 0}, {2, Side::input, 0}));
    EXPECT_FALSE(project.addConnection({1, Side::output, 0}, {2, Side::output, 0}));
    EXPECT_EQ(project.inputConnections().size(), 2u);
}

TEST(QvnWiresTest, DisconnectRemovesEveryWireIntoThePinOfItsSide) {
    // Two wires enter input 2.0, and a parameter wire carries the same numbers, so removal by
    // number alone would take too much.
    auto project = projectFromXml(R"(<QVN_PROJ><CONNECTIONS>
  <IN_CONNECTIONS>
    <CONNECTION IN_MODULE_ID="2" IN_PIN_ID="0" OUT_MODULE_ID="1" OUT_PIN_ID="0"/>
    <CONNECTION IN_MODULE_ID="2" IN_PIN_ID="0" OUT_MODULE_ID="3" OUT_PIN_ID="0"/>
    <CONNECTION IN_MODULE_ID="2" IN_PIN_ID="1" OUT_MODULE_ID="1" OUT_PIN_ID="0"/>
  </IN_CONNECTIONS>
  <PARAM_CONNECTIONS>
    <CONNECTION IN_MODULE_ID="2" IN_PIN_ID="0" OUT_MODULE_ID="1" OUT_PIN_ID="0"/>
  </PARAM_CONNECTIONS>
</CONNECTIONS></QVN_PROJ>)");
    // Naming an output removes nothing, even though 1.0 feeds wires in both lists.
    project.disconnect({1, PinRef::Side::output, 0});
    EXPECT_EQ(project.inputConnections().size(), 3u);
    project.disconnect({2, PinRef::Side::input, 0});
    EXPECT_EQ(wireTexts(project.inputConnections()), std::vector<std::string>{"2.1<-1.0"});
    EXPECT_EQ(project.paramConnections().size(), 1u);
    project.disconnect({2, PinRef::Side::parameter, 0});
    EXPECT_TRUE(project.paramConnections().empty());
}

} // namespace
} // namespace tarvik
