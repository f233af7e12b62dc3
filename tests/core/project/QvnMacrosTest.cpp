/*
 * Exercises macros in a project: the interface blocks on a page whose caption is a star plus a
 * name, and the blocks elsewhere that call the macro by that name. The tests parse a small XML
 * project, call QvnProject on it and compare pins, wires and attributes as short texts. The
 * builders supply a filled, an empty and a wired macro page. A change to the interface must also
 * reach the pins and wires of the calling blocks, so several tests look at both ends.
 */
#include "project/QvnProject.h"

#include "ProjectFixture.h"
#include "TestCatalog.h"
#include "TreeEquality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using testing::projectFromXml;
using testing::wireTexts;
using Texts = std::vector<std::string>;

// These fragments begin with a space because they are spliced in right after another attribute or
// the tag name; without it the XML would not parse.
const std::string macroIO = std::string(" GUID=\"") + TestCatalog::macroIOGuid + "\"";
const std::string macro = std::string(" GUID=\"") + TestCatalog::macroGuid + "\"";
const std::string yes = std::string(" GUID=\"") + TestCatalog::yesGuid + "\"";

// The reading end comes first and the feeding end second, so wire(10, 0, 20, 1) is the wire that
// wireTexts prints as "10.0<-20.1".
std::string wire(int inModule, int inPin, int outModule, int outPin) {
    return "<CONNECTION IN_MODULE_ID=\"" + std::to_string(inModule) + "\" IN_PIN_ID=\"" +
           std::to_string(inPin) + "\" OUT_MODULE_ID=\"" + std::to_string(outModule) +
           "\" OUT_PIN_ID=\"" + std::to_string(outPin) + "\"/>";
}

/// "name/type/origin" of each interface pin ("-" for no origin).
Texts pinTexts(const std::vector<MacroPin>& pins) {
    Texts texts;
    for (const auto& pin : pins) {
        // An origin of 0 is a real pin index, so the test is whether an origin is present, not
        // whether it is non-zero: 0 prints as "0", none as "-".
        texts.push_back(pin.name + "/" + pin.type + "/" +
                        (pin.origin ? std::to_string(*pin.origin) : std::string("-")));
    }
    return texts;
}

/// "PIN_NAME/TYPE", plus "=VALUE" when there is one, of each pin of a block.
Texts blockPins(const std::vector<QvnPin>& pins) {
    Texts texts;
    for (const auto& pin : pins) {
        auto value = pin.value();
        // A "?" marks a missing attribute, and the "=" appears only if the pin has a value, so
        // "b/I" and "b/I=" are different results: no value against an empty one.
        texts.push_back(pin.pinName().value_or("?") + "/" +
                        pin.node->attribute("TYPE").value_or("?") +
                        (value ? "=" + *value : std::string()));
    }
    return texts;
}

// The macro page *M holds interface blocks of every kind, with repeats and odd ones out.
std::string interfaceProject() {
    // Block 1 has no KIND, 2 and 4 are both outputs blocks, 3 holds parameters and 5 has a KIND
    // outside the known ones. Block 6 has KIND 0 but another GUID, 7 sits on an ordinary page, and
    // 8 names a page that PAGES does not list. Tests refer to these ids, so renumbering or
    // reordering them changes what is expected.
    return "<QVN_PROJ><PAGES><PAGE CAPTION=\"List 1\"/><PAGE CAPTION=\"*M\"/></PAGES><MODULES>"
           "<MODULE ID=\"1\" PAGE=\"*M\"" +
           macroIO +
           "><OUT_PINS><OUT_PIN PIN_NAME=\"a\" TYPE=\"I\"/><OUT_PIN TYPE=\"F\"/>"
           "<OUT_PIN PIN_NAME=\"c\"/></OUT_PINS></MODULE>"
           "<MODULE ID=\"2\" PAGE=\"*M\" KIND=\"1\"" +
           macroIO +
           "><IN_PINS><IN_PIN PIN_NAME=\"early\"/></IN_PINS></MODULE>"
           "<MODULE ID=\"3\" PAGE=\"*M\" KIND=\"2\"" +
           macroIO +
           "><OUT_PINS><OUT_PIN PIN_NAME=\"p\" TYPE=\"L\"/></OUT_PINS></MODULE>"
           "<MODULE ID=\"4\" PAGE=\"*M\" KIND=\"1\"" +
           macroIO +
           "><IN_PINS><IN_PIN PIN_NAME=\"q\" TYPE=\"1\"/><IN_PIN PIN_NAME=\"r\" TYPE=\"I\"/>"
           "</IN_PINS><OUT_PINS><OUT_PIN PIN_NAME=\"ignored\"/></OUT_PINS></MODULE>"
           "<MODULE ID=\"5\" PAGE=\"*M\" KIND=\"7\"" +
           macroIO +
           "><OUT_PINS><OUT_PIN PIN_NAME=\"x\"/></OUT_PINS></MODULE>"
           "<MODULE ID=\"6\" PAGE=\"*M\" KIND=\"0\"" +
           yes +
           "><OUT_PINS><OUT_PIN PIN_NAME=\"y\"/></OUT_PINS></MODULE>"
           "<MODULE ID=\"7\" PAGE=\"List 1\"" +
           macroIO +
           "><OUT_PINS><OUT_PIN PIN_NAME=\"z\"/></OUT_PINS></MODULE>"
           "<MODULE ID=\"8\" PAGE=\"*Ghost\"" +
           macroIO +
           " KIND=\"\"><OUT_PINS><OUT_PIN PIN_NAME=\"g\"/></OUT_PINS></MODULE>"
           "</MODULES></QVN_PROJ>";
}

TEST(QvnMacrosTest, MacroIOKindComesFromKindOnMacroIOBlocksOnly) {
    TestCatalog catalog;
    auto project = projectFromXml(interfaceProject());
    struct Case {
        std::int64_t id;
        std::optional<MacroIOKind> kind;
    };
    // A missing KIND counts as inputs (block 1), but an empty one does not (block 8). KIND 7 gives
    // no kind either, and block 6 shows that KIND 0 means nothing without the Macro IO GUID.
    const Case cases[] = {
        {1, MacroIOKind::inputs}, {2, MacroIOKind::outputs}, {3, MacroIOKind::params},
        {5, std::nullopt},        {6, std::nullopt},         {8, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(macroIOKind(*project.module(c.id), catalog), c.kind) << c.id;
    }
    EXPECT_EQ(macroIOKindName(MacroIOKind::inputs), "Inputs");
    EXPECT_EQ(macroIOKindName(MacroIOKind::outputs), "Outputs");
    EXPECT_EQ(macroIOKindName(MacroIOKind::params), "Params");
    // The outputs block shows its input pins, the others their output pins.
    EXPECT_EQ(pinTexts(macroIOPins(*project.module(4))), (Texts{"q/1/0", "r/I/1"}));
    // The origin is the pin's index within its group. The second pin has no name and yields an
    // empty one, and the third has no type and yields "1".
    EXPECT_EQ(pinTexts(macroIOPins(*project.module(1))), (Texts{"a/I/0", "/F/1", "c/1/2"}));
}

TEST(QvnMacrosTest, MacroPinsReadTheInterfaceBlocksOfTheMacroPage) {
    TestCatalog catalog;
    auto project = projectFromXml(interfaceProject());
    // The macro name goes in without the star here, whereas addMacroIOBlock takes the full page
    // caption "*M".
    auto interface = project.macroPins("M", catalog);
    EXPECT_EQ(pinTexts(interface.inputs), (Texts{"a/I/0", "/F/1", "c/1/2"}));
    EXPECT_EQ(pinTexts(interface.params), (Texts{"p/L/0"}));
    // The later outputs block (4) replaces the earlier one (2).
    EXPECT_EQ(pinTexts(interface.outputs), (Texts{"q/1/0", "r/I/1"}));

    // No such page: every list is empty, even with blocks that claim the caption.
    for (const char* name : {"X", "Ghost", "", "m"}) {
        // "Ghost" is the telling case: block 8 claims the page *Ghost, but only pages listed in
        // PAGES count. "m" shows that the letter case of the name matters.
        EXPECT_EQ(project.macroPins(name, catalog), MacroInterface{}) << name;
    }
}

// An empty macro page *M, a block calling M, one calling N and a plain block naming M.
std::string emptyMacroProject() {
    // None of the three blocks has child elements, so any pin found on them later was put there by
    // the call under test. Block 12 carries the macro's name but not the Macro GUID, which must
    // keep it from being treated as a caller.
    return "<QVN_PROJ><PAGES><PAGE CAPTION=\"List 1\"/><PAGE CAPTION=\"*M\"/></PAGES><MODULES>"
           "<MODULE ID=\"10\" NAME=\"M1\" PAGE=\"List 1\" MACRO_NAME=\"M\"" +
           macro +
           "/>"
           "<MODULE ID=\"11\" NAME=\"N1\" PAGE=\"List 1\" MACRO_NAME=\"N\"" +
           macro +
           "/>"
           "<MODULE ID=\"12\" NAME=\"Yes1\" PAGE=\"List 1\" MACRO_NAME=\"M\"" +
           yes + "/>" + "</MODULES></QVN_PROJ>";
}

TEST(QvnMacrosTest, AddMacroIOBlockAddsInputsParamsOutputsThenNothing) {
    TestCatalog catalog;
    auto project = projectFromXml(emptyMacroProject());
    struct Step {
        std::string kind;
        std::string macroName;
        Texts inputs;
        Texts outputs;
    };
    // The expected sequence of KIND is 0, 2, 1, not numeric order. An inputs block carries its
    // starting pin as an output pin, since it feeds the inside of the macro, and an outputs block
    // carries it as an input pin.
    const Step steps[] = {
        {"0", "Inputs", {}, {"Inp1/1"}},
        {"2", "Params", {}, {"Par1/1"}},
        {"1", "Outputs", {"Out1/1"}, {}},
    };
    for (const auto& step : steps) {
        // The call is the same in each round; what the page already holds decides which block
        // comes next, so the steps depend on one another and cannot be reordered.
        auto block = project.addMacroIOBlock("*M", {40, 200}, catalog);
        ASSERT_TRUE(block) << step.macroName;
        EXPECT_EQ(block->node->attribute("KIND"), step.kind);
        EXPECT_EQ(block->node->attribute("MACRO_NAME"), step.macroName);
        EXPECT_EQ(block->page(), "*M");
        EXPECT_EQ(block->node->attribute("X"), "40");
        EXPECT_EQ(block->node->attribute("Y"), "200");
        EXPECT_EQ(blockPins(block->inputPins()), step.inputs) << step.macroName;
        EXPECT_EQ(blockPins(block->outputPins()), step.outputs) << step.macroName;
    }
    // With one block of each kind on the page there is nothing left to add, so the result is empty
    // and the count stays at 3 original plus 3 added blocks.
    EXPECT_FALSE(project.addMacroIOBlock("*M", {0, 0}, catalog));
    EXPECT_EQ(project.modules().size(), 6u);

    // The block calling the macro took every new pin; the others were left alone.
    auto caller = *project.module(10);
    // The sides are mirrored on the caller: the output pin Inp1 of the inputs block appears here
    // as an input, and the input pin Out1 of the outputs block as an output.
    EXPECT_EQ(blockPins(caller.inputPins()), (Texts{"Inp1/1"}));
    EXPECT_EQ(blockPins(caller.paramPins()), (Texts{"Par1/1"}));
    EXPECT_EQ(blockPins(caller.outputPins()), (Texts{"Out1/1"}));
    // Block 11 calls a different macro, N, and block 12 is not a macro block at all.
    EXPECT_TRUE(project.module(11)->node->children.empty());
    EXPECT_TRUE(project.module(12)->node->children.empty());
}

TEST(QvnMacrosTest, AddMacroIOBlockRefusesWithoutChangingAnything) {
    TestCatalog catalog;
    TestCatalog withoutMacroIO;
    // Only this second catalog loses the definition; the full one is still needed for the other
    // refusals, which must fail because of the page alone.
    std::erase_if(withoutMacroIO.defs, [](const BlockDef& d) { return d.type == "Macro IO"; });
    auto project = projectFromXml(emptyMacroProject());
    // A deep copy is needed for the comparison below, because the project works on its own tree in
    // place.
    auto before = project.root()->copy();
    // The three reasons to refuse, in turn: an ordinary page, a macro name given without its star,
    // and a catalog that has no Macro IO definition.
    EXPECT_FALSE(project.addMacroIOBlock("List 1", {0, 0}, catalog));
    EXPECT_FALSE(project.addMacroIOBlock("M", {0, 0}, catalog));
    EXPECT_FALSE(project.addMacroIOBlock("*M", {0, 0}, withoutMacroIO));
    EXPECT_EQ(testing::treeDifference(*before, *project.root()), std::nullopt);

    // A page that already has its inputs block gets the parameters block next.
    auto inputs = projectFromXml(interfaceProject());
    // Block 3 is the only one with KIND 2. Inputs block 1 and outputs blocks 2 and 4 stay on the
    // page, so parameters are the one kind missing; block 5 with its unknown KIND does not fill
    // the gap.
    erase_if(inputs.section("MODULES")->children,
             [](const XmlNodePtr& m) { return m->attribute("KIND") == "2"; });
    auto added = inputs.addMacroIOBlock("*M", {0, 0}, catalog);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->node->attribute("KIND"), "2");
}

TEST(QvnMacrosTest, ApplyMacroPinsKeepsPinsByNameWithValueAndWires) {
    auto project = projectFromXml(
        "<QVN_PROJ><MODULES><MODULE ID=\"10\"" + macro +
        "><IN_PINS><IN_PIN PIN_NAME=\"a\" TYPE=\"1\" VALUE=\"5\"/>"
        "<IN_PIN PIN_NAME=\"b\" TYPE=\"1\" VALUE=\"6\"/></IN_PINS>"
        "<OUT_PINS><OUT_PIN PIN_NAME=\"q\" TYPE=\"1\"/></OUT_PINS></MODULE></MODULES>"
        "<CONNECTIONS><IN_CONNECTIONS>" +
        wire(10, 0, 20, 0) + wire(10, 1, 20, 1) + wire(30, 0, 10, 0) +
        "</IN_CONNECTIONS></CONNECTIONS></QVN_PROJ>");
    auto block = *project.module(10);
    // Held from before the call so that the identity check below can tell a moved element from a
    // newly built one with the same content.
    auto keptB = block.inputPins()[1].node;
    // The lists are inputs, parameters and outputs, in that order. Old input "a" is gone, "b"
    // moves from index 1 to 0, and "q" moves from 0 to 1 behind the new "r".
    MacroInterface interface {
        {{"b", "I", 1}, {"c", "F", std::nullopt}}, {{"p", "L", std::nullopt}}, {
            {"r", "1", std::nullopt}, {
                "q", "I", 0
            }
        }
    };
    // Defaults fill new pins only: "c" gets 9 and "p" gets 3, while "b" keeps its own 6 although a
    // default of 8 is offered.
    project.applyMacroPins(block, interface, {{"c", "9"}, {"p", "3"}, {"r", "7"}, {"b", "8"}});

    EXPECT_EQ(blockPins(block.inputPins()), (Texts{"b/I=6", "c/F=9"}));
    EXPECT_EQ(blockPins(block.paramPins()), (Texts{"p/L=3"}));
    // Outputs take no value, not even from the defaults.
    EXPECT_EQ(blockPins(block.outputPins()), (Texts{"r/1", "q/I"}));
    EXPECT_EQ(block.inputPins()[0].node, keptB);
    // Wires follow their pin to its new index: 10.1<-20.1 becomes 10.0<-20.1 and 30.0<-10.0
    // becomes 30.0<-10.1. The wire into the dropped pin "a" disappears.
    EXPECT_EQ(wireTexts(project.inputConnections()), (Texts{"10.0<-20.1", "30.0<-10.1"}));
}

// The inputs block 1 of *M feeds block 2 inside the macro; block 10 calls the macro.
std::string wiredMacroProject() {
    // Both pins of the inputs block are wired inside the macro, and both pins of the caller are
    // wired outside it, so one change of the interface can be followed on each side. Block 20
    // exists only as a wire end.
    return "<QVN_PROJ><PAGES><PAGE CAPTION=\"List 1\"/><PAGE CAPTION=\"*M\"/></PAGES><MODULES>"
           "<MODULE ID=\"1\" PAGE=\"*M\"" +
           macroIO +
           "><OUT_PINS><OUT_PIN PIN_NAME=\"x\" TYPE=\"1\"/><OUT_PIN PIN_NAME=\"y\" TYPE=\"I\"/>"
           "</OUT_PINS></MODULE>"
           "<MODULE ID=\"2\" PAGE=\"*M\"" +
           yes +
           "/>"
           "<MODULE ID=\"10\" PAGE=\"List 1\" MACRO_NAME=\"M\"" +
           macro +
           "><IN_PINS><IN_PIN PIN_NAME=\"x\" TYPE=\"1\" VALUE=\"1\"/>"
           "<IN_PIN PIN_NAME=\"y\" TYPE=\"I\" VALUE=\"4\"/></IN_PINS></MODULE>"
           "</MODULES><CONNECTIONS><IN_CONNECTIONS>" +
           wire(2, 0, 1, 0) + wire(2, 1, 1, 1) + wire(10, 0, 20, 0) + wire(10, 1, 20, 1) +
           "</IN_CONNECTIONS></CONNECTIONS></QVN_PROJ>";
}

TEST(QvnMacrosTest, SetMacroIOPinsKeepsPinsWithAnOriginAndUpdatesCallers) {
    TestCatalog catalog;
    auto project = projectFromXml(wiredMacroProject());
    auto inputs = *project.module(1);
    auto oldY = inputs.outputPins()[1].node;
    // Origin 1 refers to the current pin "y", which changes type and moves to index 0; "x" is
    // claimed by no entry and is removed; "z" has no origin and is new.
    project.setMacroIOPins({{"y", "F", 1}, {"z", "1", std::nullopt}}, inputs, catalog);

    EXPECT_EQ(blockPins(inputs.outputPins()), (Texts{"y/F", "z/1"}));
    EXPECT_EQ(inputs.outputPins()[0].node, oldY);
    auto caller = *project.module(10);
    // The caller's "y" keeps its value 4 while taking over the new type F.
    EXPECT_EQ(blockPins(caller.inputPins()), (Texts{"y/F=4", "z/1"}));
    // 2.1<-1.1 turns into 2.1<-1.0 because the feeding pin moved, and 10.1<-20.1 into 10.0<-20.1
    // because the reading pin did. The wires of "x" are dropped on both sides.
    EXPECT_EQ(wireTexts(project.inputConnections()), (Texts{"2.1<-1.0", "10.0<-20.1"}));

    // One element cannot stand for two pins: the second claim on an origin gets a new pin.
    project.setMacroIOPins({{"y", "F", 0}, {"w", "F", 0}}, inputs, catalog);
    ASSERT_EQ(inputs.outputPins().size(), 2u);
    EXPECT_EQ(inputs.outputPins()[0].node, oldY);
    EXPECT_NE(inputs.outputPins()[1].node, oldY);

    // An empty list is a valid interface: it clears the pins here and on the caller, and with them
    // the remaining wires.
    project.setMacroIOPins({}, inputs, catalog);
    EXPECT_TRUE(inputs.outputPins().empty());
    EXPECT_TRUE(caller.inputPins().empty());
    EXPECT_TRUE(project.inputConnections().empty());
}

TEST(QvnMacrosTest, AddMacroBlockNamesNumbersAndWiresUpThePins) {
    TestCatalog catalog;
    auto project = projectFromXml(
        "<QVN_PROJ><PAGES><PAGE CAPTION=\"List 1\"/><PAGE CAPTION=\"*M\"/></PAGES><MODULES>"
        "<MODULE ID=\"1\" PAGE=\"*M\" ORDER=\"35\"" +
        macroIO +
        "><OUT_PINS><OUT_PIN PIN_NAME=\"a\" TYPE=\"I\"/></OUT_PINS></MODULE>"
        "<MODULE ID=\"4\" PAGE=\"*M\" KIND=\"1\" NAME=\"M1\"" +
        macroIO +
        "><IN_PINS><IN_PIN PIN_NAME=\"q\" TYPE=\"1\"/></IN_PINS></MODULE>"
        "</MODULES></QVN_PROJ>");
    // The id follows the highest one, 4, and ORDER goes to the next multiple of ten above the
    // highest, 35 to 40. "M1" is already the name of block 4, even though that block is on another
    // page, so the new block becomes "M2".
    auto block = project.addMacroBlock("M", "List 1", {70, 140}, catalog);
    ASSERT_TRUE(block);
    EXPECT_EQ(block->id(), 5);
    EXPECT_EQ(block->name(), "M2");
    EXPECT_EQ(block->guid(), TestCatalog::macroGuid);
    EXPECT_EQ(block->page(), "List 1");
    EXPECT_EQ(block->node->attribute("MACRO_NAME"), "M");
    EXPECT_EQ(block->node->attribute("ORDER"), "40");
    EXPECT_EQ(block->node->attribute("X"), "70");
    EXPECT_EQ(block->node->attribute("Y"), "140");
    EXPECT_EQ(blockPins(block->inputPins()), (Texts{"a/I"}));
    EXPECT_TRUE(block->paramPins().empty());
    EXPECT_EQ(blockPins(block->outputPins()), (Texts{"q/1"}));
    EXPECT_EQ(block->kind(catalog), 3);

    // The new block's own provisional name takes no number away.
    auto empty = projectFromXml("<QVN_PROJ/>");
    // The project has neither a MODULES section nor a page for this macro, and the block is still
    // added.
    EXPECT_EQ(empty.addMacroBlock("Macro", "List 1", {0, 0}, catalog)->name(), "Macro1");
    EXPECT_EQ(empty.modules()[0].node->attribute("ORDER"), "10");

    TestCatalog withoutMacro;
    std::erase_if(withoutMacro.defs, [](const BlockDef& d) { return d.type == "Macro"; });
    EXPECT_FALSE(project.addMacroBlock("M", "List 1", {0, 0}, withoutMacro));
    // Two interface blocks and the one added above; the refused call left no half-made block
    // behind.
    EXPECT_EQ(project.modules().size(), 3u);
}

} // namespace
} // namespace tarvik
