/*
 * Checks the advice that AIKnowledge gives about board channels in a plan, without building a
 * project. planPinProblems takes the plan's blocks, its wires, a profile name and the optional
 * task text, and returns one line for each channel that the board lacks or that the task gives no
 * reason to use. outputChannel, tested last, reads the channel number from a single wire end.
 */
#include "ai/AIKnowledge.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Wires = std::vector<std::vector<std::string>>;

// Fills only the id and the type. The other five members stay empty, and a test that needs "set"
// or "inv" assigns them afterwards.
ProjectPlan::Block block(std::string id, std::string type) {
    return {std::move(id), std::move(type), {}, {}, {}, {}, {}};
}

TEST(PlanPinChecksTest, OwnFirmwareChannelsMustExist) {
    const std::vector<ProjectPlan::Block> zari{block("Out", "8xDO")};
    // DO7 lies just past the last usable channel DO6 and gets a line, while the malformed end
    // "Out.DO5.x" adds none.
    EXPECT_EQ(AIKnowledge::planPinProblems(zari, {{"g.Q", "Out.DO7"}, {"g.Q", "Out.DO5.x"}},
                                           "ZariZez", std::nullopt),
              std::vector<std::string>{"Out.DO7: deska ZariZez tenhle kanál nemá, použitelné jsou "
                                       "DO0, DO1, DO2, DO3, DO4, DO5, DO6."});

    const std::vector<ProjectPlan::Block> pwm{block("P", "8xPWM")};
    // The same wire is wrong on one board and right on another: R4 starts at AO1, while Uno has
    // AO0 and so returns nothing.
    const Wires toAO0{{"g.Y", "P.AO0"}};
    EXPECT_EQ(AIKnowledge::planPinProblems(pwm, toAO0, "Tarvik R4", std::nullopt),
              std::vector<std::string>{
                  "P.AO0: deska Tarvik R4 tenhle kanál nemá, použitelné jsou AO1, AO2, AO3."});
    EXPECT_TRUE(AIKnowledge::planPinProblems(pwm, toAO0, "Tarvik Uno", std::nullopt).empty());
    EXPECT_EQ(AIKnowledge::planPinProblems(pwm, {{"g.Y", "P.AO6"}, {"g.Y", "P.AO7"}},
                                           "Tarvik micro:bit", "úloha")
                  .size(),
              1U);

    // Names from set and inv count like wired ones, in name order.
    ProjectPlan::Block inputs = block("In", "8xDI");
    inputs.set = std::map<std::string, PlanValue>{{"DI9", PlanValue::number(1)}};
    // "En" is an input of the block but no board channel, so of the three names only DI8 and DI9
    // give a line. No wires are passed, so both lines come from the block itself.
    inputs.inv = std::vector<std::string>{"DI8", "En"};
    const auto lines = AIKnowledge::planPinProblems({inputs}, {}, "Tarvik Uno", std::nullopt);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_TRUE(lines[0].starts_with("In.DI8: deska Tarvik Uno"));
    EXPECT_TRUE(lines[1].starts_with("In.DI9: "));
}

TEST(PlanPinChecksTest, SchoolBoardRules) {
    // o is the only 8xDO block, so only wires that lead into o count as driving a board pin.
    const std::vector<ProjectPlan::Block> blocks{block("g", "PulseGen"), block("o", "8xDO")};
    const char* communication = "DO1 je na Braxu komunikace, použij DO4–DO6 (LED) nebo DO14–DO19.";
    const char* segment = "DO2 rozsvítí segment displeje, použij DO4–DO6 (LED) nebo DO14–DO19.";
    // A channel named in the task is allowed: "DIO1", "pin 1" and "d2" count, but "do 1" does not,
    // and "DO10" must not pass for DO1. Words for the display or its dot permit segment pins in
    // any letter case. Without a task there is nothing to compare with, so no line appears. The
    // DO2 line also goes away when DO9 is wired too, or when o.DO2 is the source end of the wire.
    const struct {
        Wires wires;
        std::optional<std::string> task;
        std::vector<std::string> lines;
    } cases[] = {
        {{{"g.Out", "o.DO1"}}, "Blikej LED", {communication}},
        {{{"g.Out", "o.DO1"}}, std::nullopt, {}},
        {{{"g.Out", "o.DO1"}}, "Blikej na DIO1", {}},
        {{{"g.Out", "o.DO1"}}, "blikej na pin 1", {}},
        {{{"g.Out", "o.DO1"}}, "blikej na do 1", {communication}},
        {{{"g.Out", "o.DO1"}}, "blikej na DO10", {communication}},
        {{{"g.Out", "o.DO2"}}, "Blikej", {segment}},
        {{{"g.Out", "o.DO2"}, {"g.Out", "o.DO9"}}, "Blikej", {}},
        {{{"g.Out", "o.DO2"}}, "Rozsviť TEČKU", {}},
        {{{"g.Out", "o.DO2"}}, "Ukaž na Displeji", {}},
        {{{"g.Out", "o.DO2"}}, "Zapni d2", {}},
        {{{"o.DO2", "g.Act"}}, "Blikej", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AIKnowledge::planPinProblems(blocks, c.wires, "Braxo-P", c.task), c.lines)
            << c.task.value_or("(none)") << " " << c.wires[0][1];
    }
    // The LOGO! profile gets the same rules and the same wording as Braxo-P.
    EXPECT_EQ(AIKnowledge::planPinProblems(blocks, {{"g.Out", "o.DO0"}}, "Siemens LOGO! 8", "x"),
              std::vector<std::string>{
                  "DO0 je na Braxu komunikace, použij DO4–DO6 (LED) nebo DO14–DO19."});
}

TEST(PlanPinChecksTest, OutputChannelOfAnEndpoint) {
    const std::set<std::string, std::less<>> outputs{"o"};
    EXPECT_EQ(AIKnowledge::outputChannel("o.DO5", outputs), 5);
    // A plus sign before the number is accepted, so "DO+5" and "DO5" are the same channel.
    EXPECT_EQ(AIKnowledge::outputChannel("o.DO+5", outputs), 5);
    // Each end breaks one condition: a block outside the set, another prefix, no number, a third
    // part, an empty id, an empty pin name and a missing dot. All of them must give an empty
    // result and not channel 0, which is a real channel.
    for (const char* end : {"p.DO5", "o.DI5", "o.DO", "o.DO5.x", ".DO5", "o.", "oDO5"}) {
        EXPECT_FALSE(AIKnowledge::outputChannel(end, outputs)) << end;
    }
}

} // namespace
} // namespace tarvik
