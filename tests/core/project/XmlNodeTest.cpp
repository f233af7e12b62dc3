/*
 * Checks how a single node reads and changes its attributes and children, and how nodes are copied
 * and sorted. Lookups that return a pointer are compared by address, to show that they read in
 * place. Missing, empty, malformed and repeated values are kept apart throughout, since callers
 * get different results for them.
 */
#include "project/XmlNode.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

struct NumberCase {
    const char* text;
    // Empty when intAttribute must refuse the text.
    std::optional<std::int64_t> asInt;
    // Differs from asInt only for the $ forms, which are read as hexadecimal: "$FF" is 255 and
    // "$-10" is -16, with the sign after the $.
    std::optional<std::int64_t> asNumber;
};

TEST(XmlNodeTest, IntegerAndNumberAttributesReadTheirForms) {
    // The whole text must be a number, so "1x" and " 1" are refused, not cut short. The limits of
    // int64 are read exactly, and one above the maximum gives nothing instead of wrapping.
    const NumberCase cases[] = {
        {"5", 5, 5},
        {"+5", 5, 5},
        {"-0", 0, 0},
        {"-12", -12, -12},
        {"", std::nullopt, std::nullopt},
        {"1x", std::nullopt, std::nullopt},
        {" 1", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt},
        {"007", 7, 7},
        {"-999999999999999999", -999999999999999999, -999999999999999999},
        {"1\xC3\xA9", std::nullopt, std::nullopt},
        {"9223372036854775807", INT64_MAX, INT64_MAX},
        {"-9223372036854775808", INT64_MIN, INT64_MIN},
        {"9223372036854775808", std::nullopt, std::nullopt},
        {"$FF", std::nullopt, 255},
        {"$ff", std::nullopt, 255},
        {"$-10", std::nullopt, -16},
        {"$", std::nullopt, std::nullopt},
        {"x1", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        XmlNode node("MODULE", {{"A", c.text}});
        EXPECT_EQ(node.intAttribute("A"), c.asInt) << c.text;
        EXPECT_EQ(node.numberAttribute("A"), c.asNumber) << c.text;
        // The fallback also replaces a value that is present but unreadable: "x1" gives 77, while
        // "5" stays 5.
        EXPECT_EQ(node.numberAttribute("A", 77), c.asNumber.value_or(77)) << c.text;
    }
    XmlNode empty("MODULE");
    EXPECT_EQ(empty.intAttribute("A"), std::nullopt);
    EXPECT_EQ(empty.numberAttribute("A", 3), 3);
}

TEST(XmlNodeTest, BoolAttributeAcceptsOnlyExactWords) {
    XmlNode node("PAGE", {{"T", "True"}, {"F", "False"}, {"L", "true"}, {"E", ""}});
    EXPECT_EQ(node.boolAttribute("T"), true);
    EXPECT_EQ(node.boolAttribute("F"), false);
    EXPECT_EQ(node.boolAttribute("L"), std::nullopt);
    EXPECT_EQ(node.boolAttribute("E"), std::nullopt);
    EXPECT_EQ(node.boolAttribute("missing"), std::nullopt);
}

TEST(XmlNodeTest, FindAttributeReadsTheFirstValueInPlace) {
    XmlNode node("M", {{"A", "1"}, {"E", ""}, {"A", "2"}});
    ASSERT_NE(node.findAttribute("A"), nullptr);
    // The address is compared because an equal value could also come from a copy.
    EXPECT_EQ(node.findAttribute("A"), &node.attributes[0].second) << "the first, not a copy";
    EXPECT_EQ(*node.findAttribute("E"), "") << "empty is present";
    EXPECT_EQ(node.findAttribute("missing"), nullptr);
    EXPECT_EQ(node.findAttribute("a"), nullptr) << "names match exactly";
}

TEST(XmlNodeTest, FindChildReadsTheFirstChildInPlace) {
    XmlNode node("M");
    const XmlNodePtr first = node.append(XmlNode::make("A"));
    node.append(XmlNode::make("A"));
    EXPECT_EQ(node.findChild("A"), first.get()) << "the first of the name";
    // The two shares are the variable first and the node's own list of children; the raw pointer
    // from findChild adds none.
    EXPECT_EQ(first.use_count(), 2) << "no share was taken";
    EXPECT_EQ(node.findChild("a"), nullptr) << "names match exactly";
    EXPECT_EQ(node.child("A"), first) << "the sharing form finds the same child";
}

TEST(XmlNodeTest, SetAttributeReplacesFirstAppendsOrRemovesEveryRepeat) {
    XmlNode node("M", {{"A", "1"}, {"B", "2"}, {"A", "3"}});
    // The value comes before the name in this call. Only the first A changes; the later one keeps
    // "3".
    node.setAttribute("9", "A");
    EXPECT_EQ(node.attributes, (std::vector<XmlAttribute>{{"A", "9"}, {"B", "2"}, {"A", "3"}}));
    node.setAttribute("4", "C");
    EXPECT_EQ(node.attributes.back(), (XmlAttribute{"C", "4"}));
    // No value means removal, and it takes every A, unlike the replacement above.
    node.setAttribute(std::nullopt, "A");
    EXPECT_EQ(node.attribute("A"), std::nullopt);
    EXPECT_EQ(node.attributes, (std::vector<XmlAttribute>{{"B", "2"}, {"C", "4"}}));
}

TEST(XmlNodeTest, CopyIsDeepAndKeepsTextPresence) {
    auto root = XmlNode::make("R", {{"A", "1"}});
    auto kid = root->append(XmlNode::make("K", {}, {}, std::string()));
    auto copy = root->copy();
    // The original child is changed after the copy was made, so a shared child would show the new
    // attribute and text in the copy.
    kid->setAttribute("x", "NEW");
    kid->text = "changed";
    ASSERT_EQ(copy->children.size(), 1u);
    EXPECT_NE(copy->children[0], kid);
    EXPECT_EQ(copy->children[0]->text, std::string());
    EXPECT_EQ(copy->children[0]->attribute("NEW"), std::nullopt);
    EXPECT_EQ(root->child("K"), kid);
    EXPECT_EQ(root->child("Z"), nullptr);
}

TEST(XmlNodeTest, SortByOrderIsStableWithIdTies) {
    std::vector<XmlNodePtr> nodes = {
        XmlNode::make("M", {{"ORDER", "20"}, {"ID", "1"}, {"N", "a"}}),
        XmlNode::make("M", {{"ORDER", "10"}, {"ID", "5"}, {"N", "b"}}),
        XmlNode::make("M", {{"ORDER", "10"}, {"ID", "2"}, {"N", "c"}}),
        XmlNode::make("M", {{"ORDER", "x"}, {"N", "d"}}),
        XmlNode::make("M", {{"N", "e"}}),
    };
    // Expected order: d and e come first in their given order, because an unreadable ORDER and a
    // missing one both sort before 10. Then c precedes b, as both have ORDER 10 and ID 2 is below
    // ID 5. Last comes a with 20.
    XmlNode::sortByOrder(nodes);
    std::string names;
    for (const auto& n : nodes) {
        names += *n->attribute("N");
    }
    EXPECT_EQ(names, "decba");
}

} // namespace
} // namespace tarvik
