/*
 * Checks the small value types the canvas uses to name things: wire ids as hash keys and as
 * lookups into a laid out page, pin requests, and the variants of a target. The layout lookups run
 * on a project built in memory, so they cover the path from CONNECTION elements to wires.
 */
#include "canvas/CanvasRecords.h"

#include "canvas/PageGeometry.h"

#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace tarvik::test {
namespace {

TEST(CanvasRecordsTest, WireIdsCompareAndHashByTheirPin) {
    const WireID a{3, PinRef::Side::parameter, 1};
    const WireID b{3, PinRef::Side::parameter, 1};
    EXPECT_EQ(a, b);
    EXPECT_EQ(WireIDHash()(a), WireIDHash()(b));
    // The three entries differ from each other only in side or pin index, so all are kept. b was
    // never inserted and is found by its value.
    const std::unordered_set<WireID, WireIDHash> set{
        a, {3, PinRef::Side::input, 1}, {3, PinRef::Side::parameter, 0}};
    EXPECT_EQ(set.size(), 3u);
    EXPECT_TRUE(set.contains(b));
}

TEST(CanvasRecordsTest, AWireIdNamesTheWireAtItsInputEnd) {
    QvnProject project = emptyProject();
    addBlock(project, {.id = 1, .outputs = pins("Q", 1)});
    addBlock(project, {.id = 2, .x = 200, .inputs = pins("I", 2), .params = pins("P", 2)});
    // The first two wires join the same blocks and pin numbers, and only the parameter flag tells
    // them apart.
    addWire(project, false, {{"IN_MODULE_ID", "2"}, {"IN_PIN_ID", "1"}, {"OUT_MODULE_ID", "1"}});
    addWire(project, true, {{"IN_MODULE_ID", "2"}, {"IN_PIN_ID", "1"}, {"OUT_MODULE_ID", "1"}});
    addWire(project, true, {{"IN_MODULE_ID", "2"}, {"OUT_MODULE_ID", "1"}});
    const PageLayout layout = testGeometry().page(project, QStringLiteral("List 1"));

    const WireLayout* input = layout.wire(WireID{2, PinRef::Side::input, 1});
    ASSERT_NE(input, nullptr);
    EXPECT_FALSE(input->isParam);
    const WireLayout* param = layout.wire(WireID{2, PinRef::Side::parameter, 1});
    ASSERT_NE(param, nullptr);
    EXPECT_TRUE(param->isParam);
    // A missing IN_PIN_ID counts as 0.
    EXPECT_NE(layout.wire(WireID{2, PinRef::Side::parameter, 0}), nullptr);
    EXPECT_EQ(layout.wire(WireID{2, PinRef::Side::input, 0}), nullptr);
    // Output 0 of block 1 feeds these wires, but a source end is no key for them.
    EXPECT_EQ(layout.wire(WireID{1, PinRef::Side::output, 0}), nullptr);
}

TEST(CanvasRecordsTest, RequestsForTheSamePinAreDifferent) {
    const PinTarget first{.pin = {1, PinRef::Side::output, 0}};
    const PinTarget second{.pin = {1, PinRef::Side::output, 0}};
    // Both requests hold equal pins, so the id alone tells a repeated request from the first.
    EXPECT_NE(first.id, second.id);
}

TEST(CanvasRecordsTest, TargetsTellTheirCase) {
    const CanvasTarget sheet{CanvasTarget::Sheet{}};
    EXPECT_TRUE(sheet.isSheet());
    EXPECT_EQ(sheet.pin(), nullptr);
    const CanvasTarget block{CanvasTarget::Block{4}};
    ASSERT_NE(block.block(), nullptr);
    EXPECT_EQ(block.block()->id, 4);
    const CanvasTarget graphic{CanvasTarget::Graphic{2}};
    EXPECT_EQ(graphic.graphic()->index, 2);
    EXPECT_EQ(graphic.wire(), nullptr);
}

} // namespace
} // namespace tarvik::test
