/*
 * Checks how PlanBuilder limits an input or output block to chosen channels. setActivePins
 * rewrites the block's mask attributes, its pins and the project's wires together, and activePins
 * reads the channels back from the attributes. A wire names a pin by its position, not its
 * channel, so positions shift when channels are left out and the wires have to be renumbered with
 * them.
 */
#include "ai/PlanBuilder.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Side = PinRef::Side;

struct PlanBuilderFixture : ::testing::Test {
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    const BlockCatalog& catalog = BlockCatalog::shared();
    std::string page = project.addPage();

    QvnModule add(const char* type, PagePoint at = {40, 40}) {
        return project.addModule(*catalog.blockOfType(type), page, at);
    }
    /// The source pins of the wires leaving the block, in wire order.
    std::vector<std::int64_t> wiresFrom(const QvnModule& module) {
        std::vector<std::int64_t> pins;
        for (const QvnConnection& wire : project.inputConnections()) {
            if (wire.outModuleID() == module.id()) {
                pins.push_back(*wire.outPinID());
            }
        }
        return pins;
    }
    std::vector<std::int64_t> wiresInto(const QvnModule& module) {
        std::vector<std::int64_t> pins;
        for (const QvnConnection& wire : project.inputConnections()) {
            if (wire.inModuleID() == module.id()) {
                pins.push_back(*wire.inPinID());
            }
        }
        return pins;
    }
};

TEST_F(PlanBuilderFixture, ActivePinsReadTheMasksAndCounts) {
    // PIN_MASK lists the channels in use and HIDDEN_PIN_MASK the ones left out; a dollar sign
    // means hexadecimal. $0070 sets bits 4 to 6, and decimal 516 is 512 + 4, so bits 9 and 2.
    // $00FA hides bits 1 and 3 to 7, leaving 0 and 2 of eight. With PIN_COUNT 10, $0200 hides
    // channel 9.
    const struct {
        const char* type;
        std::vector<XmlAttribute> attributes;
        // No value means the block has no channels to choose; an empty list means it has, with
        // none in use.
        std::optional<std::vector<int>> pins;
    } cases[] = {
        {"8xDI", {}, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}},
        {"8xDI", {{"PIN_MASK", "$0070"}}, std::vector<int>{4, 5, 6}},
        {"8xDI", {{"PIN_MASK", "516"}}, std::vector<int>{2, 9}},
        {"8xDO", {}, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}},
        {"8xDO", {{"HIDDEN_PIN_MASK", "$00FA"}}, std::vector<int>{0, 2}},
        {"8xDO",
         {{"PIN_COUNT", "10"}, {"HIDDEN_PIN_MASK", "$0200"}},
         std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"8xDO", {{"PIN_COUNT", "0"}}, std::vector<int>{}},
        {"Timer", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        const QvnModule module = add(c.type);
        for (const auto& [name, value] : c.attributes) {
            module.node->setAttribute(value, name);
        }
        EXPECT_EQ(PlanBuilder::activePins(module, catalog), c.pins) << c.type;
    }
    const QvnModule unknown = add("8xDI");
    unknown.node->setAttribute(std::string("{00000000-0000-0000-0000-000000000000}"), "GUID");
    EXPECT_FALSE(PlanBuilder::activePins(unknown, catalog));
}

TEST_F(PlanBuilderFixture, InputChannelsWriteTheMaskAndKeepTheirPinsAndWires) {
    const QvnModule inputs = add("8xDI");
    const QvnModule timer = add("Timer", {200, 40});
    // Kept to show that a surviving channel keeps its very node instead of getting a new equal
    // one.
    const XmlNodePtr pin5 = inputs.outputPins().at(5).node;
    project.addConnection({inputs.id(), Side::output, 5}, {timer.id(), Side::input, 0});
    project.addConnection({inputs.id(), Side::output, 1}, {timer.id(), Side::input, 1});

    // 16 and -1 are out of range and dropped. Channels 4, 5 and 6 become pins 0, 1 and 2, so the
    // wire from channel 5 now leaves pin 1, and the wire from channel 1 goes with its pin.
    PlanBuilder::setActivePins(inputs, {4, 5, 6, 16, -1}, catalog, project);
    EXPECT_EQ(inputs.node->attribute("PIN_MASK"), "$0070");
    ASSERT_EQ(inputs.outputPins().size(), 3u);
    EXPECT_EQ(inputs.outputPins().at(1).node, pin5);
    EXPECT_EQ(inputs.outputPins().at(0).node->attributes,
              (std::vector<XmlAttribute>{{"RIGHTS", "2"}}));
    EXPECT_EQ(wiresFrom(inputs), (std::vector<std::int64_t>{1}));

    // Eight channels are the default, so the mask is removed. The wire of channel 5 returns to pin
    // 5; the one lost earlier does not come back.
    PlanBuilder::setActivePins(inputs, {0, 1, 2, 3, 4, 5, 6, 7}, catalog, project);
    EXPECT_FALSE(inputs.node->attribute("PIN_MASK"));
    EXPECT_EQ(inputs.outputPins().size(), 8u);
    EXPECT_EQ(wiresFrom(inputs), (std::vector<std::int64_t>{5}));

    // With no valid channel in the set, the block keeps its eight pins.
    PlanBuilder::setActivePins(inputs, {20, 30}, catalog, project);
    EXPECT_EQ(inputs.outputPins().size(), 8u);
}

TEST_F(PlanBuilderFixture, OutputChannelsWriteCountAndHiddenMaskBehindTheFirstInput) {
    // PIN_COUNT is written only past the default eight. Channel 12 alone needs count 13 and a mask
    // hiding 0 to 11, which is $0FFF; channel 3 alone hides the other seven, $00F7.
    const struct {
        std::set<int> used;
        std::optional<std::string> count;
        std::optional<std::string> hidden;
    } cases[] = {
        {{0, 2}, std::nullopt, "$00FA"},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "10", std::nullopt},
        {{3}, std::nullopt, "$00F7"},
        {{12}, "13", "$0FFF"},
        {{0, 1, 2, 3, 4, 5, 6, 7}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        const QvnModule outputs = add("8xDO");
        const XmlNodePtr first = outputs.inputPins().at(0).node;
        PlanBuilder::setActivePins(outputs, c.used, catalog, project);
        EXPECT_EQ(outputs.node->attribute("PIN_COUNT"), c.count);
        EXPECT_EQ(outputs.node->attribute("HIDDEN_PIN_MASK"), c.hidden);
        // The extra pin is the block's first input, which is not a channel and keeps its place and
        // node.
        ASSERT_EQ(outputs.inputPins().size(), c.used.size() + 1);
        EXPECT_EQ(outputs.inputPins().at(0).node, first);
        EXPECT_EQ(PlanBuilder::activePins(outputs, catalog),
                  std::vector<int>(c.used.begin(), c.used.end()));
    }
}

TEST_F(PlanBuilderFixture, OutputWiresFollowTheirChannels) {
    const QvnModule source = add("8xDI");
    const QvnModule outputs = add("8xDO", {200, 40});
    project.addConnection({source.id(), Side::output, 0}, {outputs.id(), Side::input, 0});
    // Input 0 is not a channel, so channel n sits at input n + 1: this wire and the next end at
    // channels 2 and 3. Once only 2 and 9 are in use, channel 2 moves to input 1, its wire
    // follows, and the wire to channel 3 is removed.
    project.addConnection({source.id(), Side::output, 1}, {outputs.id(), Side::input, 3});
    project.addConnection({source.id(), Side::output, 2}, {outputs.id(), Side::input, 4});
    const XmlNodePtr channel2 = outputs.inputPins().at(3).node;

    PlanBuilder::setActivePins(outputs, {2, 9}, catalog, project);
    EXPECT_EQ(outputs.inputPins().at(1).node, channel2);
    EXPECT_EQ(outputs.inputPins().at(2).node->attributes,
              (std::vector<XmlAttribute>{{"VALUE", "0"}}));
    EXPECT_EQ(wiresInto(outputs), (std::vector<std::int64_t>{0, 1}));
}

} // namespace
} // namespace tarvik
