/*
 * Checks how the pins of a block in a project get their labels, types and help texts. The tests
 * build a module element by hand and let the catalog match it against the block's definition, the
 * module's attributes and, for system commands, the profile table. The element decides how many
 * pins there are, and the definition mostly decides what they are called. The last test covers the
 * cache, which shares one result between modules whose pins come out the same.
 */
#include "catalog/ResolvedPins.h"

#include "CatalogFixture.h"
#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "catalog/ResolvedPinCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using Attributes = std::vector<XmlAttribute>;
/// One element pin: its attributes (PIN_NAME, NAME, TYPE, VALUE), usually none.
using ElementPins = std::vector<Attributes>;

// Pins without attributes can take their labels just from the definition, which is what most cases
// want to see.
ElementPins plain(int count) {
    return ElementPins(static_cast<std::size_t>(count));
}

// Builds the element as it stands in a project file, with the three pin groups present even when
// they hold no pins.
QvnModule makeModule(const std::string& guid, Attributes attributes, const ElementPins& inputs,
                     const ElementPins& params, const ElementPins& outputs) {
    attributes.insert(attributes.begin(), {"GUID", guid});
    auto node = XmlNode::make("MODULE", attributes);
    auto group = [&](const char* name, const char* pinName, const ElementPins& pins) {
        // The pins are added through the group that append returned, so they end up inside the
        // module's own tree.
        auto parent = node->append(XmlNode::make(name));
        for (const Attributes& pin : pins) {
            parent->append(XmlNode::make(pinName, pin));
        }
    };
    group("IN_PINS", "IN_PIN", inputs);
    group("PARAM_PINS", "PARAM_PIN", params);
    group("OUT_PINS", "OUT_PIN", outputs);
    return QvnModule{node};
}

std::vector<std::string> labels(const std::vector<ResolvedPin>& pins) {
    std::vector<std::string> found;
    for (const ResolvedPin& pin : pins) {
        found.push_back(pin.label);
    }
    return found;
}

using Labels = std::vector<std::string>;

const char* const andGuid = "{0A000000-0000-5000-8000-0000000000A1}";
const char* const divGuid = "{0A000000-0000-5000-8000-0000000000B2}";
const char* const diGuid = "{0A000000-0000-5000-8000-0000000000C3}";
const char* const doGuid = "{0A000000-0000-5000-8000-0000000000D4}";
const char* const mcompareGuid = "{0A000000-0000-5000-8000-0000000000E5}";
const char* const systemCmdGuid = "{0A000000-0000-5000-8000-0000000000F6}";
const char* const macroGuid = "{0A000000-0000-5000-8000-000000000107}";
const char* const loggerGuid = "{0A000000-0000-5000-8000-00000000010E}";
const char* const calibGuid = "{0A000000-0000-5000-8000-00000000010F}";

// The number of pins comes from the element and is kept even when it differs from the definition.
// Missing pins are not added, and a Div with a second output but no visible remainder gets the
// neutral label Y1 instead of Mod.
TEST(ResolvedPinsTest, LabelsFollowTheRulesOfTheBlockType) {
    struct Case {
        const char* what;
        const char* guid;
        Attributes attributes;
        // How many pins the element has in each group. The inputs include En, so a block with two
        // signals counts three.
        int inputs, params, outputs;
        Labels in, par, out;
    };
    // Masks may be decimal or hexadecimal with a dollar sign. $0204 has bits 2 and 9 set, so the
    // outputs are DI2 and DI9. A hidden mask of 5 has bits 0 and 2 set and drops DO0 and DO2. With
    // 12 channels, $0F0 hides 4 to 7, which leaves eight channels and, with En, nine inputs.
    // Logger counts that are missing stand for one pin of each type, while a count of 0 removes
    // the type. Six characteristic parameters split in half: three X, then three Y.
    const Case cases[] = {
        {"8xDI by PIN_MASK", diGuid, {{"PIN_MASK", "$0204"}}, 1, 0, 2, {"En"}, {}, {"DI2", "DI9"}},
        {"8xDI default mask",
         diGuid,
         {},
         1,
         0,
         8,
         {"En"},
         {},
         {"DI0", "DI1", "DI2", "DI3", "DI4", "DI5", "DI6", "DI7"}},
        {"8xDO without hidden channels",
         doGuid,
         {{"HIDDEN_PIN_MASK", "5"}},
         7,
         0,
         0,
         {"En", "DO1", "DO3", "DO4", "DO5", "DO6", "DO7"},
         {},
         {}},
        {"8xDO with PIN_COUNT",
         doGuid,
         {{"PIN_COUNT", "12"}, {"HIDDEN_PIN_MASK", "$0F0"}},
         9,
         0,
         0,
         {"En", "DO0", "DO1", "DO2", "DO3", "DO8", "DO9", "DO10", "DO11"},
         {},
         {}},
        {"And grown to 5 inputs",
         andGuid,
         {},
         6,
         0,
         1,
         {"En", "X0", "X1", "X2", "X3", "X4"},
         {},
         {"Q"}},
        {"And with its group empty", andGuid, {}, 1, 0, 1, {"En"}, {}, {"Q"}},
        {"MCompare counts from 1",
         mcompareGuid,
         {},
         2,
         3,
         1,
         {"En", "X"},
         {"C1", "C2", "C3"},
         {"N"}},
        {"Div without the remainder", divGuid, {}, 3, 0, 1, {"En", "A", "B"}, {}, {"Y"}},
        {"Div with MODULO_VISIBLE",
         divGuid,
         {{"MODULO_VISIBLE", "True"}},
         3,
         0,
         2,
         {"En", "A", "B"},
         {},
         {"Y", "Mod"}},
        {"Div with a pin beyond its options",
         divGuid,
         {{"MODULO_VISIBLE", "False"}},
         3,
         0,
         2,
         {"En", "A", "B"},
         {},
         {"Y", "Y1"}},
        {"fewer pins than defined", divGuid, {}, 1, 0, 0, {"En"}, {}, {}},
        {"Logger sized by its counts",
         loggerGuid,
         {{"INT_INPUT_COUNT", "2"}, {"LONG_INPUT_COUNT", "0"}, {"FLOAT_INPUT_COUNT", "1"}},
         4,
         1,
         1,
         {"En", "I1", "I2", "F1"},
         {"Len"},
         {"Idx"}},
        {"Logger without counts",
         loggerGuid,
         {},
         4,
         1,
         1,
         {"En", "I1", "L1", "F1"},
         {"Len"},
         {"Idx"}},
        {"characteristic points",
         calibGuid,
         {},
         1,
         6,
         1,
         {"En"},
         {"X0", "X1", "X2", "Y0", "Y1", "Y2"},
         {"Y"}},
    };
    BlockCatalog catalog = miniCatalog();
    for (const Case& c : cases) {
        QvnModule module =
            makeModule(c.guid, c.attributes, plain(c.inputs), plain(c.params), plain(c.outputs));
        ResolvedPins pins = catalog.resolvedPins(module, "Braxo-P");
        EXPECT_EQ(labels(pins.inputs), c.in) << c.what;
        EXPECT_EQ(labels(pins.params), c.par) << c.what;
        EXPECT_EQ(labels(pins.outputs), c.out) << c.what;
    }
}

// The last field is the position within the pin's own group, counted from zero and with En
// included. B is therefore 2 among the inputs, while Mod is 1 because the outputs start again at
// zero.
TEST(ResolvedPinsTest, PinsCarryKindTypeHelpAndElementPosition) {
    BlockCatalog catalog = miniCatalog();
    QvnModule module = makeModule(divGuid, {{"MODULO_VISIBLE", "true"}}, plain(3), {}, plain(2));
    ResolvedPins pins = catalog.resolvedPins(module, "");
    EXPECT_EQ(pins.inputs[2],
              (ResolvedPin{"B", PinKind::input, PinDataType::integer, "Dělitel", 2}));
    EXPECT_EQ(pins.outputs[1],
              (ResolvedPin{"Mod", PinKind::output, PinDataType::longInt, "Zbytek", 1}));

    // A grown pin repeats the type and help of the group it extends: with four inputs, position 3
    // is X2.
    QvnModule grown = makeModule(andGuid, {}, plain(4), {}, plain(1));
    EXPECT_EQ(catalog.resolvedPins(grown, "").inputs[3],
              (ResolvedPin{"X2", PinKind::input, PinDataType::boolean, "Logický vstup", 3}));
}

// Without usable pins in a definition, the element has to describe itself. The label is PIN_NAME,
// then NAME, and at last the position, so the third input is called "2". The type follows from the
// TYPE letter and is left open when there is none.
TEST(ResolvedPinsTest, ElementNamesPinsOfUnknownBlocksAndMacroCalls) {
    const ElementPins inputs = {{{"PIN_NAME", "Start"}, {"TYPE", "B"}},
                                {{"NAME", "Limit"}, {"TYPE", "F"}},
                                {{"PIN_NAME", ""}}};
    const ElementPins outputs = {{{"PIN_NAME", "Y"}, {"TYPE", "L"}}};
    BlockCatalog catalog = miniCatalog();
    for (const char* guid : {"{DEADBEEF-0000-5000-8000-000000000000}", macroGuid, ""}) {
        ResolvedPins pins = catalog.resolvedPins(makeModule(guid, {}, inputs, {}, outputs), "");
        EXPECT_EQ(labels(pins.inputs), (Labels{"Start", "Limit", "2"})) << guid;
        // The lines below index the vector, so a wrong size has to stop the test here.
        ASSERT_EQ(pins.inputs.size(), 3U);
        EXPECT_EQ(pins.inputs[0].type, PinDataType::boolean);
        EXPECT_EQ(pins.inputs[1].type, PinDataType::floating);
        EXPECT_EQ(pins.inputs[2].type, PinDataType::any);
        EXPECT_EQ(pins.inputs[2].index, 2);
        EXPECT_TRUE(pins.params.empty());
        EXPECT_EQ(labels(pins.outputs), (Labels{"Y"}));
        EXPECT_EQ(pins.outputs[0].type, PinDataType::longInt);
    }
}

TEST(ResolvedPinsTest, TemplatesAndExtensionBlocksUseTheElementNames) {
    BlockDef dice;
    dice.guid = "{96595A9D-FC1D-51AC-A0E4-6B0B0F4EF241}";
    dice.type = "Dice";
    PinDef hod;
    hod.abbr = "Hod";
    hod.type = PinDataType::boolean;
    hod.help = "Hodí kostkou";
    dice.pins = {hod};
    // The second list holds the extension blocks, which are kept apart from the base blocks of the
    // JSON text.
    BlockCatalog catalog(BlockCatalog::fromJson(miniBlocksText(), "mini").baseBlocks(), {dice});
    ResolvedPins pins = catalog.resolvedPins(
        makeModule(dice.guid, {}, {{{"PIN_NAME", "Hod"}}, {{"PIN_NAME", "Extra"}, {"TYPE", "I"}}},
                   {}, {}),
        "");
    // The element gives no TYPE for this pin, so its type and help come from the definition. The
    // second pin is unknown to the definition and has just what the element says.
    EXPECT_EQ(pins.inputs[0],
              (ResolvedPin{"Hod", PinKind::input, PinDataType::boolean, "Hodí kostkou", 0}));
    EXPECT_EQ(pins.inputs[1], (ResolvedPin{"Extra", PinKind::input, PinDataType::integer, "", 1}));
}

// Led and Led2 share a code, since $10 is 16, and the profile list decides between them. "Tarvik
// Lambda" is an alias of Tarvik Uno, so it gets Led with both labels; Braxo-P gets Led2, whose
// second label is empty and becomes Par2. Where the command has no help for a parameter, the help
// of the block's definition stays.
TEST(ResolvedPinsTest, SystemCmdParametersComeFromTheProfilesCommand) {
    const PlcProfiles profiles =
        PlcProfiles::fromBytes("[Braxo-P]\n"
                               "[Tarvik Uno]\n"
                               "Alias=Tarvik Lambda\n"
                               "[@SystemCommands]\n"
                               "Led=$10|LED|Jas|Barva|Tarvik Uno|Jas 0-255\n"
                               "Led2=16|LED skoly|Kanal||Braxo-P\n"
                               "Reset=1|Restart\n",
                               "Profiles.ini");
    struct Case {
        const char* command;
        const char* profile;
        Labels params;
        const char* firstHelp;
    };
    const Case cases[] = {
        {"16", "Tarvik Lambda", {"Jas", "Barva"}, "Jas 0-255"},
        {"$10", "Braxo-P", {"Kanal", "Par2"}, "První parametr"},
        {"1", "Tarvik Uno", {"Par1", "Par2"}, "První parametr"},
        {"99", "Tarvik Uno", {"Par1", "Par2"}, "První parametr"}, // no such command
        {"", "Tarvik Uno", {"Par1", "Par2"}, "První parametr"},
    };
    BlockCatalog catalog = miniCatalog();
    for (const Case& c : cases) {
        // The command code is the VALUE of the second input, Cmd; the first input is En.
        QvnModule module =
            makeModule(systemCmdGuid, {}, {{}, {{"VALUE", c.command}}}, plain(2), plain(1));
        ResolvedPins pins = catalog.resolvedPins(module, c.profile, &profiles);
        EXPECT_EQ(labels(pins.params), c.params) << c.command << " " << c.profile;
        EXPECT_EQ(pins.params[0].help, c.firstHelp) << c.command << " " << c.profile;
        EXPECT_EQ(labels(pins.inputs), (Labels{"En", "Cmd"}));
    }
}

TEST(ResolvedPinsTest, CacheKeepsEachDistinctPinSetOnceWithoutHelp) {
    const PlcProfiles profiles =
        PlcProfiles::fromBytes("[Braxo-P]\n[Tarvik Uno]\n", "Profiles.ini");
    BlockCatalog catalog = miniCatalog();
    ResolvedPinCache cache(catalog, "Braxo-P", profiles);
    const QvnModule first =
        makeModule(divGuid, {{"MODULO_VISIBLE", "true"}}, plain(3), {}, plain(2));
    const QvnModule twin =
        makeModule(divGuid, {{"MODULO_VISIBLE", "true"}}, plain(3), {}, plain(2));
    const QvnModule other = makeModule(andGuid, {}, plain(4), {}, plain(1));

    ResolvedPins expected = catalog.resolvedPins(first, "Braxo-P", &profiles);
    // The cache stores its pins without help texts, so these are cleared before comparing. Code
    // that needs the help has to ask the catalog itself.
    for (std::vector<ResolvedPin>* side : {&expected.inputs, &expected.params, &expected.outputs}) {
        for (ResolvedPin& pin : *side) {
            pin.help.clear();
        }
    }
    const ResolvedPins& pins = cache.pins(first);
    EXPECT_EQ(pins.inputs, expected.inputs);
    EXPECT_EQ(pins.outputs, expected.outputs);
    // The twin is a separate element with equal content. Getting the same address shows that the
    // cache compares the resolved pins and not the modules.
    EXPECT_EQ(&cache.pins(twin), &pins) << "equal pins are kept once";
    EXPECT_NE(&cache.pins(other), &pins);
    EXPECT_EQ(labels(cache.pins(other).inputs), (Labels{"En", "X0", "X1", "X2"}));

    // A cache is tied to the catalog, profile and table it was made with, and callers have to make
    // a new one when this returns false.
    EXPECT_TRUE(cache.resolvesFor(catalog, "Braxo-P", profiles));
    EXPECT_FALSE(cache.resolvesFor(catalog, "Tarvik Uno", profiles));
    const PlcProfiles otherTable = PlcProfiles::fromBytes("[Braxo-P]\n", "Profiles.ini");
    EXPECT_FALSE(cache.resolvesFor(catalog, "Braxo-P", otherTable));
    // This catalog has the same content but is another object, which is enough for the cache not
    // to count as valid for it.
    BlockCatalog otherCatalog = miniCatalog();
    EXPECT_FALSE(cache.resolvesFor(otherCatalog, "Braxo-P", profiles));
}

} // namespace
} // namespace tarvik
