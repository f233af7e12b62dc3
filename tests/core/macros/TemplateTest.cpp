/*
 * Pins down the template table and the services around it: block definitions, lookup by GUID and
 * by name, and placing an instance. Expected values are spelled out as text, with pinList() and
 * pinTexts() flattening pin lists into strings that compare in one step. The lookup tests put a
 * fake extension registry in place and inspect what it was asked, which shows when the built-in
 * table was enough.
 */
#include "macros/Template.h"

#include "MacroFixture.h"

#include <gtest/gtest.h>

#include <regex>

namespace tarvik {
namespace {

using testing::builtin;
using testing::FakeExtensions;
using testing::ScopedExtensions;
using testing::shippedCatalog;

// Gives for example "D 1, C 1, R 1", and an empty string for a side without pins, as with the
// parameters of Dice.
std::string pinList(const std::vector<MacroPin>& pins) {
    std::string text;
    for (const auto& pin : pins) {
        text += (text.empty() ? "" : ", ") + pin.name + " " + pin.type;
    }
    return text;
}

// GUIDs, names and pin order are fixed expectations here, because saved projects refer to
// templates by GUID and wires address pins by position.
TEST(TemplateTest, BuiltInTableHoldsTheSixTemplatesInOrder) {
    struct Case {
        const char* name;
        const char* guid;
        const char* title;
        const char* category;
        const char* inputs;
        const char* params;
        const char* outputs;
    };
    const Case cases[] = {
        {"Dice", "{96595A9D-FC1D-51AC-A0E4-6B0B0F4EF241}", "Hrací kostka", "Main/Other", "Hod 1",
         "", "Y I"},
        {"DFlipFlop", "{7E1D28FA-7B08-5708-9525-62381F29F584}", "Klopný obvod D", "Bool",
         "D 1, C 1, R 1", "", "Q 1, nQ 1"},
        {"JKFlipFlop", "{D1FDD625-148D-5EE1-A895-A5ADDD35738C}", "Klopný obvod JK", "Bool",
         "J 1, K 1, C 1, R 1", "", "Q 1, nQ 1"},
        {"TFlipFlop", "{964F07F3-96DC-5D11-B255-B2C6E4055A68}", "Klopný obvod T", "Bool",
         "T 1, C 1, R 1", "", "Q 1, nQ 1"},
        {"FLimiter", "{E606A46A-66B9-5438-9529-7141678EDAAC}", "Omezení rozsahu (Float)",
         "Main/Filters", "X F", "Min F, Max F", "Y F"},
        {"PID", "{6B5A9033-426F-5AFF-BAE1-48BBF7319C61}", "PID regulátor", "Thermostat",
         "SP F, PV F, Rst 1", "Kp F, Ki F, Kd F, Ts F, Min F, Max F", "Y F, E F"},
    };
    auto list = BuiltinMacros::templates();
    // Stops before the loop, which uses the same index for both lists.
    ASSERT_EQ(list.size(), std::size(cases));
    // Braces and upper-case digits are required here, although the GUID lookup also accepts lower
    // case.
    const std::regex guidForm("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto& t = list[i];
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(t.name, c.name);
        EXPECT_EQ(t.guid, c.guid);
        EXPECT_TRUE(std::regex_match(t.guid, guidForm));
        EXPECT_EQ(t.title, c.title);
        EXPECT_EQ(t.category, c.category);
        EXPECT_EQ(pinList(t.inputs), c.inputs);
        EXPECT_EQ(pinList(t.params), c.params);
        EXPECT_EQ(pinList(t.outputs), c.outputs);
        // None of the built-in templates carries one of these flags, and each has a function that
        // builds its network.
        EXPECT_FALSE(t.plus);
        EXPECT_FALSE(t.addon);
        EXPECT_FALSE(t.library);
        EXPECT_TRUE(t.build);
        // Every pin has its help text; no help for a pin the template lacks.
        std::size_t pins = t.inputs.size() + t.params.size() + t.outputs.size();
        // Equal counts catch superfluous texts, and the loop below catches missing ones.
        EXPECT_EQ(t.help.size(), pins);
        for (const auto* side : {&t.inputs, &t.params, &t.outputs}) {
            for (const auto& pin : *side) {
                EXPECT_TRUE(t.help.contains(pin.name)) << pin.name;
                EXPECT_FALSE(pin.origin);
            }
        }
    }
    // A few texts are compared literally, including their accented letters and symbols, as samples
    // of what users read.
    EXPECT_EQ(builtin("JKFlipFlop").help.at("C"), "Hodinový vstup: mění se při náběžné hraně");
    EXPECT_EQ(builtin("TFlipFlop").help.at("T"), "1 = při hraně C překlopit");
    EXPECT_EQ(builtin("PID").description,
              "Y = Kp·E + Ki·∫E dt − Kd·dPV/dt, omezené do Min…Max; E = SP − PV. Ts = perioda "
              "vlákna v sekundách (Tick 0,071 s, Idle 0,05 s, Timer 1 s). Rst = 1 vynuluje "
              "integrační složku.");
}

/// "abbr kind type default" of each pin of a definition.
std::vector<std::string> pinTexts(const BlockDef& def) {
    std::vector<std::string> texts;
    for (const auto& pin : def.pins) {
        const char* kind = pin.kind == PinKind::input       ? "in"
                           : pin.kind == PinKind::parameter ? "par"
                                                            : "out";
        const char* type = pin.type == PinDataType::boolean    ? "bool"
                           : pin.type == PinDataType::integer  ? "int"
                           : pin.type == PinDataType::longInt  ? "long"
                           : pin.type == PinDataType::floating ? "float"
                                                               : "any";
        EXPECT_EQ(pin.abbr, pin.name);
        EXPECT_FALSE(pin.variable);
        EXPECT_FALSE(pin.defaultCount);
        texts.push_back(pin.abbr + " " + kind + " " + type + " " + pin.defaultValue);
    }
    return texts;
}

// The order inputs, parameters, outputs matters, since the expected lists are compared position by
// position. Inputs default to 0 and outputs show "-".
TEST(TemplateTest, BlockDefListsInputsParamsOutputsWithHelpAndDefaults) {
    BlockDef flipFlop = builtin("DFlipFlop").blockDef();
    EXPECT_EQ(flipFlop.guid, "{7E1D28FA-7B08-5708-9525-62381F29F584}");
    EXPECT_EQ(flipFlop.type, "DFlipFlop");
    EXPECT_EQ(flipFlop.title, "Klopný obvod D");
    EXPECT_EQ(flipFlop.category, "Bool");
    // One check for four fields: it fails as soon as any of them is set.
    EXPECT_FALSE(flipFlop.functionId || flipFlop.typicalCounts || flipFlop.code || flipFlop.addon);
    EXPECT_EQ(pinTexts(flipFlop),
              (std::vector<std::string>{"D in bool 0", "C in bool 0", "R in bool 0", "Q out bool -",
                                        "nQ out bool -"}));
    EXPECT_EQ(flipFlop.pins.back().help, "Negovaný výstup");

    // Parameters bring their own defaults from the template where it has them: Kp 1, Ts 0.071 and
    // Max 100, the others 0.
    EXPECT_EQ(pinTexts(builtin("PID").blockDef()),
              (std::vector<std::string>{"SP in float 0", "PV in float 0", "Rst in bool 0",
                                        "Kp par float 1", "Ki par float 0", "Kd par float 0",
                                        "Ts par float 0.071", "Min par float 0",
                                        "Max par float 100", "Y out float -", "E out float -"}));
    EXPECT_EQ(pinTexts(builtin("Dice").blockDef()),
              (std::vector<std::string>{"Hod in bool 0", "Y out int -"}));
}

TEST(TemplateTest, TypeCodesOutsideFloatIntLongBecomeBool) {
    BuiltinMacros::Template t;
    t.inputs = {{"a", "F", {}}, {"b", "I", {}}, {"c", "L", {}},
                {"d", "1", {}}, {"e", "X", {}}, {"f", "", {}}};
    // Only "a" has a help text and only "b" a default, so the other pins show the fallbacks: an
    // empty help and the default 0.
    t.help = {{"a", "pomoc"}};
    t.defaults = {{"b", "5"}};
    BlockDef def = t.blockDef();
    EXPECT_EQ(pinTexts(def),
              (std::vector<std::string>{"a in float 0", "b in int 5", "c in long 0", "d in bool 0",
                                        "e in bool 0", "f in bool 0"}));
    EXPECT_EQ(def.pins[0].help, "pomoc");
    EXPECT_EQ(def.pins[1].help, "");
}

// The built-in table is searched first and the registry only after a miss.
TEST(TemplateTest, LookupByGUIDIgnoresCaseAndFallsBackToExtensions) {
    FakeExtensions fake;
    BuiltinMacros::Template extension;
    extension.name = "Blikac";
    extension.guid = "{abcdef00-0000-0000-0000-000000000001}";
    fake.list.push_back(extension);
    ScopedExtensions installed(fake);

    // The table stores this GUID in upper case and the query uses lower case.
    auto dice = BuiltinMacros::templateWithGUID("{96595a9d-fc1d-51ac-a0e4-6b0b0f4ef241}");
    ASSERT_TRUE(dice);
    EXPECT_EQ(dice->name, "Dice");
    // A hit in the built-in table must not reach the registry.
    EXPECT_TRUE(fake.askedGUIDs.empty());

    // Here the case is the other way round: the extension registered lower case and the query uses
    // upper case.
    auto found = BuiltinMacros::templateWithGUID("{ABCDEF00-0000-0000-0000-000000000001}");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, "Blikac");
    EXPECT_FALSE(BuiltinMacros::templateWithGUID("{00000000-0000-0000-0000-000000000000}"));
    EXPECT_FALSE(BuiltinMacros::templateWithGUID(""));
    // The three lookups after the dice missed the table, so each was passed on, the two without a
    // result included.
    EXPECT_EQ(fake.askedGUIDs.size(), 3u);
}

// Names must match exactly, unlike GUIDs: "dice" misses the built-in "Dice" and goes on to the
// registry unchanged.
TEST(TemplateTest, LookupByNameIsCaseSensitiveAndAsksTheExtensions) {
    FakeExtensions fake;
    {
        // The inner block ends the registration, so the checks after it run without a registry.
        ScopedExtensions installed(fake);
        ASSERT_TRUE(BuiltinMacros::templateNamed("Dice"));
        EXPECT_TRUE(fake.askedNames.empty());
        EXPECT_FALSE(BuiltinMacros::templateNamed("dice"));
        EXPECT_EQ(fake.askedNames, (std::vector<std::string>{"dice"}));
    }
    // Without an extension registry the built-in list is all there is.
    EXPECT_FALSE(BuiltinMacros::templateNamed("dice"));
    EXPECT_FALSE(BuiltinMacros::templateWithGUID("{ABCDEF00-0000-0000-0000-000000000001}"));
}

// The block is created from the catalog entry with the template's GUID, so a template the catalog
// does not know cannot be placed.
TEST(TemplateTest, AddInstancePlacesTheCatalogDefinitionOrNothing) {
    QvnProject project = testing::emptyProject();
    auto block = BuiltinMacros::addInstance(builtin("FLimiter"), project, "List 1", {100, 200},
                                            shippedCatalog());
    ASSERT_TRUE(block);
    EXPECT_EQ(block->guid(), builtin("FLimiter").guid);
    EXPECT_EQ(block->page(), "List 1");
    ASSERT_EQ(block->paramPins().size(), 2u);
    // The second parameter is Max, and its default of 100 has been carried into the new pin.
    EXPECT_EQ(block->paramPins()[1].value(), "100");

    // A copy of Dice that differs only in its GUID, so the failure can come from nothing else.
    BuiltinMacros::Template unknown = builtin("Dice");
    unknown.guid = "{00000000-0000-0000-0000-00000000DEAD}";
    EXPECT_FALSE(BuiltinMacros::addInstance(unknown, project, "List 1", {0, 0}, shippedCatalog()));
    // The refused call left nothing behind; the one block is the FLimiter from above.
    EXPECT_EQ(project.modules().size(), 1u);
}

} // namespace
} // namespace tarvik
