/*
 * Applies whole-project plans, with macros, pages and removals, through applyProjectPlan and
 * checks both the reported messages and the project that results. A plan is checked before
 * anything changes, then macros and pages are built, wires between pages are drawn, and wires from
 * pages the plan leaves alone are put back. The last tests call the helpers for macro interfaces
 * and single connections directly. The fixture keeps one Braxo-P project, which several tests
 * change with plan after plan.
 */
#include "ai/PlanBuilder.h"

#include "catalog/BlockCatalog.h"
#include "project/QvnProject.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvik {
namespace {

using Format = QvnProject::FileFormat;

struct ProjectPlanFixture : ::testing::Test {
    QvnProject project{QvnProject::newProjectRoot(std::nullopt)};
    const BlockCatalog& catalog = BlockCatalog::shared();

    // The profile belongs to the project, so a test that replaces the project has to set it again
    // if it depends on the board.
    ProjectPlanFixture() { project.root()->setAttribute(std::string("Braxo-P"), "PROFILE"); }

    PlanBuilder::ProjectResult apply(const char* json, bool newProject = false) {
        return PlanBuilder::applyProjectPlan(ProjectPlanSet::decode(json), project, newProject,
                                             catalog);
    }
    std::vector<std::string> captions() {
        std::vector<std::string> names;
        for (const QvnPage& page : project.pages()) {
            names.push_back(page.caption());
        }
        return names;
    }
    // Returns the first block of that name on any page, so the plans here keep the names they look
    // up unique.
    std::optional<QvnModule> named(const std::string& name) {
        for (const QvnModule& module : project.modules()) {
            if (module.name() == name) {
                return module;
            }
        }
        return std::nullopt;
    }
    // Counts wires into inputs only. Wires into parameters are kept in paramConnections and are
    // not included.
    std::size_t wiresInto(const QvnModule& module) {
        const auto wires = project.inputConnections();
        return static_cast<std::size_t>(
            std::count_if(wires.begin(), wires.end(),
                          [&](const auto& w) { return w.inModuleID() == module.id(); }));
    }
};

TEST_F(ProjectPlanFixture, BadPlansLeaveTheProjectUntouched) {
    // M occurs three times but is reported once, and "C*" is accepted because only a leading
    // asterisk is refused for a page. The valid entries next to the bad ones must not be built
    // either.
    const struct {
        const char* plan;
        std::vector<std::string> errors;
    } cases[] = {
        {"{}", {"Plán projektu nemá žádný list ani makro."}},
        {R"({"macros": [{"name": "M"}, {"name": "M"}, {"name": "M"}, {"name": "a*b"}, {"name": ""}]})",
         {"Makro je v plánu dvakrát.", "Neplatný název makra \"a*b\".",
          "Neplatný název makra \"\"."}},
        {R"({"pages": [{"name": "A"}, {"name": "A"}, {"name": "*B"}, {"name": "C*"}]})",
         {"List je v plánu dvakrát.",
          "Neplatný název listu \"*B\" (hvězdička na začátku patří jen makrům, ty jdou do "
          "\"macros\")."}},
    };
    // Comparing the serialised XML catches a change anywhere in the project. The cases share one
    // project, so the text from before the loop holds for each of them.
    const std::string before = project.data(Format::tarvikXML);
    for (const auto& c : cases) {
        const PlanBuilder::ProjectResult result = apply(c.plan);
        EXPECT_EQ(result.errors, c.errors) << c.plan;
        EXPECT_TRUE(result.pages.empty() && result.warnings.empty()) << c.plan;
        EXPECT_EQ(project.data(Format::tarvikXML), before) << c.plan;
    }
}

TEST_F(ProjectPlanFixture, Removals) {
    project.addPage("Vrata");
    project.addPage("*Vrata");
    project.addPage("*Jen");
    // "Vrata" is both a page and a macro, and the exact caption wins, so *Vrata stays. "Jen"
    // exists only as *Jen, so the name without the asterisk finds the macro. An unknown name is a
    // warning and does not stop the other removals.
    const PlanBuilder::ProjectResult result = apply(R"({"remove": ["Vrata", "Jen", "Nic"]})");
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(result.warnings,
              std::vector<std::string>{"List \"Nic\" k odebrání v projektu není."});
    const auto left = captions();
    EXPECT_EQ(std::count(left.begin(), left.end(), "*Vrata"), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), "Vrata"), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), "*Jen"), 0);
    apply(R"({"remove": ["*Vrata"]})");
    const auto after = captions();
    EXPECT_EQ(std::count(after.begin(), after.end(), "*Vrata"), 0);
}

TEST_F(ProjectPlanFixture, MacrosPagesAndWiresBetweenPages) {
    // The macro has to exist before the page, since block m takes its output Q from the macro's
    // interface. "dal" is on a later page, so its wire can only be drawn once both pages are
    // built. "g" belongs to the macro and cannot be reached from a page.
    const PlanBuilder::ProjectResult result = apply(R"({
        "macros": [{"name": "Blik", "inputs": [{"name": "En"}], "outputs": [{"name": "Q"}],
            "blocks": [{"id": "g", "type": "PulseGen"}],
            "wires": [["in.En", "g.Act"], ["g.Out", "out.Q"], ["g.Out", "vstupy.X"]]}],
        "pages": [
            {"name": "Hlavní", "blocks": [{"id": "m", "type": "Macro", "macro": "Blik"},
                                         {"id": "n", "type": "Not"}],
             "wires": [["m.Q", "n.X"], ["n.Q", "dal.X"], ["n.Q", "g.X"]]},
            {"name": "Druhý", "blocks": [{"id": "dal", "type": "Not"}]}]})");
    EXPECT_EQ(result.pages, (std::vector<std::string>{"*Blik", "Hlavní", "Druhý"}));
    // Each message carries the macro or page it comes from, and one bad wire does not stop the
    // rest from being built.
    EXPECT_EQ(result.errors,
              (std::vector<std::string>{"Makro Blik: Spoj do neznámého bloku \"vstupy\".",
                                        "List Hlavní: Spoj do neznámého bloku \"g\"."}));
    const QvnModule gen = *named("g");
    // Blocks inside a macro get thread id 0, which is not one of the numbers a page block can ask
    // for.
    EXPECT_EQ(gen.node->attribute("THREAD_ID"), "0");
    EXPECT_EQ(wiresInto(gen), 1U);
    EXPECT_EQ(wiresInto(*named("n")), 1U);
    EXPECT_EQ(wiresInto(*named("dal")), 1U) << "the wire between the pages is drawn";
}

TEST_F(ProjectPlanFixture, WiresFromUntouchedPagesComeBack) {
    apply(R"({"pages": [{"name": "Stálý", "blocks": [{"id": "zdroj", "type": "Not"}]},
        {"name": "Nový", "blocks": [{"id": "cil", "type": "RS"}, {"id": "druhy", "type": "RS"},
                                    {"id": "treti", "type": "RS"}]}]})");
    // Output 0 of a Not is Q and input 1 of an RS is S. The three wires start on the page that the
    // next plan does not mention and end on the one it rebuilds.
    project.addConnection({named("zdroj")->id(), PinRef::Side::output, 0},
                          {named("cil")->id(), PinRef::Side::input, 1});
    project.addConnection({named("zdroj")->id(), PinRef::Side::output, 0},
                          {named("druhy")->id(), PinRef::Side::input, 1});
    project.addConnection({named("zdroj")->id(), PinRef::Side::output, 0},
                          {named("treti")->id(), PinRef::Side::input, 1});
    // Each target meets a different fate: cil returns with S free and gets its wire back, druhy
    // has S taken by the plan's own wire from x, and treti is gone. The last two cost a warning
    // each, with the reason added when the block is missing.
    const PlanBuilder::ProjectResult result = apply(R"({"pages": [{"name": "Nový", "blocks": [
        {"id": "cil", "type": "RS"}, {"id": "druhy", "type": "RS"}, {"id": "x", "type": "Not"}],
        "wires": [["x.Q", "druhy.S"]]}]})");
    EXPECT_TRUE(result.errors.empty());
    EXPECT_EQ(result.warnings,
              (std::vector<std::string>{"Spoj zdroj.Q → druhy.S zanikl.",
                                        "Spoj zdroj.Q → treti.S zanikl (blok už není)."}));
    // Looked up by name again, because the blocks of the page were built anew.
    EXPECT_EQ(wiresInto(*named("cil")), 1U);
}

TEST_F(ProjectPlanFixture, NewProjects) {
    apply(R"({"macros": [{"name": "M", "inputs": [{"name": "A"}]}], "explanation": "Popis"})",
          true);
    // The start page of a new project does not survive next to the plan's macro, and the
    // explanation becomes the project description.
    EXPECT_EQ(captions(), std::vector<std::string>{"*M"});
    EXPECT_EQ(project.root()->attribute("DESCRIPTION"), "Popis");
    project = QvnProject(QvnProject::newProjectRoot(std::nullopt));
    // A plan that brings no page of its own must still leave the project with one.
    apply(R"({"remove": ["Nic"]})", true);
    EXPECT_EQ(captions().size(), 1U);
}

TEST_F(ProjectPlanFixture, MacroInterfaceKeepsPinsByName) {
    EXPECT_EQ(
        PlanBuilder::macroPins({{"b", "int"}, {"c", std::nullopt}}, {{"a", "1", 0}, {"b", "1", 1}}),
        (std::vector<MacroPin>{{"b", "I", 1}, {"c", "1", std::nullopt}}));
    apply(R"({"macros": [{"name": "M", "inputs": [{"name": "A"}], "params": [{"name": "P"}],
        "outputs": [{"name": "Q"}]}]})");
    // Runs on the existing macro page. The new plan has no params, so the old parameter block has
    // to be removed from the page and "par" must be missing from the result.
    const PlanBuilder::Known interface = PlanBuilder::buildMacroInterface(
        project, catalog, "*M",
        ProjectPlanSet::decode(R"({"macros": [{"name": "M", "inputs": [{"name": "A"}],
            "outputs": [{"name": "Q"}, {"name": "R", "type": "float"}]}]})")
            .macros->front());
    EXPECT_TRUE(interface.contains("in") && interface.contains("out"));
    EXPECT_FALSE(interface.contains("par"));
    EXPECT_FALSE(
        PlanBuilder::findMacroIOBlock(project.modules(), "*M", MacroIOKind::params, catalog));
    EXPECT_EQ(macroIOPins(interface.at("out")).size(), 2U);
}

TEST_F(ProjectPlanFixture, ConnectByLabels) {
    project.addPage("A");
    const QvnModule gate = project.addModule(*catalog.blockOfType("Not"), "A", {0, 0});
    const QvnModule mean = project.addModule(*catalog.blockOfType("Mean"), "A", {0, 0});
    const QvnModule timer = project.addModule(*catalog.blockOfType("RS"), "A", {0, 0});
    EXPECT_FALSE(PlanBuilder::connect(project, gate, "Q", timer, "S", "Braxo-P", catalog, false));
    // The second wire into S is refused, and unlike the message from buildPage this one ends
    // without the hint to use Or or ISwitch.
    EXPECT_EQ(PlanBuilder::connect(project, gate, "Q", timer, "S", "Braxo-P", catalog, false),
              "Do vstupu " + timer.name() +
                  ".S vede víc spojů – každý vstup může mít jen jeden zdroj.");
    // With true as the last argument a taken input is no error. The count of 1 at the end shows
    // that this call did not leave a second wire either.
    EXPECT_FALSE(PlanBuilder::connect(project, gate, "Q", timer, "S", "Braxo-P", catalog, true));
    EXPECT_EQ(PlanBuilder::connect(project, gate, "Y", timer, "S", "Braxo-P", catalog, false),
              "Blok " + gate.name() + " (Not) nemá výstup \"Y\". Výstupy: Q.");
    // The message lists the labels that do exist, so it also pins the order of Mean's inputs.
    EXPECT_EQ(PlanBuilder::connect(project, gate, "Q", mean, "Z", "Braxo-P", catalog, false),
              "Blok " + mean.name() + " (Mean) nemá vstup \"Z\". Vstupy: En, Tr, X.");
    EXPECT_EQ(project.inputConnections().size(), 1U);
}

TEST_F(ProjectPlanFixture, BoardPinDirections) {
    // Directions come from input wires, parameter wires and "set" values alike: DI0 and DI1 give
    // 112 + 1 + 2 = 115, and DO5 given only in "set" leaves 112 - 32 = 80. Pin 5 used both ways
    // stays an input, its bit is already set in 112, and only the error appears. The decimal 770
    // in the last plan is the same command as 0x302.
    const struct {
        const char* plan;
        const char* error;
        const char* warning;
    } cases[] = {
        {R"({"pages": [{"name": "A", "blocks": [{"id": "i", "type": "8xDI"},
             {"id": "s", "type": "Set"}], "wires": [["i.DI0", "s.X"], ["i.DI1", "s.P0"]]}]})",
         nullptr, "Přidán SystemCmd 0x302 (směr pinů, Tris = 115)."},
        {R"({"pages": [{"name": "A", "blocks": [{"id": "o", "type": "8xDO",
             "set": {"DO5": 1}}]}]})",
         nullptr, "Přidán SystemCmd 0x302 (směr pinů, Tris = 80)."},
        {R"({"pages": [{"name": "A", "blocks": [{"id": "i", "type": "8xDI"},
             {"id": "o", "type": "8xDO"}], "wires": [["i.DI5", "o.DO5"]]}]})",
         "Piny DIO5 jsou zároveň vstup (8xDI) i výstup (8xDO).", nullptr},
        {R"({"pages": [{"name": "A", "blocks": [{"id": "o", "type": "8xDO", "set": {"DO5": 1}},
             {"id": "c", "type": "SystemCmd", "set": {"Cmd": 770}}]}]})",
         nullptr, nullptr},
    };
    for (const auto& c : cases) {
        project = QvnProject(QvnProject::newProjectRoot(std::nullopt));
        // The fresh project has lost the profile set by the fixture's constructor, and the
        // direction step depends on it.
        project.root()->setAttribute(std::string("Braxo-P"), "PROFILE");
        const PlanBuilder::ProjectResult result = apply(c.plan);
        EXPECT_EQ(result.errors,
                  c.error ? std::vector<std::string>{c.error} : std::vector<std::string>{})
            << c.plan;
        EXPECT_EQ(result.warnings,
                  c.warning ? std::vector<std::string>{c.warning} : std::vector<std::string>{})
            << c.plan;
    }
    // The existing command block took the new directions.
    for (const QvnModule& module : project.modules()) {
        if (module.hasBlockType("SystemCmd", catalog)) {
            // The project is the one from the last case, where 80 was written into the plan's own
            // SystemCmd without a warning.
            EXPECT_EQ(module.paramPins()[0].value(), "80");
        }
    }
}

} // namespace
} // namespace tarvik
