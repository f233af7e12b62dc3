/*
 * Checks what happens to a block's pins and wires when its number of pins changes: variable
 * inputs, optional pins, calibration points and matrix size, plus the wire remapping on its own.
 * Wires refer to pins by position, so inserting or removing a pin in the middle must renumber the
 * wires behind it and drop those whose pin is gone. Small builder functions produce project XML
 * with tagged pins, a test applies one change, and the pin tags, wire texts and count attribute
 * are then compared together.
 */
#include "project/QvnProject.h"

#include "PinTestSupport.h"
#include "ProjectFixture.h"
#include "TestCatalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using testing::pinTags;
using testing::projectFromXml;
using testing::wireTexts;
using Texts = std::vector<std::string>;

// Begins with a space so that it can directly follow another attribute.
std::string guidAttribute(const char* guid) {
    return std::string(" GUID=\"") + guid + "\"";
}

// The receiving end comes first, as in the texts the tests compare: wire(2, 1, 9, 1) is reported
// as "2.1<-9.1".
std::string wire(int inModule, int inPin, int outModule, int outPin) {
    return "<CONNECTION IN_MODULE_ID=\"" + std::to_string(inModule) + "\" IN_PIN_ID=\"" +
           std::to_string(inPin) + "\" OUT_MODULE_ID=\"" + std::to_string(outModule) +
           "\" OUT_PIN_ID=\"" + std::to_string(outPin) + "\"/>";
}

// Blocks with variable input groups (1 And: En + group, 2 Select: group + Sel), one without
// (3 Div); every input pin is wired from block 9.
std::string variableInputsProject() {
    // The tags tell original pins from added ones once the list has been rearranged. Each wire
    // leaves block 9 from the output with the same number as the input it enters, so a moved wire
    // still shows where it began: "2.3<-9.2" used to enter input 2. Block 9 is not among the
    // modules; only wires name it.
    return "<QVN_PROJ><PAGES><PAGE CAPTION=\"List 1\"/></PAGES><MODULES>"
           "<MODULE ID=\"1\"" +
           guidAttribute(TestCatalog::andGuid) +
           "><IN_PINS><IN_PIN TAG=\"en\"/><IN_PIN TAG=\"i1\"/><IN_PIN TAG=\"i2\"/></IN_PINS>"
           "<OUT_PINS><OUT_PIN/></OUT_PINS></MODULE>"
           "<MODULE ID=\"2\"" +
           guidAttribute(TestCatalog::selectGuid) +
           "><IN_PINS><IN_PIN TAG=\"i1\"/><IN_PIN TAG=\"i2\"/><IN_PIN TAG=\"sel\"/></IN_PINS>"
           "</MODULE>"
           "<MODULE ID=\"3\"" +
           guidAttribute(TestCatalog::divGuid) +
           "><IN_PINS><IN_PIN TAG=\"a\"/><IN_PIN TAG=\"b\"/></IN_PINS></MODULE>"
           "</MODULES><CONNECTIONS><IN_CONNECTIONS>" +
           wire(1, 0, 9, 0) + wire(1, 1, 9, 1) + wire(1, 2, 9, 2) + wire(2, 0, 9, 0) +
           wire(2, 1, 9, 1) + wire(2, 2, 9, 2) + wire(3, 0, 9, 0) + wire(3, 1, 9, 1) +
           "</IN_CONNECTIONS><PARAM_CONNECTIONS/></CONNECTIONS></QVN_PROJ>";
}

Texts wiresInto(QvnProject& project, std::int64_t id) {
    Texts found;
    for (const auto& text : wireTexts(project.inputConnections())) {
        // The dot ends the number, so a search for block 1 would not also match block 10.
        if (text.starts_with(std::to_string(id) + ".")) {
            found.push_back(text);
        }
    }
    return found;
}

// The count covers the variable group only. Block 1 set to 4 ends with five inputs, because En
// stands before the group. Shrinking removes pins from the end of the group together with their
// wires, and a negative count is treated as 0.
TEST(QvnPinCountsTest, InputCountGrowsAndShrinksTheVariableGroup) {
    TestCatalog catalog;
    struct Case {
        std::int64_t id;
        int count;
        Texts pins;
        Texts wires;
        // No value means that the attribute must be absent, which is what a block without a
        // variable group shows.
        std::optional<std::string> inputCount;
    };
    const Case cases[] = {
        {1, 4, {"en", "i1", "i2", "new:0", "new:0"}, {"1.0<-9.0", "1.1<-9.1", "1.2<-9.2"}, "4"},
        {1, 1, {"en", "i1"}, {"1.0<-9.0", "1.1<-9.1"}, "1"},
        {1, 0, {"en"}, {"1.0<-9.0"}, "0"},
        // A fixed input after the group moves with the group's end, and so does its wire.
        {2, 3, {"i1", "i2", "new:0", "sel"}, {"2.0<-9.0", "2.1<-9.1", "2.3<-9.2"}, "3"},
        {2, 1, {"i1", "sel"}, {"2.0<-9.0", "2.1<-9.2"}, "1"},
        {2, -2, {"sel"}, {"2.0<-9.2"}, "0"},
        // No variable group: nothing changes.
        {3, 5, {"a", "b"}, {"3.0<-9.0", "3.1<-9.1"}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Each case parses a fresh project, so the counts always start from two variable inputs.
        auto project = projectFromXml(variableInputsProject());
        auto block = *project.module(c.id);
        project.setInputCount(block, c.count, catalog);
        EXPECT_EQ(pinTags(block.inputPins()), c.pins) << c.id << " to " << c.count;
        EXPECT_EQ(wiresInto(project, c.id), c.wires) << c.id << " to " << c.count;
        EXPECT_EQ(block.node->attribute("INPUT_COUNT"), c.inputCount) << c.id;
    }
}

TEST(QvnPinCountsTest, NewVariableInputsLookLikeThoseOfANewBlock) {
    TestCatalog catalog;
    auto project = projectFromXml(variableInputsProject());
    auto block = *project.module(1);
    project.setInputCount(block, 3, catalog);
    // The block has En and two variable inputs at 0 to 2, so growing the group to 3 puts the only
    // new pin at index 3. It carries no TAG, which is why the texts above show it as "new:0", with
    // its VALUE.
    EXPECT_EQ(block.inputPins()[3].node->attributes,
              (std::vector<XmlAttribute>{{"VALUE", "0"}, {"RIGHTS", "2"}}));
}

// 3 Div without its Mod output, 4 DateTime without Offs and SOD; or (shown) both with every
// optional pin switched on. Block 7 takes the outputs, block 9 feeds the inputs.
std::string optionalPinsProject(bool shown) {
    // The two blocks spell the flag differently, "true" and "True". That lets a case prove that
    // asking for the state a block already has does not rewrite the text.
    std::string divOptions = shown ? " MODULO_VISIBLE=\"true\"" : "";
    std::string dateOptions = shown ? " INP_OFFSET=\"True\" SOD_VISIBLE=\"True\"" : "";
    std::string divOutputs =
        shown ? "<OUT_PIN TAG=\"q\"/><OUT_PIN TAG=\"mod\"/>" : "<OUT_PIN TAG=\"q\"/>";
    std::string dateInputs = shown
                                 ? "<IN_PIN TAG=\"en\"/><IN_PIN TAG=\"offs\"/><IN_PIN TAG=\"set\"/>"
                                 : "<IN_PIN TAG=\"en\"/><IN_PIN TAG=\"set\"/>";
    std::string dateOutputs =
        shown ? "<OUT_PIN TAG=\"time\"/><OUT_PIN TAG=\"sod\"/><OUT_PIN TAG=\"day\"/>"
              : "<OUT_PIN TAG=\"time\"/><OUT_PIN TAG=\"day\"/>";
    // The numbers depend on which optional pins are present. DateTime's "day" is output 2 when
    // "sod" stands before it and output 1 when it does not, and "set" moves in the same way around
    // "offs".
    std::string wires = shown ? wire(7, 0, 3, 0) + wire(7, 2, 3, 1) + wire(7, 1, 4, 2) +
                                    wire(7, 3, 4, 1) + wire(4, 2, 9, 5) + wire(4, 1, 9, 6)
                              : wire(7, 0, 3, 0) + wire(7, 1, 4, 1) + wire(4, 1, 9, 5);
    return "<QVN_PROJ><PAGES><PAGE CAPTION=\"List 1\"/></PAGES><MODULES>"
           "<MODULE ID=\"3\"" +
           guidAttribute(TestCatalog::divGuid) + divOptions +
           "><IN_PINS><IN_PIN TAG=\"a\"/><IN_PIN TAG=\"b\"/></IN_PINS><OUT_PINS>" + divOutputs +
           "</OUT_PINS></MODULE>"
           "<MODULE ID=\"4\"" +
           guidAttribute(TestCatalog::dateTimeGuid) + dateOptions + "><IN_PINS>" + dateInputs +
           "</IN_PINS><OUT_PINS>" + dateOutputs +
           "</OUT_PINS></MODULE>"
           "</MODULES><CONNECTIONS><IN_CONNECTIONS>" +
           wires + "</IN_CONNECTIONS></CONNECTIONS></QVN_PROJ>";
}

// Switching an option on inserts its pin at the fixed place for the block type and writes "True";
// switching it off removes the pin, its wires and the attribute. With SOD off, 7.3<-4.1 disappears
// and 7.1<-4.2 becomes 7.1<-4.1. The wire texts cover the whole project, so they also show that
// the other block's wires stayed put.
TEST(QvnPinCountsTest, PinOptionAddsOrRemovesThePinAndMovesWires) {
    TestCatalog catalog;
    struct Case {
        bool shown;
        std::int64_t id;
        std::string option;
        bool enabled;
        // Chooses which pin list to compare, since the option name alone does not say whether its
        // pin is an input or an output.
        bool outputs;
        Texts pins;
        Texts wires;
        std::optional<std::string> flag;
    };
    // clang-format off
    const Case cases[] = {
        // Div's remainder becomes output 1.
        {false, 3, "MODULO_VISIBLE", true, true, {"q", "new"},
         {"7.0<-3.0", "7.1<-4.1", "4.1<-9.5"}, "True"},
        {true, 3, "MODULO_VISIBLE", false, true, {"q"},
         {"7.0<-3.0", "7.1<-4.2", "7.3<-4.1", "4.2<-9.5", "4.1<-9.6"}, std::nullopt},
        // Already in that state ("true" in any case counts): nothing, the text stays.
        {true, 3, "MODULO_VISIBLE", true, true, {"q", "mod"},
         {"7.0<-3.0", "7.2<-3.1", "7.1<-4.2", "7.3<-4.1", "4.2<-9.5", "4.1<-9.6"}, "true"},
        // An optional pin in the middle pushes the later pins and their wires along.
        {false, 4, "INP_OFFSET", true, false, {"en", "new:30", "set"},
         {"7.0<-3.0", "7.1<-4.1", "4.2<-9.5"}, "True"},
        {false, 4, "SOD_VISIBLE", true, true, {"time", "new", "day"},
         {"7.0<-3.0", "7.1<-4.2", "4.1<-9.5"}, "True"},
        {true, 4, "SOD_VISIBLE", false, true, {"time", "day"},
         {"7.0<-3.0", "7.2<-3.1", "7.1<-4.1", "4.2<-9.5", "4.1<-9.6"}, std::nullopt},
        {true, 4, "INP_OFFSET", false, false, {"en", "set"},
         {"7.0<-3.0", "7.2<-3.1", "7.1<-4.2", "7.3<-4.1", "4.1<-9.5"}, std::nullopt},
        // An option the block's type does not have.
        {false, 3, "SOD_VISIBLE", true, true, {"q"},
         {"7.0<-3.0", "7.1<-4.1", "4.1<-9.5"}, std::nullopt},
    };
    // clang-format on
    for (const auto& c : cases) {
        auto project = projectFromXml(optionalPinsProject(c.shown));
        auto block = *project.module(c.id);
        project.setPinOption(block, c.option, c.enabled, catalog);
        EXPECT_EQ(pinTags(c.outputs ? block.outputPins() : block.inputPins()), c.pins)
            << c.id << " " << c.option << " " << c.enabled;
        EXPECT_EQ(wireTexts(project.inputConnections()), c.wires) << c.id << " " << c.option;
        EXPECT_EQ(block.node->attribute(c.option), c.flag) << c.id << " " << c.option;
    }
}

// The order is pinned because the checks below, and any other use by index, depend on it.
TEST(QvnPinCountsTest, OptionalPinTableIsInItsOrder) {
    Texts names;
    for (const auto& entry : QvnProject::optionalPins()) {
        names.push_back(std::string(entry.blockType) + "." + std::string(entry.pinName) + "." +
                        std::string(entry.attribute));
    }
    EXPECT_EQ(names, (Texts{"Div.Mod.MODULO_VISIBLE", "Mean.Cnt.PINS_VISIBLE",
                            "DateTime.Offs.INP_OFFSET", "DateTime.SOD.SOD_VISIBLE"}));
    // The kind tells which of a block's pin lists the optional pin belongs to.
    EXPECT_EQ(QvnProject::optionalPins()[0].kind, PinKind::output);
    EXPECT_EQ(QvnProject::optionalPins()[1].kind, PinKind::parameter);
    EXPECT_EQ(QvnProject::optionalPins()[2].kind, PinKind::input);
}

// Block 5 with three calibration points (rows a and b); wires into a0, a2, b1, b2 and into its
// input 0, which the re-layout must leave alone.
std::string calibrationProject() {
    // Parameters are stored row after row, so with n points column c of row b sits at n + c. With
    // three points b1 is 3 + 1 = 4 and b2 is 5, which are the numbers used in the wires below.
    return "<QVN_PROJ><MODULES><MODULE ID=\"5\"><IN_PINS><IN_PIN/></IN_PINS><PARAM_PINS>"
           "<PARAM_PIN TAG=\"a0\"/><PARAM_PIN TAG=\"a1\"/><PARAM_PIN TAG=\"a2\"/>"
           "<PARAM_PIN TAG=\"b0\"/><PARAM_PIN TAG=\"b1\"/><PARAM_PIN TAG=\"b2\"/>"
           "</PARAM_PINS></MODULE><MODULE ID=\"6\"/></MODULES>"
           "<CONNECTIONS><IN_CONNECTIONS>" +
           wire(5, 0, 9, 7) + "</IN_CONNECTIONS><PARAM_CONNECTIONS>" + wire(5, 0, 9, 0) +
           wire(5, 2, 9, 2) + wire(5, 4, 9, 4) + wire(5, 5, 9, 5) +
           "</PARAM_CONNECTIONS></CONNECTIONS></QVN_PROJ>";
}

// When the count changes, the last column stays last: new columns go in just before it, and
// surplus ones are taken from there. From 3 to 5 points, a2 moves from 2 to 4, b1 from 4 to 6 and
// b2 from 5 to 9, each with its wire.
TEST(QvnPinCountsTest, CalibrationPointsKeepFirstAndLastColumnsWithTheirWires) {
    auto project = projectFromXml(calibrationProject());
    auto block = *project.module(5);
    struct Step {
        int count;
        Texts pins;
        Texts wires;
        std::optional<std::string> pointCount;
    };
    // The steps run on one project, each starting from the result of the step before. Going down
    // to 2 drops a1 and b1 for good, wires included, so the later growth to 3 gives untagged pins
    // in the middle. At 3 points the attribute is absent instead of holding "3".
    const Step steps[] = {
        {5,
         {"a0", "a1", "new", "new", "a2", "b0", "b1", "new", "new", "b2"},
         {"5.0<-9.0", "5.4<-9.2", "5.6<-9.4", "5.9<-9.5"},
         "5"},
        {2, {"a0", "a2", "b0", "b2"}, {"5.0<-9.0", "5.1<-9.2", "5.3<-9.5"}, "2"},
        {3,
         {"a0", "new", "a2", "b0", "new", "b2"},
         {"5.0<-9.0", "5.2<-9.2", "5.5<-9.5"},
         std::nullopt},
        // Clamped to 2, and 2 points from 3.
        {-4, {"a0", "a2", "b0", "b2"}, {"5.0<-9.0", "5.1<-9.2", "5.3<-9.5"}, "2"},
        // The same count again changes nothing.
        {2, {"a0", "a2", "b0", "b2"}, {"5.0<-9.0", "5.1<-9.2", "5.3<-9.5"}, "2"},
    };
    for (const auto& step : steps) {
        project.setCalibrationPoints(block, step.count);
        EXPECT_EQ(pinTags(block.paramPins()), step.pins) << step.count;
        EXPECT_EQ(wireTexts(project.paramConnections()), step.wires) << step.count;
        EXPECT_EQ(block.node->attribute("POINT_COUNT"), step.pointCount) << step.count;
        // This wire also ends at pin 0 of block 5, but in the input section, so renumbering the
        // parameters must not touch it.
        EXPECT_EQ(wireTexts(project.inputConnections()), Texts{"5.0<-9.7"}) << step.count;
    }
    project.setCalibrationPoints(block, 40);
    // The upper limit is 17 points, which makes 2 rows of 17, or 34 parameters.
    EXPECT_EQ(block.paramPins().size(), 34u);
    EXPECT_EQ(block.node->attribute("POINT_COUNT"), "17");

    // Without parameter pins there is nothing to lay out.
    auto bare = *project.module(6);
    project.setCalibrationPoints(bare, 5);
    // Only the ID is left on the block, so not even POINT_COUNT was written.
    EXPECT_TRUE(bare.node->attributes.size() == 1 && bare.node->children.empty());
}

// The total is four fixed parameters plus rows times columns: 2x3 gives 4 + 6 = 10, and 1x1 gives
// 5. Parameters past the total are cut from the end, so at 1x1 the wire into parameter 5 goes and
// the one into 1 stays. Negative sizes count as 0.
TEST(QvnPinCountsTest, MatrixSizeCutsOrExtendsTheParametersAndDropsWires) {
    struct Case {
        int params;
        int rows;
        int cols;
        Texts pins;
        // Both attributes are removed only for 1x1. In a 1x2 matrix the row count is still written
        // as "1".
        std::optional<std::string> rowCount;
        std::optional<std::string> colCount;
        Texts wires;
    };
    // clang-format off
    const Case cases[] = {
        {6, 2, 3, {"p0", "p1", "p2", "p3", "p4", "p5", "new", "new", "new", "new"}, "2", "3",
         {"5.1<-9.1", "5.5<-9.5"}},
        {6, 1, 1, {"p0", "p1", "p2", "p3", "p4"}, std::nullopt, std::nullopt, {"5.1<-9.1"}},
        {6, 0, 5, {"p0", "p1", "p2", "p3"}, "0", "5", {"5.1<-9.1"}},
        {6, -3, 2, {"p0", "p1", "p2", "p3"}, "0", "2", {"5.1<-9.1"}},
        {6, 1, 2, {"p0", "p1", "p2", "p3", "p4", "p5"}, "1", "2", {"5.1<-9.1", "5.5<-9.5"}},
        // Fewer than the four fixed parameters: padded first.
        {2, 1, 1, {"p0", "p1", "new", "new", "new"}, std::nullopt, std::nullopt, {"5.1<-9.1"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        std::string pins;
        for (int i = 0; i < c.params; ++i) {
            pins += "<PARAM_PIN TAG=\"p" + std::to_string(i) + "\"/>";
        }
        // The block already says 2x3 but holds at most six parameters, so the first case also
        // shows that the pins are extended even when the stored size matches the requested one.
        auto project = projectFromXml(
            "<QVN_PROJ><MODULES><MODULE ID=\"5\" ROW_COUNT=\"2\" COL_COUNT=\"3\"><PARAM_PINS>" +
            pins + "</PARAM_PINS></MODULE></MODULES><CONNECTIONS><PARAM_CONNECTIONS>" +
            wire(5, 1, 9, 1) + wire(5, 5, 9, 5) + "</PARAM_CONNECTIONS></CONNECTIONS></QVN_PROJ>");
        auto block = *project.module(5);
        project.setMatrixSize(block, c.rows, c.cols);
        EXPECT_EQ(pinTags(block.paramPins()), c.pins) << c.rows << "x" << c.cols;
        EXPECT_EQ(block.node->attribute("ROW_COUNT"), c.rowCount) << c.rows << "x" << c.cols;
        EXPECT_EQ(block.node->attribute("COL_COUNT"), c.colCount) << c.rows << "x" << c.cols;
        EXPECT_EQ(wireTexts(project.paramConnections()), c.wires) << c.rows << "x" << c.cols;
    }
}

TEST(QvnPinCountsTest, RemapWiresMovesMappedEndsAndDropsTheRest) {
    // Block 1 has wires into inputs and parameters, out of its outputs (into both sections)
    // and one from itself into itself; block 2's wires must not move.
    auto project = projectFromXml(
        "<QVN_PROJ><CONNECTIONS><IN_CONNECTIONS>" + wire(1, 0, 2, 0) + wire(1, 1, 2, 1) +
        wire(2, 0, 1, 0) + wire(2, 1, 1, 1) + wire(1, 2, 1, 0) + wire(2, 2, 2, 2) +
        "</IN_CONNECTIONS><PARAM_CONNECTIONS>" + wire(1, 0, 2, 0) + wire(2, 3, 1, 1) +
        "</PARAM_CONNECTIONS></CONNECTIONS></QVN_PROJ>");
    // The maps are for inputs, parameters and outputs, in that order. A pin missing from a given
    // map loses its wires, while an absent map leaves that side alone, so 1.0<-2.0 survives among
    // the parameters. The wire from block 1 to itself changes at both ends: 1.2<-1.0 becomes
    // 1.4<-1.1. The output map applies in both sections, which is why 2.3<-1.1 goes too.
    project.remapWires(1, QvnProject::PinMap{{0, 3}, {2, 4}}, std::nullopt,
                       QvnProject::PinMap{{0, 1}});
    EXPECT_EQ(wireTexts(project.inputConnections()),
              (Texts{"1.3<-2.0", "2.0<-1.1", "1.4<-1.1", "2.2<-2.2"}));
    EXPECT_EQ(wireTexts(project.paramConnections()), (Texts{"1.0<-2.0"}));

    // Without any map nothing moves.
    project.remapWires(1, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(wireTexts(project.paramConnections()), (Texts{"1.0<-2.0"}));
    // An empty map drops that side's wires.
    project.remapWires(1, std::nullopt, QvnProject::PinMap{}, std::nullopt);
    EXPECT_TRUE(project.paramConnections().empty());
}

} // namespace
} // namespace tarvik
