/*
 * Takes plans through a project and back: PlanBuilder applies a plan to a new project and
 * PlanDescriber reads that project into a plan again. The first test does this twice and expects
 * the same text, which shows that nothing the describer writes is lost by the builder. The second
 * places modules directly, because it needs names that a plan's block ids could not carry, and
 * checks which ids the describer makes of them.
 */
#include "ai/PlanBuilder.h"
#include "ai/PlanDescriber.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Covers the features that have to survive the round trip: a macro with input, parameter and
// output, a call that sets its parameter, a block with its own thread, and a wire from "n" on the
// first page to "Svetla" on the second. Pins "En" and "Q" have no type on purpose.
const char* const projectPlan = R"({
    "name": "Vrata", "explanation": "Otevírá vrata.",
    "macros": [{"name": "Blik", "inputs": [{"name": "En"}], "params": [{"name": "T", "type": "int"}],
        "outputs": [{"name": "Q"}],
        "blocks": [{"id": "k", "type": "PulseGen", "set": {"TOff": 100}}],
        "wires": [["in.En", "k.Act"], ["par.T", "k.TOn"], ["k.Out", "out.Q"]]}],
    "pages": [
        {"name": "Hlavní", "blocks": [{"id": "Tlacitka", "type": "8xDI"},
            {"id": "m", "type": "Macro", "macro": "Blik", "set": {"T": 300}},
            {"id": "n", "type": "Not", "thread": "Tick"}],
         "wires": [["Tlacitka.DI0", "m.En"], ["m.Q", "n.X"]]},
        {"name": "Výstupy", "blocks": [{"id": "Svetla", "type": "8xDO"}],
         "wires": [["n.Q", "Svetla.DO6"]]}]})";

// Builds a project from a plan. The profile is set before the plan is applied, so the builder
// already finds it on the root.
QvnProject projectFrom(const ProjectPlanSet& plan) {
    QvnProject project(QvnProject::newProjectRoot(std::nullopt));
    project.root()->setAttribute(std::string("Braxo-P"), "PROFILE");
    const PlanBuilder::ProjectResult result =
        PlanBuilder::applyProjectPlan(plan, project, true, BlockCatalog::shared());
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(result.errors.empty()) << result.errors.front();
    return project;
}

TEST(ProjectDescriberTest, DescribesMacrosPagesAndWiresAcrossPages) {
    QvnProject project = projectFrom(ProjectPlanSet::decode(projectPlan));
    // The name is set by hand, so the check of plan.name covers only the describer. The
    // explanation is not, so it must have come through the project.
    project.root()->setAttribute(std::string("Vrata"), "NAME");
    const ProjectPlanSet plan = PlanDescriber::describeProject(project, BlockCatalog::shared());
    EXPECT_EQ(plan.name, "Vrata");
    EXPECT_EQ(plan.explanation, "Otevírá vrata.");
    EXPECT_FALSE(plan.remove);
    ASSERT_TRUE(plan.macros);
    const ProjectPlanSet::Macro& macro = plan.macros->front();
    EXPECT_EQ(macro.name, "Blik");
    EXPECT_EQ(macro.params, (std::vector<ProjectPlanSet::Pin>{{"T", "int"}}));
    // The source plan gave "Q" no type; the describer writes the default out as "bool".
    EXPECT_EQ(macro.outputs, (std::vector<ProjectPlanSet::Pin>{{"Q", "bool"}}));
    ASSERT_EQ(macro.blocks.size(), 1U);
    EXPECT_FALSE(macro.blocks[0].thread) << "macro blocks carry no thread";
    EXPECT_EQ(macro.wires, (std::vector<std::vector<std::string>>{
                               {"in.En", "k.Act"}, {"par.T", "k.TOn"}, {"k.Out", "out.Q"}}));
    ASSERT_EQ(plan.pages.size(), 2U);
    const ProjectPlanSet::Page& main = plan.pages[0];
    // The call is looked up by type, so the test does not depend on the order of blocks on the
    // page.
    const auto call = std::find_if(main.blocks.begin(), main.blocks.end(),
                                   [](const auto& b) { return b.type == "Macro"; });
    ASSERT_NE(call, main.blocks.end());
    EXPECT_EQ(call->macro, "Blik");
    EXPECT_EQ(call->set, (std::map<std::string, PlanValue>{{"T", PlanValue::number(300)}}));
    EXPECT_FALSE(call->attr);
    EXPECT_EQ(plan.pages[1].wires, (std::vector<std::vector<std::string>>{{"n.Q", "Svetla.DO6"}}))
        << "a wire between pages is listed once, on the target's page";

    // Applied to a new project and described again, the plan comes back unchanged.
    QvnProject again = projectFrom(plan);
    // The helper's new project needs the name again, otherwise the two texts could differ in it.
    again.root()->setAttribute(std::string("Vrata"), "NAME");
    EXPECT_EQ(PlanDescriber::describeProject(again, BlockCatalog::shared()).jsonText(),
              plan.jsonText());
}

// Block ids must be unique in the whole project, not just on one page, because wires may cross
// pages. The describer therefore has to change names that are reserved, contain a dot, are already
// taken or are absent.
TEST(ProjectDescriberTest, ProjectWideIds) {
    QvnProject project(QvnProject::newProjectRoot(std::nullopt));
    const BlockCatalog& catalog = BlockCatalog::shared();
    project.addPage("A");
    project.addPage("B");
    const QvnModule reserved = project.addModule(*catalog.blockOfType("Not"), "A", {0, 0});
    const QvnModule dotted = project.addModule(*catalog.blockOfType("Not"), "A", {0, 0});
    const QvnModule clash = project.addModule(*catalog.blockOfType("Not"), "B", {0, 0});
    const QvnModule unnamed = project.addModule(*catalog.blockOfType("Not"), "B", {0, 0});
    // "in" would be confused with a macro's own pins, as in "in.En", so the module number is
    // appended: module 5 would become "in_5". The dot separates block from pin, so "a.b" turns
    // into "a_b". That takes the name of the module on page B, which becomes "a_b_" and its
    // number. Without a name the id is "b" and the number.
    reserved.node->setAttribute(std::string("in"), "NAME");
    dotted.node->setAttribute(std::string("a.b"), "NAME");
    clash.node->setAttribute(std::string("a_b"), "NAME");
    unnamed.node->setAttribute(std::nullopt, "NAME");
    project.addConnection({dotted.id(), PinRef::Side::output, 0},
                          {clash.id(), PinRef::Side::input, 1});
    const ProjectPlanSet plan = PlanDescriber::describeProject(project, catalog);
    // A project without macros gives an absent list, not an empty one.
    EXPECT_FALSE(plan.macros);
    // The new project already has a page at index 0, so "A" and "B" are at 1 and 2.
    ASSERT_EQ(plan.pages.size(), 3U);
    const auto& a = plan.pages[1].blocks;
    const auto& b = plan.pages[2].blocks;
    EXPECT_EQ(a.at(0).id, "in_" + std::to_string(reserved.id()));
    EXPECT_EQ(a.at(1).id, "a_b");
    EXPECT_EQ(b.at(0).id, "a_b_" + std::to_string(clash.id()));
    EXPECT_EQ(b.at(1).id, "b" + std::to_string(unnamed.id()));
    EXPECT_TRUE(plan.pages[1].wires.empty());
    EXPECT_EQ(plan.pages[2].wires, (std::vector<std::vector<std::string>>{
                                       {"a_b.Q", "a_b_" + std::to_string(clash.id()) + ".X"}}));
}

} // namespace
} // namespace tarvik
