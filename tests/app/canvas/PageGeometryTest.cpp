/*
 * Fixes the numbers of the page layout: block sizes, pin positions, wire paths, page bounds and
 * what a point hits. The tests build a small project, let the geometry lay out a single block or a
 * whole page, and query the returned layout. Except in the last test, text is measured with a
 * fixed width per character, so the expected values can be worked out by hand. After a change to
 * the project the layout has to be computed again.
 */
#include "canvas/PageGeometry.h"

#include "CanvasTestSupport.h"

#include <gtest/gtest.h>

#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cstddef>

namespace tarvik::test {
namespace {

const QString page = QStringLiteral("List 1");

// The project is a local and gone on return, so tests may only read what the layout itself keeps.
BlockLayout layoutOf(const TestBlock& block) {
    QvnProject project = emptyProject();
    const XmlNodePtr node = addBlock(project, block);
    return testGeometry().block(QvnModule{node}, "", project);
}

// The side widths are the strips for pin labels and are part of the frame: left strip + content +
// right strip gives the width, 20 + 25 + 20 = 65 in the first case. A side without pins still
// takes 4. The height of an ordinary block is 28 + 14 per pin row + 1, with at least two rows: 28
// + 4 x 14 + 1 = 85, or 57 without pins.
struct SizeCase {
    const char* name;
    TestBlock block;
    QSizeF size;
    qreal leftWidth;
    qreal rightWidth;
};

// Fake widths: medium 6, semibold 7, small and digits 5 per character. "T:0" is 15 wide, so
// an ordinary block's content is at least 25.
TEST(PageGeometryTest, BlockSizes) {
    // An LCD's content is 7.2 per column + 16, so 20 columns give 160. Its pin rows are its text
    // rows + 2, but at least 4. "+50" is read as 50 and clamped to 40 columns, while "2.5" is no
    // whole number and falls back to the default. A Value block of style 2 is 10 per bit + 4 high:
    // 164 for 16 bits, and 84 without a count, as for 8 bits.
    const SizeCase cases[] = {
        // 4 left rows; labels "I0" are 12 wide, + 8; 25 + 20 + 20.
        {"3 inputs, 1 parameter, 2 outputs",
         {.inputs = pins("I", 3), .params = pins("P", 1), .outputs = pins("Q", 2)},
         {65, 85},
         20,
         20},
        {"no pins, no definition: 2 rows, title ?", {.guid = "{UNKNOWN}"}, {33, 57}, 4, 4},
        {"outputs only: left width 4", {.outputs = pins("Out", 3)}, {25 + 4 + 32, 71}, 4, 32},
        {"the name is wider than the content",
         {.attributes = {{"NAME", "Dlouhe jmeno bloku"}}},
         {18 * 5 + 12, 57},
         4,
         4},
        {"thread and order widen the content",
         {.attributes = {{"THREAD_ID", "12345"}, {"ORDER", "7"}}},
         {35 + 10 + 8, 57},
         4,
         4},
        {"LcdConfig 20 x 2: 160 content, 4 rows",
         {.guid = lcdGuid, .params = {{"Cols", "I", "20"}, {"Rows", "I", "2"}}},
         {160 + 32 + 4, 85},
         32,
         4},
        {"LcdConfig Rows 0 counts as 1: still 4 rows",
         {.guid = lcdGuid, .params = {{"Cols", "I", "8"}, {"Rows", "I", "0"}}},
         {8 * 7.2 + 16 + 36, 85},
         32,
         4},
        {"LcdConfig 4 rows: 6 pin rows",
         {.guid = lcdGuid, .params = {{"Rows", "I", "4"}}},
         {16 * 7.2 + 16 + 36, 113},
         32,
         4},
        {"LcdConfig unreadable and oversized values: defaults, clamped",
         {.guid = lcdGuid, .params = {{"Cols", "I", "+50"}, {"Rows", "I", "2.5"}}},
         {40 * 7.2 + 16 + 36, 85},
         32,
         4},
        // The titles are 7 per character wide, + 12.
        {"Segment: its title is wider than 46 + 8", {.guid = segmentGuid}, {61, 57}, 4, 4},
        {"TM1637", {.guid = tm1637Guid}, {84, 71}, 4, 4},
        {"OledConfig", {.guid = oledGuid}, {148, 127}, 4, 4},
        {"MicrobitMatrix: 4 rows", {.guid = matrixGuid}, {110, 85}, 4, 4},
        {"Value without style or font size",
         {.guid = valueGuid, .inputs = pins("In", 1)},
         {80, 28},
         26,
         4},
        {"Value style 1",
         {.guid = valueGuid, .attributes = {{"STYLE", "1"}, {"WIDTH", "120"}}},
         {120, 28},
         4,
         4},
        {"Value style 2 with 16 bits",
         {.guid = valueGuid, .attributes = {{"STYLE", "2"}, {"BIT_COUNT", "16"}}},
         {80, 164},
         4,
         4},
        {"Value style 2 without a bit count",
         {.guid = valueGuid, .attributes = {{"STYLE", "2"}}},
         {80, 84},
         4,
         4},
        {"Value font size 20",
         {.guid = valueGuid, .attributes = {{"FONT_SIZE", "20"}}},
         {80, 38},
         4,
         4},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const BlockLayout layout = layoutOf(c.block);
        EXPECT_DOUBLE_EQ(layout.frame.width(), c.size.width());
        EXPECT_DOUBLE_EQ(layout.frame.height(), c.size.height());
        EXPECT_DOUBLE_EQ(layout.leftWidth, c.leftWidth);
        EXPECT_DOUBLE_EQ(layout.rightWidth, c.rightWidth);
    }
}

TEST(PageGeometryTest, IntParameterReadsWholeDecimalsOnly) {
    // The label A occurs twice and its second value must be ignored. The other three lookups fall
    // back to the passed 5 for different reasons: B has trailing text and is not cut down to 12, C
    // has a pin without a value, and D has no pin.
    const BlockLayout layout = layoutOf(
        {.params = {
             {"A", "I", "-12"}, {"B", "I", "12x"}, {"C", "I", std::nullopt}, {"A", "I", "99"}}});
    EXPECT_EQ(layout.intParameter("A", 5), -12); // the first pin of that label
    EXPECT_EQ(layout.intParameter("B", 5), 5);
    EXPECT_EQ(layout.intParameter("C", 5), 5);
    EXPECT_EQ(layout.intParameter("D", 5), 5);
}

TEST(PageGeometryTest, PinPositions) {
    const BlockLayout gate = layoutOf({.x = 100,
                                       .y = 40,
                                       .inputs = pins("I", 2),
                                       .params = pins("P", 2),
                                       .outputs = pins("Q", 2)});
    // A pin sits in the middle of its 14 high row below the 28 high header: 40 + 28 + 14 + 7 = 89
    // for the second row. Parameters go on below the inputs on the same side, so with two inputs
    // the first parameter is in the third row, at 103.
    EXPECT_EQ(gate.inputPoint(1), QPointF(100, 40 + 28 + 14 + 7));
    EXPECT_EQ(gate.paramPoint(0), QPointF(100, 40 + 28 + 28 + 7));
    EXPECT_EQ(gate.outputPoint(1), QPointF(gate.frame.right(), 89));

    const BlockLayout display = layoutOf({.guid = valueGuid,
                                          .x = 10,
                                          .y = 20,
                                          .inputs = pins("In", 2),
                                          .attributes = {{"STYLE", "2"}}});
    EXPECT_TRUE(display.isDisplay);
    // A display has no pin rows. Its inputs share one point at half the height, 20 + 42 = 62, so
    // wires to different inputs end at the same place.
    EXPECT_EQ(display.inputPoint(0), QPointF(10, 20 + 84 / 2.0));
    EXPECT_EQ(display.inputPoint(1), display.inputPoint(0));
}

// Two blocks wired output 1 -> input 0 and output 0 -> parameter 0 of a block with 2 inputs.
class PageWiresTest : public ::testing::Test {
protected:
    // Adds only the blocks; each test adds the wires it needs. Block 3 has the same position as
    // block 2 but is on another page, so it would show up in hits and wires if the page were
    // ignored. The inputs of block 2 are boolean, which tells their type from that of the outputs.
    void SetUp() override {
        addBlock(project, {.id = 1, .x = 100, .y = 40, .outputs = pins("Q", 2)});
        addBlock(project, {.id = 2,
                           .x = 300,
                           .y = 100,
                           .inputs = pins("I", 2, "B"),
                           .params = pins("P", 1),
                           .outputs = pins("Q", 1)});
        addBlock(project, {.id = 3, .x = 300, .y = 100, .inputs = pins("I", 1), .page = "List 2"});
    }

    // Lays the page out anew on each call, so what a test added before the call is included.
    PageLayout layout() { return testGeometry().page(project, page); }

    QvnProject project = emptyProject();
};

TEST_F(PageWiresTest, LaysOutWiresBetweenPinsOfThePage) {
    // The parameter wire is added first on purpose, to show that the layout does not follow the
    // order of insertion.
    addWire(
        project, true,
        {{"IN_MODULE_ID", "2"}, {"IN_PIN_ID", "0"}, {"OUT_MODULE_ID", "1"}, {"OUT_PIN_ID", "0"}});
    addWire(
        project, false,
        {{"IN_MODULE_ID", "2"}, {"IN_PIN_ID", "1"}, {"OUT_MODULE_ID", "1"}, {"OUT_PIN_ID", "1"}});
    // The local variable hides the method of the same name, hence this->.
    const PageLayout layout = this->layout();
    ASSERT_EQ(layout.wires.size(), 2u);
    // Input wires come first, whatever the document order of the sections.
    const WireLayout& input = layout.wires[0];
    EXPECT_FALSE(input.isParam);
    EXPECT_EQ(input.path.front(), QPointF(layout.blocks.at(1).frame.right(), 89));
    EXPECT_EQ(input.path.back(), QPointF(300, 100 + 28 + 14 + 7));
    // A wire without stored bends gets two of its own between its ends, which makes four points.
    EXPECT_EQ(input.path.size(), 4u);
    const WireLayout& param = layout.wires[1];
    EXPECT_TRUE(param.isParam);
    EXPECT_EQ(param.path.back(), QPointF(300, 100 + 28 + 28 + 7));
    // The keys are pairs of block id and pin index, kept apart for inputs and parameters because
    // both count from 0: {2, 1} is the second input, {2, 0} the first parameter.
    EXPECT_EQ(layout.connectedInputs, (std::set<PageLayout::PinKey>{{2, 1}}));
    EXPECT_EQ(layout.connectedParams, (std::set<PageLayout::PinKey>{{2, 0}}));
}

TEST_F(PageWiresTest, LeavesOutWiresWhoseEndsAreMissing) {
    // One end is broken in each entry: output -1, output 2 of a block with outputs 0 and 1, input
    // 2 of two, input -1, a target on another page, and a source that does not exist. A missing
    // OUT_PIN_ID counts as 0 and is valid, so in the last three only the named fault can drop the
    // wire.
    const std::vector<std::vector<XmlAttribute>> broken = {
        {{"IN_MODULE_ID", "2"}, {"IN_PIN_ID", "0"}, {"OUT_MODULE_ID", "1"}, {"OUT_PIN_ID", "-1"}},
        {{"IN_MODULE_ID", "2"}, {"IN_PIN_ID", "0"}, {"OUT_MODULE_ID", "1"}, {"OUT_PIN_ID", "2"}},
        {{"IN_MODULE_ID", "2"}, {"IN_PIN_ID", "2"}, {"OUT_MODULE_ID", "1"}, {"OUT_PIN_ID", "0"}},
        {{"IN_MODULE_ID", "2"}, {"IN_PIN_ID", "-1"}, {"OUT_MODULE_ID", "1"}},
        {{"IN_MODULE_ID", "3"}, {"IN_PIN_ID", "0"}, {"OUT_MODULE_ID", "1"}},
        {{"IN_MODULE_ID", "2"}, {"IN_PIN_ID", "0"}, {"OUT_MODULE_ID", "9"}},
    };
    for (const auto& attributes : broken) {
        addWire(project, false, attributes);
    }
    // Block 2 has one parameter only.
    addWire(project, true, {{"IN_MODULE_ID", "2"}, {"IN_PIN_ID", "1"}, {"OUT_MODULE_ID", "1"}});
    const PageLayout layout = this->layout();
    EXPECT_TRUE(layout.wires.empty());
    // The intact end of a dropped wire must not be marked as connected either.
    EXPECT_TRUE(layout.connectedInputs.empty());
    EXPECT_TRUE(layout.connectedParams.empty());
}

TEST_F(PageWiresTest, MissingWireAttributesCountAsZero) {
    addWire(project, false, {{"IN_MODULE_ID", "2"}, {"OUT_MODULE_ID", "1"}});
    const PageLayout layout = this->layout();
    ASSERT_EQ(layout.wires.size(), 1u);
    // Without OUT_PIN_ID the wire starts at output 0, at 40 + 28 + 7 = 75. Its type is integer
    // although the input it leads to is boolean, so the type does not come from the target pin.
    EXPECT_EQ(layout.wires[0].path.front().y(), 40 + 28 + 7);
    EXPECT_EQ(layout.wires[0].type, PinDataType::integer);
    EXPECT_EQ(layout.connectedInputs, (std::set<PageLayout::PinKey>{{2, 0}}));
}

TEST_F(PageWiresTest, StoredBendsAreOffsetsFromTheStart) {
    const XmlNodePtr wire = addWire(
        project, false, {{"IN_MODULE_ID", "2"}, {"IN_PIN_ID", "0"}, {"OUT_MODULE_ID", "1"}});
    // Both offsets count from the wire's start at y = 75, not from each other: (21, 50) gives y =
    // 125. The input lies at 100 + 28 + 7 = 135, so a corner is added at the last bend's x to let
    // the wire arrive horizontally.
    QvnConnection{wire}.setPoints({{21, 0}, {21, 50}});
    const PageLayout layout = this->layout();
    ASSERT_EQ(layout.wires.size(), 1u);
    const qreal startX = layout.blocks.at(1).frame.right();
    const std::vector<QPointF> expected = {
        {startX, 75}, {startX + 21, 75}, {startX + 21, 125}, {startX + 21, 135}, {300, 135}};
    EXPECT_EQ(layout.wires[0].path, expected);
}

TEST_F(PageWiresTest, HiddenWireIsStraightAndNeverHit) {
    addWire(
        project, false,
        {{"IN_MODULE_ID", "2"}, {"IN_PIN_ID", "0"}, {"OUT_MODULE_ID", "1"}, {"HIDDEN", "True"}});
    const PageLayout layout = this->layout();
    ASSERT_EQ(layout.wires.size(), 1u);
    const WireLayout& wire = layout.wires[0];
    // The later lines index both points, so the test must stop here if the path is shorter.
    ASSERT_EQ(wire.path.size(), 2u);
    const QPointF middle = (wire.path[0] + wire.path[1]) / 2;
    EXPECT_EQ(layout.wire(middle, 7), nullptr);
    // Even right on its end and with a reach of 100 a hidden wire offers no vertex, so it can be
    // neither picked nor bent.
    EXPECT_FALSE(wire.vertexIndex(wire.path[0], 100));
    EXPECT_FALSE(wire.insertingVertex(middle, 7));
}

TEST_F(PageWiresTest, BoundsUniteBlocksWiresAndGraphicsOfThePage) {
    QvnProject empty = emptyProject();
    // A page without content gets this default size. It is no minimum: the filled page below
    // starts at x = 40 and ends at x = 1150, inside the default's width.
    EXPECT_EQ(testGeometry().page(empty, page).bounds, QRectF(0, 0, 1200, 800));

    project.newGraphic(GraphicKind::line, "List 1", {{900, 700}, {950, 1000}});
    project.newGraphic(GraphicKind::line, "List 2", {{-500, -500}});
    const PageLayout layout = this->layout();
    const QRectF first = layout.blocks.at(1).frame;
    // The margins are 60 left, 20 above, 200 right and 60 below. Block 1 sets the left and top,
    // 100 - 60 and 40 - 20, and the line object sets the right and bottom. The object at -500 is
    // on another page and must not count.
    EXPECT_EQ(layout.bounds,
              QRectF(QPointF(first.left() - 60, first.top() - 20), QPointF(950 + 200, 1000 + 60)));
}

TEST_F(PageWiresTest, WirePointsWidenTheBoundsAlthoughTheyHaveNoSize) {
    QvnProject wide = emptyProject();
    addBlock(wide, {.id = 1, .outputs = pins("Q", 1)});
    addBlock(wide, {.id = 2, .x = 0, .y = 0, .inputs = pins("I", 1)});
    const XmlNodePtr wire = addWire(wide, false, {{"IN_MODULE_ID", "2"}, {"OUT_MODULE_ID", "1"}});
    // The bend lies at 28 + 7 + 500 = 535, far below both blocks. QRectF::united ignores a
    // rectangle without width and height, so a point cannot be added that way. The bottom is the
    // bend itself, without the margin of 60 that a graphic object gets.
    QvnConnection{wire}.setPoints({{0, 500}});
    const PageLayout layout = testGeometry().page(wide, page);
    EXPECT_EQ(layout.bounds.bottom(), 28 + 7 + 500);
}

TEST_F(PageWiresTest, RepeatedIdReplacesTheLayoutAndIsListedTwice) {
    addBlock(project, {.id = 1, .x = 700, .y = 700, .outputs = pins("Q", 1)});
    const PageLayout layout = this->layout();
    // The layouts are stored by id, so the later block takes the place of the earlier one. The
    // order still has an entry for each block, and looking up either entry for id 1 gives the
    // layout at (700, 700).
    EXPECT_EQ(layout.order, (std::vector<std::int64_t>{1, 2, 1}));
    EXPECT_EQ(layout.blocks.at(1).frame.topLeft(), QPointF(700, 700));
}

TEST_F(PageWiresTest, BlockHitIncludesLeftAndTopEdgesOnly) {
    const PageLayout layout = this->layout();
    const QRectF frame = layout.blocks.at(2).frame;
    ASSERT_NE(layout.block(frame.topLeft()), nullptr);
    EXPECT_EQ(layout.block(frame.topLeft())->module.id(), 2);
    // With the right and bottom edges left out, two blocks that touch do not both claim the points
    // of their common edge.
    EXPECT_EQ(layout.block(QPointF(frame.right(), frame.top() + 1)), nullptr);
    EXPECT_EQ(layout.block(QPointF(frame.left() + 1, frame.bottom())), nullptr);
    EXPECT_NE(layout.block(QPointF(frame.right() - 0.01, frame.bottom() - 0.01)), nullptr);
}

TEST_F(PageWiresTest, PinHitReachAndOrder) {
    const PageLayout layout = this->layout();
    const BlockLayout& source = layout.blocks.at(1);
    const qreal outputY = source.outputPoint(0).y();

    // The block test (frame grown by 2 + 6, right edge excluded) comes before the pin reach.
    EXPECT_FALSE(layout.pin(QPointF(source.frame.right() + 8, outputY), 6));
    // The pin may be farther away than the given 6: 7.9 to the side and 7 down still hits, 7.1 up
    // misses. As rows are 14 apart, 7 down is equally near to both outputs, and the earlier one
    // wins.
    const auto hit = layout.pin(QPointF(source.frame.right() + 7.9, outputY + 7), 6);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->pin, (PinRef{1, PinRef::Side::output, 0}));
    // The hit gives the pin's own position, not the point asked for, so a wire can start exactly
    // at the pin.
    EXPECT_EQ(hit->point, source.outputPoint(0));
    EXPECT_FALSE(layout.pin(QPointF(source.frame.right() + 7.9, outputY - 7.1), 6));

    const BlockLayout& target = layout.blocks.at(2);
    // This point lies 3 to the left of the frame and is found because the block test uses the
    // grown frame.
    const auto param = layout.pin(target.paramPoint(0) + QPointF(-3, 2), 6);
    ASSERT_TRUE(param);
    EXPECT_EQ(param->pin, (PinRef{2, PinRef::Side::parameter, 0}));
    const auto input = layout.pin(target.inputPoint(0), 6);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->pin, (PinRef{2, PinRef::Side::input, 0}));
    EXPECT_EQ(input->type, PinDataType::boolean);
}

TEST(PageGeometryTest, PinSearchGoesOnBelowABlockWithoutAPinThere) {
    QvnProject project = emptyProject();
    addBlock(project, {.id = 1, .x = 0, .y = 0, .inputs = pins("I", 1)});
    // A wide block on top covers the first block's input but has no pin near it.
    addBlock(project, {.id = 2,
                       .x = -50,
                       .y = 0,
                       .outputs = pins("Q", 1),
                       .attributes = {{"NAME", std::string(40, 'x')}}});
    const PageLayout layout = testGeometry().page(project, page);
    // The point is exactly on the first block's input, at y = 28 + 7. The pin search passes the
    // upper block and goes on to the one below, while the block test stops at the upper one, so
    // the two can name different blocks for one point.
    const auto hit = layout.pin(QPointF(0, 35), 6);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->pin, (PinRef{1, PinRef::Side::input, 0}));
    EXPECT_EQ(layout.block(QPointF(0, 35))->module.id(), 2);
}

TEST(PageGeometryTest, ShippedLcdBlockIsSizedByItsColumns) {
    const BlockCatalog& catalog = BlockCatalog::shared();
    const BlockDef* def = catalog.blockOfType("LcdConfig");
    ASSERT_NE(def, nullptr);
    QvnProject project = emptyProject();
    const QvnModule module = project.addModule(*def, "List 1", {0, 0});
    const PageGeometry geometry(catalog, fakeTextWidth);
    const BlockLayout before = geometry.block(module, "", project);
    const auto cols = std::find_if(before.params.begin(), before.params.end(),
                                   [](const ResolvedPin& pin) { return pin.label == "Cols"; });
    // Without a match the iterator is the end, and the index computed from it below would be out
    // of range.
    ASSERT_NE(cols, before.params.end());
    // The position in the resolved parameters is used as the index into the module's own pins,
    // which works only while both lists have the same order.
    module.paramPins()[static_cast<std::size_t>(cols - before.params.begin())].node->setAttribute(
        "30", "VALUE");
    const BlockLayout after = geometry.block(module, "", project);
    EXPECT_DOUBLE_EQ(after.frame.width(), 30 * 7.2 + 16 + after.leftWidth + after.rightWidth);
}

TEST(PageGeometryTest, EditorGeometryMeasuresWithTheBlockFonts) {
    QvnProject project = emptyProject();
    const XmlNodePtr node = addBlock(project, {.inputs = pins("Input", 1)});
    const BlockLayout layout =
        PageGeometry(canvasCatalog(), measuredTextWidth).block(QvnModule{node}, "", project);
    // Real font widths differ between systems, so only a lower bound is checked: the label must
    // take more than 10 besides its 8 of padding. The right side has no pins and stays at 4 with
    // any font.
    EXPECT_GT(layout.leftWidth, 8 + 10);
    EXPECT_EQ(layout.rightWidth, 4);
}

} // namespace
} // namespace tarvik::test
