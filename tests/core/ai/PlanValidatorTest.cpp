/*
 * Feeds hand-built plans to PlanValidator::problems and compares the complete list of Czech
 * messages, so wording, order and count are all fixed. The page test has at most one kind of flaw
 * per row, while the project test combines flaws to show the order of reporting. Both go through
 * the same overloaded call, and block() fills in only what the validator needs here.
 */
#include "ai/PlanValidator.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

ProjectPlan::Block block(std::string id) {
    return {std::move(id), "Not", {}, {}, {}, {}, {}};
}

// The limits are tried from both sides: 4000 wires and an id of 64 characters pass, 4001 and 65 do
// not. Control characters appear in messages as "?", and a long id is cut to 40 characters and an
// ellipsis. The literal after \x7F is split because "b" is a hex digit and would otherwise join
// the escape.
TEST(PlanValidatorTest, PagePlans) {
    const struct {
        std::vector<ProjectPlan::Block> blocks;
        std::size_t wires;
        std::vector<std::string> problems;
    } cases[] = {
        {{block("a"), block("Blikač")}, 4000, {}},
        {{block("a.b")}, 0, {"Id bloku \"a.b\" obsahuje tečku."}},
        {{block("a<b>")}, 0, {"Id bloku \"a<b>\" obsahuje řídicí znak nebo < či >."}},
        {{block("a\nb")}, 0, {"Id bloku \"a?b\" obsahuje řídicí znak nebo < či >."}},
        {{block("a\x7F"
                "b")},
         0,
         {"Id bloku \"a?b\" obsahuje řídicí znak nebo < či >."}},
        {{block(std::string(65, 'x'))},
         0,
         {"Id bloku \"" + std::string(40, 'x') + "…\" je delší než 64 znaků."}},
        {{block(std::string(64, 'x'))}, 0, {}},
        {{}, 4001, {"Plán má 4001 spojů, nejvýš lze 4000."}},
        {std::vector<ProjectPlan::Block>(1001, block("a")),
         0,
         {"Plán má 1001 bloků, nejvýš lze 1000."}},
    };
    for (const auto& c : cases) {
        ProjectPlan plan;
        plan.blocks = c.blocks;
        // The wires name blocks "a" and "b" even in rows without them, and no message about that
        // is expected.
        plan.wires.assign(c.wires, {"a.Q", "b.X"});
        EXPECT_EQ(PlanValidator::problems(plan), c.problems);
    }
}

TEST(PlanValidatorTest, ProjectPlans) {
    ProjectPlanSet plan;
    plan.pages = {{"Hlavní\t", {block("x.y")}, {}}};
    // The macro's pin is reported before anything on the pages.
    plan.macros = std::vector<ProjectPlanSet::Macro>{
        {"M", std::vector<ProjectPlanSet::Pin>{{"<in>", std::nullopt}}, {}, {}, {}, {}}};
    EXPECT_EQ(PlanValidator::problems(plan),
              (std::vector<std::string>{"Pin \"<in>\" obsahuje řídicí znak nebo < či >.",
                                        "List \"Hlavní?\" obsahuje řídicí znak nebo < či >.",
                                        "Id bloku \"x.y\" obsahuje tečku."}));
    ProjectPlanSet big;
    // 101 pages of 50 blocks give 5050, so one plan breaks both the block limit and the page
    // limit.
    big.pages.assign(101, {"A", std::vector<ProjectPlan::Block>(50, block("a")), {}});
    EXPECT_EQ(PlanValidator::problems(big),
              (std::vector<std::string>{"Plán projektu má 5050 bloků, nejvýš lze 5000.",
                                        "Plán projektu má 101 listů a maker, nejvýš lze 100."}));
}

} // namespace
} // namespace tarvik
