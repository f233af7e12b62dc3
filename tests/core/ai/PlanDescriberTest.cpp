/*
 * Checks PlanDescriber, which reads project pages back into a ProjectPlan, the reverse of
 * PlanBuilder. Most tests set up modules and wires directly, then compare block ids, values and
 * wire names. What the plan does not carry, such as macro calls, unknown blocks and wires from a
 * page outside the description, must be left out without breaking the rest, and a described plan
 * must build again into the same plan.
 */
#include "ai/PlanDescriber.h"

#include "ai/PlanBuilder.h"
#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvik {
namespace {

struct DescriberFixture : ::testing::Test {
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    const BlockCatalog& catalog = BlockCatalog::shared();

    DescriberFixture() { project.root()->setAttribute(std::string("Braxo-P"), "PROFILE"); }

    QvnModule add(const char* type, const std::string& page = "A") {
        return project.addModule(*catalog.blockOfType(type), page, {0, 0});
    }
    ProjectPlan describe(const std::optional<std::string>& page = "A") {
        return PlanDescriber::describe(page, project, catalog);
    }
    // Points into plan.blocks, so the plan must be a named object that outlives the pointer. Gives
    // null when no block has the id.
    const ProjectPlan::Block* block(const ProjectPlan& plan, const std::string& id) {
        for (const ProjectPlan::Block& b : plan.blocks) {
            if (b.id == id) {
                return &b;
            }
        }
        return nullptr;
    }
};

TEST_F(DescriberFixture, EmptyPageCarriesTheProjectsNameAndDescription) {
    project.root()->setAttribute(std::string("Vrata"), "NAME");
    project.root()->setAttribute(std::string(""), "DESCRIPTION");
    const ProjectPlan plan = describe();
    EXPECT_TRUE(plan.blocks.empty() && plan.wires.empty());
    EXPECT_EQ(plan.name, "Vrata");
    EXPECT_FALSE(plan.explanation);
    EXPECT_FALSE(plan.jsonText().empty());
}

TEST_F(DescriberFixture, IdsFromNames) {
    const QvnModule first = add("Not");
    const QvnModule second = add("Not");
    const QvnModule dotted = add("Not");
    const QvnModule unnamed = add("Not");
    first.node->setAttribute(std::string("A"), "NAME");
    second.node->setAttribute(std::string("A"), "NAME");
    dotted.node->setAttribute(std::string("x.y z"), "NAME");
    unnamed.node->setAttribute(std::nullopt, "NAME");
    const ProjectPlan plan = describe();
    ASSERT_EQ(plan.blocks.size(), 4U);
    EXPECT_EQ(plan.blocks[0].id, "A");
    // The first block keeps the plain name; a later one with the same name gets its module id
    // appended, so that wire ends stay unambiguous.
    EXPECT_EQ(plan.blocks[1].id, "A_" + std::to_string(second.id()));
    // Wire ends are written as block.pin, so a dot inside a name has to go. The space may stay.
    EXPECT_EQ(plan.blocks[2].id, "x_y z");
    EXPECT_EQ(plan.blocks[3].id, "b" + std::to_string(unnamed.id()));
}

TEST_F(DescriberFixture, ValuesThreadsInversionAndWires) {
    const QvnModule gen = add("PulseGen");
    gen.node->setAttribute(std::string("g"), "NAME");
    const auto inputs = gen.inputPins();
    // The generator's first inputs are En, Act and TOn: input 1 is inverted here, input 2 gets the
    // test values below, and input 0 a wire from page B.
    inputs[1].node->setAttribute(std::string("True"), "INVERTED");
    const QvnModule other = add("Not", "B");
    const QvnModule gate = add("Not");
    gate.node->setAttribute(std::string("n"), "NAME");
    // Thread 2 has the plan name Tick; 9 has none, so the gate is described without a thread.
    gate.node->setAttribute(std::string("9"), "THREAD_ID");
    gen.node->setAttribute(std::string("2"), "THREAD_ID");
    gen.node->setAttribute(std::string("3"), "MODE");
    project.addConnection({gen.id(), PinRef::Side::output, 1}, {gate.id(), PinRef::Side::input, 1});
    // This wire starts on page B. A description of page A has no block to name as its source, so
    // the wire is left out, and En is left out of set too because a wire feeds it.
    project.addConnection({other.id(), PinRef::Side::output, 0},
                          {gen.id(), PinRef::Side::input, 0});

    // A value becomes a number only if its whole text reads as a finite one. 0x10 gives 16 and
    // -2.5e1 gives -25, but a leading space or a dollar sign keeps the text. nan and inf stay text
    // too, since JSON has no such numbers.
    const struct {
        const char* value;
        std::optional<PlanValue> described;
    } cases[] = {
        {"0.0", PlanValue::number(0)},      {" 5", PlanValue::text(" 5")},
        {"$1F", PlanValue::text("$1F")},    {"0x10", PlanValue::number(16)},
        {"nan", PlanValue::text("nan")},    {"inf", PlanValue::text("inf")},
        {"-2.5e1", PlanValue::number(-25)}, {"Ahoj", PlanValue::text("Ahoj")},
    };
    for (const auto& c : cases) {
        inputs[2].node->setAttribute(std::string(c.value), "VALUE");
        const ProjectPlan plan = describe();
        const ProjectPlan::Block& g = *block(plan, "g");
        ASSERT_TRUE(g.set) << c.value;
        EXPECT_EQ(g.set->at("TOn"), *c.described) << c.value;
        EXPECT_FALSE(g.set->contains("En")) << "wired from another page";
        EXPECT_FALSE(plan.jsonText().empty()) << c.value;
    }
    const ProjectPlan plan = describe();
    const ProjectPlan::Block& g = *block(plan, "g");
    EXPECT_EQ(g.thread, "Tick");
    EXPECT_EQ(g.inv, std::vector<std::string>{"Act"});
    EXPECT_EQ(g.attr, (std::map<std::string, std::string>{{"MODE", "3"}}));
    EXPECT_FALSE(block(plan, "n")->thread);
    EXPECT_FALSE(block(plan, "n")->set) << "defaults are left out";
    EXPECT_EQ(plan.wires, (std::vector<std::vector<std::string>>{{"g.Out", "n.X"}}));
}

TEST_F(DescriberFixture, MacroCallsAndUnknownBlocksAreLeftOut) {
    project.addPage("*M");
    project.addMacroIOBlock("*M", {0, 0}, catalog);
    const QvnModule call = *project.addMacroBlock("M", "A", {0, 0}, catalog);
    const QvnModule gate = add("Not");
    const QvnModule unknown = add("Not");
    unknown.node->setAttribute(std::string("{00000000-0000-0000-0000-000000000000}"), "GUID");
    project.addConnection({gate.id(), PinRef::Side::output, 0},
                          {call.id(), PinRef::Side::input, 0});
    const ProjectPlan plan = describe();
    ASSERT_EQ(plan.blocks.size(), 1U);
    EXPECT_EQ(plan.blocks[0].type, "Not");
    // The gate's wire led to the macro call. With that block gone the wire must go as well, or the
    // plan would name an end that it does not contain.
    EXPECT_TRUE(plan.wires.empty());

    add("Not", "B");
    // The two blocks are the Not gates on pages A and B; the IO block on the macro page is not
    // counted.
    EXPECT_EQ(describe(std::nullopt).blocks.size(), 2U) << "every ordinary page";
}

// A plan built, described, built again on a fresh project and described again gives the same
// plan: what the describer writes, the builder reads back.
TEST_F(DescriberFixture, DescribedPlansBuildBackToThemselves) {
    // Between them the plans cover a thread, an inverted input, whole and fractional numbers, a
    // text value, an attribute and several wires at one block.
    const char* plans[] = {
        R"({"blocks": [{"id": "Tlacitko", "type": "8xDI"}, {"id": "Blikac", "type": "PulseGen",
            "thread": "Tick", "set": {"TOn": 500, "TOff": 250}, "inv": ["Act"]},
            {"id": "Svetlo", "type": "8xDO"}],
            "wires": [["Tlacitko.DI0", "Blikac.Act"], ["Blikac.Out", "Svetlo.DO6"]]})",
        R"({"blocks": [{"id": "Vstupy", "type": "8xDI"}, {"id": "Pamet", "type": "RS"},
            {"id": "Vystupy", "type": "8xDO"}],
            "wires": [["Vstupy.DI1", "Pamet.S"], ["Vstupy.DI2", "Pamet.R"],
                      ["Pamet.Q", "Vystupy.DO4"]]})",
        R"({"blocks": [{"id": "Start", "type": "8xDI"}, {"id": "Zpozdeni", "type": "Timer",
            "set": {"Dly": 3000}, "attr": {"MODE": "1"}},
            {"id": "Pocitadlo", "type": "Counter", "set": {"St": 2.5}},
            {"id": "Nastav", "type": "Set", "set": {"P2": 7, "X": "Ahoj"}}],
            "wires": [["Start.DI0", "Zpozdeni.In"], ["Zpozdeni.Q", "Pocitadlo.Tr"]]})",
    };
    for (const char* json : plans) {
        SCOPED_TRACE(json);
        QvnProject first(QvnProject::newProjectRoot(std::nullopt));
        first.root()->setAttribute(std::string("Braxo-P"), "PROFILE");
        const PlanBuilder::Result built =
            PlanBuilder::buildPage(ProjectPlan::decode(json), first, "A", catalog);
        EXPECT_TRUE(built.errors.empty()) << built.errors.front();
        const ProjectPlan described = PlanDescriber::describe("A", first, catalog);
        ASSERT_FALSE(described.jsonText().empty());

        // A fresh project, so nothing left from the first build can help the second one pass.
        QvnProject second(QvnProject::newProjectRoot(std::nullopt));
        second.root()->setAttribute(std::string("Braxo-P"), "PROFILE");
        const PlanBuilder::Result rebuilt = PlanBuilder::buildPage(described, second, "A", catalog);
        EXPECT_TRUE(rebuilt.errors.empty()) << rebuilt.errors.front();
        // The described plans are compared with each other, not with the JSON above, because
        // describing leaves out defaults and may differ from what was written by hand.
        EXPECT_EQ(PlanDescriber::describe("A", second, catalog).jsonText(), described.jsonText());
    }
}

TEST(PlanDescriberNumbers, FiniteNumbersOnly) {
    EXPECT_EQ(PlanDescriber::finiteNumber("+5"), 5);
    // Hexadecimal floats are accepted: 0x1p3 is 1 times 2 cubed, so with the sign the result is
    // -8.
    EXPECT_EQ(PlanDescriber::finiteNumber("-0x1p3"), -8);
    EXPECT_EQ(PlanDescriber::finiteNumber("1e3"), 1000);
    // Nothing may be left over or missing: a trailing space, a decimal comma, a double sign or 0x
    // without digits is refused. 1e999 is well formed but exceeds the range of a double.
    for (const char* text :
         {"", "+", "0x", "nan", "-inf", "infinity", "1e999", "5 ", "1,5", "+-1"}) {
        EXPECT_FALSE(PlanDescriber::finiteNumber(text)) << text;
    }
}

} // namespace
} // namespace tarvik
