/*
 * Tests the worked examples given to the AI: the shipped ones are built, compiled and described
 * again, while small made-up lists check how examples are decoded, picked by keywords for a task
 * and written out as a text section. The made-up examples come from example() and are never built,
 * so their plans matter only by their number of blocks.
 */
#include "ai/AIKnowledge.h"

#include "ai/PlanBuilder.h"
#include "ai/PlanDescriber.h"
#include "ai/PlanFormatError.h"
#include "catalog/BlockCatalog.h"
#include "compiler/PlcCompiler.h"
#include "project/QvnProject.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// The blocks all carry the same id and no wires, which is enough here because only their count is
// used to rank examples by size.
AIKnowledge::Example example(std::string title, std::string task, std::size_t blocks) {
    ProjectPlan plan;
    plan.blocks.assign(blocks, {"a", "Not", {}, {}, {}, {}, {}});
    return {std::move(title), std::move(task), "Braxo-P", plan};
}

std::vector<std::string> titles(const std::vector<AIKnowledge::Example>& list) {
    std::vector<std::string> names;
    for (const auto& e : list) {
        names.push_back(e.title);
    }
    return names;
}

// Every shipped example builds on a new project of its profile and compiles without errors, and
// its description builds back to the same plan.
TEST(WorkedExamplesTest, ShippedExamplesBuildAndCompile) {
    const auto& examples = AIKnowledge::examples();
    // An empty list would let the loop below pass without checking anything, so the test stops
    // here instead.
    ASSERT_GE(examples.size(), 6U);
    const BlockCatalog& catalog = BlockCatalog::shared();
    for (const AIKnowledge::Example& e : examples) {
        SCOPED_TRACE(e.title);
        QvnProject project(QvnProject::newProjectRoot(std::nullopt));
        project.root()->setAttribute(e.profile, "PROFILE");
        const std::string page = project.pages().front().caption();
        const PlanBuilder::Result built = PlanBuilder::buildPage(e.plan, project, page, catalog);
        EXPECT_EQ(built.errors, std::vector<std::string>{});
        const CompiledProgram program = PlcCompiler(project, catalog).compile();
        EXPECT_EQ(program.errors, std::vector<std::string>{});

        const ProjectPlan described = PlanDescriber::describe(page, project, catalog);
        QvnProject fresh(QvnProject::newProjectRoot(std::nullopt));
        fresh.root()->setAttribute(e.profile, "PROFILE");
        const std::string freshPage = fresh.pages().front().caption();
        EXPECT_EQ(PlanBuilder::buildPage(described, fresh, freshPage, catalog).errors,
                  std::vector<std::string>{});
        // Compares one description with another rather than with e.plan, so an example may be
        // written differently from what the describer would produce, as long as describing is
        // stable after one round.
        EXPECT_EQ(PlanDescriber::describe(freshPage, fresh, catalog).jsonText(),
                  described.jsonText());
    }
}

TEST(WorkedExamplesTest, Keywords) {
    // Words lose case and diacritics and are cut to six letters, so inflected forms meet:
    // SEMAFOREM gives semafo. Words of three letters or fewer, such as PLC, give no keyword.
    EXPECT_EQ(AIKnowledge::keywords("Tlačítko, SEMAFOREM a PLC!"),
              (std::set<std::string>{"tlacit", "semafo"}));
    EXPECT_EQ(AIKnowledge::keywords("tlacitko"), AIKnowledge::keywords("TLAČÍTKO"));
    EXPECT_TRUE(AIKnowledge::keywords("ab cde").empty());
}

TEST(WorkedExamplesTest, Choice) {
    // The last argument is the block count. Two entries share the title Semafor, with 9 blocks and
    // 1, and titles() cannot tell them apart.
    const std::vector<AIKnowledge::Example> list{example("Semafor", "křižovatka", 9),
                                                 example("Blikač", "blikání diody", 2),
                                                 example("Čítač", "počítání stisků tlačítka", 5),
                                                 example("Velký", "tlačítko", 12),
                                                 example("Malý", "nic", 1),
                                                 example("Semafor", "jiný", 1)};
    const struct {
        const char* task;
        std::size_t limit;
        std::vector<std::string> chosen;
    } cases[] = {
        {"SEMAFOR, tlačítko a čítač", 3, {"Čítač", "Semafor", "Semafor"}},
        {"tlačítko", 3, {"Čítač", "Velký"}},
        {"blikání", 3, {"Blikač", "Malý", "Semafor"}},
        {"PLC", 3, {"Malý", "Semafor", "Blikač"}},
        {"PLC", 1, {"Malý"}},
        {"semafor", 3, {"Semafor", "Semafor"}},
        {"blikač", 0, {}},
    };
    // A hit may come from the title or the task: Čítač leads the first case because it matches in
    // both. For blikání the single hit is filled up to the limit with the smallest examples, Malý
    // and the one-block Semafor, while tlačítko has two hits and stays at two. PLC has no keyword,
    // so size alone decides, and equal sizes keep their order in the list.
    for (const auto& c : cases) {
        EXPECT_EQ(titles(AIKnowledge::chooseExamples(c.task, c.limit, list)), c.chosen) << c.task;
    }
}

TEST(WorkedExamplesTest, SectionAndDecoding) {
    AIKnowledge::Example long_ = example("Dlouhá", std::string(950, 'a'), 0);
    const std::string school = AIKnowledge::examplesSection("Braxo-P", {long_});
    // The task of 950 letters is cut to 900. The example's profile is the one asked for, so the
    // heading has no sentence about another board; the ESP32 call below gets it.
    EXPECT_EQ(school, "# Vzorové projekty (maturitní úlohy uživatele, profil Braxo).\n## Dlouhá\n"
                      "Zadání: " +
                          std::string(900, 'a') + "\nŘešení: {\"blocks\":[],\"wires\":[]}");
    EXPECT_NE(AIKnowledge::examplesSection("ESP32", {long_})
                  .find("profil Braxo). Jsou psané pro jinou desku: převezmi z nich jen postup, "
                        "vstupy, výstupy a rozsahy hodnot ber výhradně z popisu desky výše.\n"),
              std::string::npos);
    EXPECT_EQ(AIKnowledge::examplesSection("Braxo-P", {}), "");

    // An unknown key such as extra is ignored, but a missing profile in the next call rejects the
    // text with PlanFormatError.
    EXPECT_EQ(AIKnowledge::decodeExamples(R"([{"title": "A", "task": "B", "profile": "C",
        "plan": {"blocks": [], "wires": []}, "extra": 1}])")
                  .size(),
              1U);
    EXPECT_THROW(AIKnowledge::decodeExamples(R"([{"title": "A", "task": "B",
        "plan": {"blocks": [], "wires": []}}])"),
                 PlanFormatError);
}

} // namespace
} // namespace tarvik
