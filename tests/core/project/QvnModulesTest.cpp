/*
 * Checks single blocks and the project operations on them: reading kinds, pins and options, adding
 * and removing blocks, binding pins to constants, and converting values for storage and display.
 * The reading tests use loose MODULE nodes from a small builder, since QvnModule needs only a
 * node. The editing tests parse a project, call QvnProject and then inspect the same tree through
 * fresh lookups. Most are tables in which each row pins down one edge case.
 */
#include "project/QvnProject.h"

#include "ProjectFixture.h"
#include "TestCatalog.h"
#include "TreeEquality.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing::blockAttributes;
using testing::projectFromXml;
using testing::wireTexts;

// Both groups are created even when they hold no pins, and there is no OUT_PINS group at all; the
// pin test below relies on that to cover a missing group. The pins carry no attributes, as only
// their number matters here.
QvnModule block(std::vector<XmlAttribute> attributes, int inputs = 0, int params = 0) {
    auto node = XmlNode::make("MODULE", std::move(attributes));
    auto in = node->append(XmlNode::make("IN_PINS"));
    for (int i = 0; i < inputs; ++i) {
        in->append(XmlNode::make("IN_PIN"));
    }
    auto param = node->append(XmlNode::make("PARAM_PINS"));
    for (int i = 0; i < params; ++i) {
        param->append(XmlNode::make("PARAM_PIN"));
    }
    return QvnModule{node};
}

TEST(QvnModulesTest, KindAndTypeComeFromKindOrTheCatalog) {
    TestCatalog catalog;
    struct Case {
        std::vector<XmlAttribute> attributes;
        std::optional<std::int64_t> kind;
        bool isMacro;
    };
    const std::string macro = TestCatalog::macroGuid;
    // A KIND on the block wins over the one from the catalog, as 0 does over 3 in the third row,
    // but it does not alter the block type. The second row finds its type with a GUID in lower
    // case. A Macro IO block without KIND has no kind to fall back on.
    const Case cases[] = {
        {{{"GUID", macro}}, 3, true},
        {{{"GUID", "{a0000000-0000-0000-0000-000000000003}"}}, 3, true},
        {{{"GUID", macro}, {"KIND", "0"}}, 0, true},
        {{{"GUID", TestCatalog::macroIOGuid}, {"KIND", "2"}}, 2, false},
        {{{"GUID", TestCatalog::macroIOGuid}}, std::nullopt, false},
        {{{"GUID", "{unknown}"}}, std::nullopt, false},
        {{}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        auto b = block(c.attributes);
        EXPECT_EQ(b.kind(catalog), c.kind) << b.guid();
        EXPECT_EQ(b.hasBlockType("Macro", catalog), c.isMacro) << b.guid();
    }
}

TEST(QvnModulesTest, CountsOfVariableInputsAndCalibrationPoints) {
    TestCatalog catalog;
    struct Case {
        std::string guid;
        int inputs;
        std::optional<int> variable;
    };
    // For And the count is the number of inputs less one, and not below zero: 4 gives 3, and both
    // 1 and 0 give 0. Blocks without variable inputs give no count, which is different from a
    // count of 0.
    const Case variableCases[] = {
        {TestCatalog::andGuid, 4, 3},   {TestCatalog::andGuid, 1, 0},
        {TestCatalog::andGuid, 0, 0},   {TestCatalog::divGuid, 2, std::nullopt},
        {"{unknown}", 3, std::nullopt},
    };
    for (const auto& c : variableCases) {
        EXPECT_EQ(block({{"GUID", c.guid}}, c.inputs).variablePinCount(catalog), c.variable)
            << c.guid << " " << c.inputs;
    }
    // Two parameters make one point, an odd one left over is ignored, and the result is at least
    // 2: 7 gives 3, while 0, 4 and 5 give 2.
    const std::pair<int, int> calibration[] = {{0, 2}, {4, 2}, {5, 2}, {6, 3}, {7, 3}, {10, 5}};
    for (auto [params, points] : calibration) {
        EXPECT_EQ(block({}, 0, params).calibrationPointCount(), points) << params;
    }
}

TEST(QvnModulesTest, PinsAreThePinElementsOfTheFirstGroupOfTheirKind) {
    QvnModule module = block({{"ID", "1"}}, 2, 1);
    // Two decoys: an element in the group that is not a pin, and a second IN_PINS group with a pin
    // of its own. Counting either would give 3 instead of 2.
    module.node->child("IN_PINS")->append(XmlNode::make("NOTE"));
    module.node->append(XmlNode::make("IN_PINS"))->append(XmlNode::make("IN_PIN"));
    std::vector<const XmlNode*> visited;
    EXPECT_EQ(module.visitPins(PinKind::input,
                               [&](const XmlNodePtr& pin) { visited.push_back(pin.get()); }),
              2u);
    ASSERT_EQ(module.inputPins().size(), 2u);
    // Comparing addresses shows that visitPins and inputPins reach the very same elements in the
    // same order, not merely equally many.
    EXPECT_EQ(visited, (std::vector<const XmlNode*>{module.inputPins()[0].node.get(),
                                                    module.inputPins()[1].node.get()}));
    EXPECT_EQ(module.paramPins().size(), 1u);
    EXPECT_EQ(module.visitPins(PinKind::output, [](const XmlNodePtr&) {}), 0u) << "no group";
}

TEST(QvnModulesTest, OptionFlagIsTrueInAnyLetterCase) {
    // Only the letter case is forgiven: the text is not trimmed, so " True" is off, and "1" does
    // not count as true.
    const std::pair<const char*, bool> cases[] = {{"True", true}, {"TRUE", true}, {"true", true},
                                                  {"1", false},   {"", false},    {" True", false}};
    for (auto [text, on] : cases) {
        EXPECT_EQ(block({{"MODULO_VISIBLE", text}}).optionFlag("MODULO_VISIBLE"), on) << text;
    }
    // A missing attribute reads as off.
    EXPECT_FALSE(block({}).optionFlag("MODULO_VISIBLE"));
}

TEST(QvnModulesTest, AddModuleNumbersNamesOrdersAndFillsPins) {
    TestCatalog catalog;
    // The ID "x" is not a number and has to be passed over when the next id is chosen, giving 4 +
    // 1 = 5. The names leave a gap at Timer2.
    auto project = projectFromXml(R"(<QVN_PROJ THREADINDEX="2"><MODULES>
        <MODULE ID="4" NAME="Timer1" ORDER="25"/><MODULE ID="x" NAME="Timer3"/>
    </MODULES></QVN_PROJ>)");
    auto timer = project.addModule(catalog.of("Timer"), "List 1", {40, 60});
    // The whole list is compared, so the order of the attributes matters and an extra one fails
    // the test. ORDER rises from 25 to the next multiple of ten, and THREAD_ID comes from the
    // project's THREADINDEX.
    const std::vector<XmlAttribute> attributes{{"ID", "5"},        {"GUID", TestCatalog::timerGuid},
                                               {"NAME", "Timer2"}, {"PAGE", "List 1"},
                                               {"X", "40"},        {"Y", "60"},
                                               {"ORDER", "30"},    {"THREAD_ID", "2"},
                                               {"MODE", "0"},      {"TRIGGER", "1"}};
    EXPECT_EQ(timer.node->attributes, attributes);
    ASSERT_EQ(timer.inputPins().size(), 1u);
    EXPECT_EQ(timer.inputPins()[0].value(), "0");
    ASSERT_EQ(timer.paramPins().size(), 2u);
    EXPECT_EQ(timer.paramPins()[0].value(), "100");
    EXPECT_EQ(timer.paramPins()[1].value(), "0");
    ASSERT_EQ(timer.outputPins().size(), 1u);
    // Inputs and parameters start with a value, but an output has none.
    EXPECT_EQ(timer.outputPins()[0].value(), std::nullopt);
    EXPECT_EQ(timer.paramPins()[0].node->attribute("RIGHTS"), "2");

    // Numbering goes on from the block just added: id 5 leads to 6 and ORDER 30 to 40, while names
    // are counted separately for each type.
    auto gate = project.addModule(catalog.of("And"), "List 1", {0, 0});
    EXPECT_EQ(gate.id(), 6);
    EXPECT_EQ(gate.name(), "And1");
    EXPECT_EQ(gate.node->attribute("ORDER"), "40");
    EXPECT_EQ(gate.inputPins().size(), 3u);
    EXPECT_EQ(gate.inputPins()[0].value(), "1");
    EXPECT_EQ(gate.variablePinCount(catalog), 2);

    // The remainder output of Div is an optional pin: there only while its option is on.
    auto div = project.addModule(catalog.of("Div"), "List 1", {0, 0});
    EXPECT_EQ(div.inputPins().size(), 2u);
    EXPECT_EQ(div.outputPins().size(), 1u);
    // A copy of the definition is changed, so the catalog's own Div keeps its option off.
    BlockDef withRemainder = catalog.of("Div");
    withRemainder.attributes = {{"MODULO_VISIBLE", "True"}};
    EXPECT_EQ(project.addModule(withRemainder, "List 1", {0, 0}).outputPins().size(), 2u);

    // With no blocks and no THREADINDEX, numbering starts at id 1 and ORDER 10, and the thread is
    // 1.
    QvnProject empty(XmlNode::make("QVN_PROJ"));
    auto first = empty.addModule(catalog.of("Yes"), "List 1", {0, 0});
    EXPECT_EQ(first.id(), 1);
    EXPECT_EQ(first.node->attribute("ORDER"), "10");
    EXPECT_EQ(first.node->attribute("THREAD_ID"), "1");
}

TEST(QvnModulesTest, FreeBlockNameTakesOnlyNumbersSpeltAsItWritesThem) {
    struct Case {
        const char* modules;
        const char* expected;
    };
    // The lowest free number from 1 up is taken, whatever the order of the blocks. "And01",
    // "And+1" and "And 1" do not occupy 1, because the written form would be "And1". The
    // twenty-digit number exceeds 64 bits and must be ignored rather than wrap round, and a
    // COMMENT element does not use up a name.
    const Case cases[] = {
        {"", "And1"},
        {R"(<MODULE NAME="And1"/><MODULE NAME="And3"/>)", "And2"},
        {R"(<MODULE NAME="And2"/><MODULE NAME="And1"/>)", "And3"},
        {R"(<MODULE NAME="And01"/><MODULE NAME="And+1"/><MODULE NAME="And 1"/>)", "And1"},
        {R"(<MODULE NAME="And1x"/><MODULE NAME="and1"/><MODULE NAME="Or1"/>)", "And1"},
        {R"(<MODULE NAME="And0"/><MODULE NAME="And"/><MODULE NAME="And99999999999999999999"/>)",
         "And1"},
        {R"(<MODULE NAME="And1"/><COMMENT NAME="And2"/><MODULE NAME="And3"/>)", "And2"},
    };
    for (const Case& c : cases) {
        auto project = projectFromXml(std::string("<QVN_PROJ><MODULES>") + c.modules +
                                      "</MODULES></QVN_PROJ>");
        EXPECT_EQ(project.freeBlockName("And"), c.expected) << c.modules;
    }
}

TEST(QvnModulesTest, RemoveModuleTakesEveryWireIntoOrOutOfIt) {
    auto project = projectFromXml(R"(<QVN_PROJ>
  <MODULES><MODULE ID="1"/><MODULE ID="2"/><MODULE ID="3"/><MODULE/></MODULES>
  <CONNECTIONS>
    <IN_CONNECTIONS>
      <CONNECTION IN_MODULE_ID="2" IN_PIN_ID="0" OUT_MODULE_ID="1" OUT_PIN_ID="0"/>
      <CONNECTION IN_MODULE_ID="3" IN_PIN_ID="0" OUT_MODULE_ID="2" OUT_PIN_ID="1"/>
      <CONNECTION IN_MODULE_ID="3" IN_PIN_ID="1" OUT_MODULE_ID="1" OUT_PIN_ID="0"/>
    </IN_CONNECTIONS>
    <PARAM_CONNECTIONS>
      <CONNECTION IN_MODULE_ID="2" IN_PIN_ID="0" OUT_MODULE_ID="3" OUT_PIN_ID="0"/>
      <CONNECTION IN_MODULE_ID="1" IN_PIN_ID="0" OUT_MODULE_ID="3" OUT_PIN_ID="0"/>
    </PARAM_CONNECTIONS>
  </CONNECTIONS>
</QVN_PROJ>)");
    // Block 2 is the reading end of some wires and the feeding end of another, in both connection
    // lists. Only the wires between 1 and 3 may remain, with their pin numbers unchanged.
    project.removeModule(2);
    EXPECT_EQ(blockAttributes(project, "ID"), (std::vector<std::string>{"1", "3", "-"}));
    EXPECT_EQ(wireTexts(project.inputConnections()), std::vector<std::string>{"3.1<-1.0"});
    EXPECT_EQ(wireTexts(project.paramConnections()), std::vector<std::string>{"1.0<-3.0"});
    // A block without an ID is addressed as 0.
    project.removeModule(0);
    EXPECT_EQ(blockAttributes(project, "ID"), (std::vector<std::string>{"1", "3"}));
}

TEST(QvnModulesTest, SetPinConstantBindsOrUnbinds) {
    auto project = projectFromXml(R"(<QVN_PROJ>
  <MODULES><MODULE ID="1">
    <IN_PINS><IN_PIN VALUE="5"/></IN_PINS>
    <PARAM_PINS><PARAM_PIN VALUE="7" CONSTANT_ID="2" CONSTANT_ID="2"/></PARAM_PINS>
  </MODULE></MODULES>
  <CONSTANTS><CONSTANT ID="2" VALUE="12"/><CONSTANT ID="3"/></CONSTANTS>
</QVN_PROJ>)");
    // The pin is looked up again at each use, so the checks see what the project holds at that
    // moment.
    auto input = [&] { return project.module(1)->inputPins()[0].node; };
    auto param = [&] { return project.module(1)->paramPins()[0].node; };

    // Binding copies the constant's value into the pin, so 12 replaces the 5.
    project.setPinConstant(1, PinRef::Side::input, 0, 2);
    EXPECT_EQ(input()->attribute("CONSTANT_ID"), "2");
    EXPECT_EQ(input()->attribute("VALUE"), "12");
    // The output side addresses the input pins here, so constant 3 lands on the same pin as
    // before. That constant has no VALUE, and the pin gets "0".
    project.setPinConstant(1, PinRef::Side::output, 0, 3);
    EXPECT_EQ(input()->attribute("CONSTANT_ID"), "3");
    EXPECT_EQ(input()->attribute("VALUE"), "0");

    // An unknown constant unbinds the pin but leaves its value at 7. The attribute stands twice on
    // this pin, and both copies have to go, or the second would still be found.
    project.setPinConstant(1, PinRef::Side::parameter, 0, 99);
    EXPECT_EQ(param()->attribute("CONSTANT_ID"), std::nullopt);
    EXPECT_EQ(param()->attribute("VALUE"), "7");
    project.setPinConstant(1, PinRef::Side::input, 0, std::nullopt);
    EXPECT_EQ(input()->attribute("CONSTANT_ID"), std::nullopt);

    auto before = project.root()->copy();
    // Constant 2 exists, so only the address is at fault in these calls: an index past the end, a
    // negative index and an unknown block. Each must leave the tree untouched.
    project.setPinConstant(1, PinRef::Side::parameter, 1, 2);
    project.setPinConstant(1, PinRef::Side::input, -1, 2);
    project.setPinConstant(9, PinRef::Side::input, 0, 2);
    EXPECT_EQ(testing::treeDifference(*before, *project.root()), std::nullopt);
}

TEST(QvnModulesTest, NormalizeValueTrimsReadsHexAndUsesDots) {
    // Spaces and tabs are trimmed at the ends only. Hex is converted only if the whole rest is hex
    // digits, so 0x1F becomes 31, but "0x", "0xG1" and "0x-1" stay as they are. Every comma
    // becomes a dot, which is why "0x1,5" ends as "0x1.5".
    const std::pair<const char*, const char*> cases[] = {
        {"12", "12"},      {" \t12 ", "12"},   {"0x1F", "31"},   {"0XfF", "255"},
        {" 0x10\t", "16"}, {"0x", "0x"},       {"0xG1", "0xG1"}, {"0x-1", "0x-1"},
        {"1,5", "1.5"},    {"1,2,3", "1.2.3"}, {"", ""},         {"  ", ""},
        {"abc", "abc"},    {"0x1,5", "0x1.5"}, {"x10", "x10"},   {" 1 2 ", "1 2"},
    };
    for (auto [text, stored] : cases) {
        EXPECT_EQ(QvnProject::normalizeValue(text), stored) << '"' << text << '"';
    }
}

TEST(QvnModulesTest, DisplayValueShowsIntegersInHexForTheHexFormat) {
    struct Case {
        const char* value;
        std::optional<std::string> format;
        const char* shown;
    };
    // Only the exact format "0x" switches to hex, with at least two upper-case digits. Negatives
    // down to -32768 are shown in 16 bits, so -1 is 0xFFFF; one lower needs 32 bits, and -32769 is
    // 0xFFFF7FFF. Text that is not a decimal integer passes through unchanged.
    const Case cases[] = {
        {"255", "0x", "0xFF"},        {"10", "0x", "0x0A"},
        {"0", "0x", "0x00"},          {"+16", "0x", "0x10"},
        {"4096", "0x", "0x1000"},     {"-1", "0x", "0xFFFF"},
        {"-32768", "0x", "0x8000"},   {"-32769", "0x", "0xFFFF7FFF"},
        {"1.5", "0x", "1.5"},         {"", "0x", ""},
        {"0x1F", "0x", "0x1F"},       {"255", "0X", "255"},
        {"255", std::nullopt, "255"}, {"255", "", "255"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QvnProject::displayValue(c.value, c.format), c.shown) << c.value;
    }
}

} // namespace
} // namespace tarvik
