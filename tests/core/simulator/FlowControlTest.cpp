/*
 * Checks which blocks run when If, Switch, Case and their ends divide a program into regions.
 * FlowProgram turns a list of words into a project, and its counters serve as probes: a counter
 * whose state grew during a tick was run. Most tests compare that pattern of runs with a row of
 * expected flags. Two tests bypass the project and call FlowControl directly on hand-built
 * modules, one for parsing case lists and one for compiled jumps, where the result is the index of
 * the next block.
 */
#include "SimulatorFixture.h"

#include "simulator/FlowControl.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using testing::ProjectBuilder;

/// Blocks placed one after the other (ids 1, 2, ... in execution order), written as words:
/// "If0" / "If1" an If with a constant condition, "Sw4" a Switch with selector 4, "Case:1,2" a
/// Case with its value list, "Count" / "Tally" counters, and the other flow blocks by name.
/// Gives the ids of the counters by their position in the list.
struct FlowProgram {
    // Ids count from 1 in word order, so a test can address the first block as module 1. The
    // prefix checks don't catch "EndIf" or "EndSwitch", as both begin with "End"; they fall
    // through to the last branch and are added by name.
    explicit FlowProgram(const std::vector<std::string>& words) {
        std::int64_t id = 0;
        for (const std::string& word : words) {
            ++id;
            if (word.starts_with("If")) {
                auto block = builder.add("If", id, 1);
                testing::setPin(block, "IN_PINS", 0, "VALUE", word.substr(2));
            } else if (word.starts_with("Sw")) {
                auto block = builder.add("Switch", id, 2);
                // Input 0 is the enable and input 1 the selector. The enable is on by default, and
                // a test that wants a disabled Switch overwrites it afterwards.
                testing::setPin(block, "IN_PINS", 0, "VALUE", "1");
                testing::setPin(block, "IN_PINS", 1, "VALUE", word.substr(2));
            } else if (word.starts_with("Case:")) {
                builder.add("Case", id).node->setAttribute(word.substr(5), "VALUE");
            } else if (word == "Count" || word == "Tally") {
                builder.add(word, id, word == "Count" ? 1 : 0, 0, 1);
                // Count has an enable input and Tally has none. The enable is held at 1, so a
                // Count that stands still was held back by its region and not by its own input.
                // Tally shows the opposite case: it keeps running inside a skipped region.
                if (word == "Count") {
                    testing::setPin(*builder.project.module(id), "IN_PINS", 0, "VALUE", "1");
                }
                counters.push_back(id);
            } else {
                builder.add(word, id);
            }
        }
    }

    /// For each counter in order, whether it ran in one tick at time `now`.
    std::vector<bool> ran(Simulator& sim, double now = 0) {
        // The state is compared across a single step rather than with zero, so the same simulator
        // can be asked again on later ticks.
        std::map<std::int64_t, std::int64_t> before;
        for (std::int64_t id : counters) {
            before[id] = sim.module(id)->state.get("n");
        }
        sim.step(now);
        std::vector<bool> result;
        for (std::int64_t id : counters) {
            result.push_back(sim.module(id)->state.get("n") > before[id]);
        }
        return result;
    }

    // Builds a new simulator for the call, so nothing learned in an earlier run carries over. Use
    // ran() with a kept simulator when two ticks must share state.
    std::vector<bool> runOnce() { return ran(*builder.build()); }

    ProjectBuilder builder;
    std::vector<std::int64_t> counters;
};

using Runs = std::vector<bool>;

TEST(FlowControlTest, RegionsSkipOnlyBlocksWhoseCallTakesAnEnable) {
    struct Case {
        std::vector<std::string> program;
        Runs ran;
    };
    // In the nested row the inner If1 can't reopen what If0 closed, and the first EndIf ends just
    // the inner region, so the Count after it is still skipped. Tally in the first row runs
    // despite If0 because its call has no enable to switch off.
    const Case cases[] = {
        {{"If0", "Count", "Tally", "EndIf", "Count"}, {false, true, true}},
        {{"If0", "Count", "Else", "Count", "EndIf"}, {false, true}},
        {{"If1", "Count", "Else", "Count", "EndIf"}, {true, false}},
        {{"If0", "If1", "Count", "EndIf", "Count", "EndIf", "Count"}, {false, false, true}},
        // An end of the wrong kind is ignored: the If stays open.
        {{"If0", "EndSwitch", "Count", "EndIf", "Count"}, {false, true}},
        // An Else with nothing open, or inside a Switch, changes nothing.
        {{"Else", "Count"}, {true}},
        {{"Sw1", "Case:1", "Count", "Else", "Count", "EndSwitch"}, {true, true}},
        {{"EndIf", "Case:1", "Default", "Count"}, {true}},
        // A region left open ends with the run.
        {{"If0", "Count"}, {false}},
    };
    for (const Case& c : cases) {
        FlowProgram program(c.program);
        EXPECT_EQ(program.runOnce(), c.ran) << ::testing::PrintToString(c.program);
    }
}

TEST(FlowControlTest, SwitchesRunEveryMatchingCaseAndOtherwiseTheDefault) {
    struct Case {
        std::vector<std::string> program;
        Runs ran;
    };
    // With selector 4 the list 1,2 fails, while 3..5 and 4 both match and both run: a match
    // doesn't end the Switch. Default then stays off because a case matched, and the Count after
    // EndSwitch runs again.
    const Case cases[] = {
        {{"Sw4", "Case:1,2", "Count", "Case:3..5", "Count", "Case:4", "Count", "Default", "Count",
          "EndSwitch", "Count"},
         {false, true, true, false, true}},
        {{"Sw9", "Case:1", "Count", "Case:2", "Count", "Default", "Count", "EndSwitch"},
         {false, false, true}},
        {{"Sw9", "Case:9", "Tally", "EndSwitch"}, {true}},
    };
    for (const Case& c : cases) {
        FlowProgram program(c.program);
        EXPECT_EQ(program.runOnce(), c.ran) << ::testing::PrintToString(c.program);
    }
}

TEST(FlowControlTest, ADefaultLearnsTheCasesAfterItFromTheNextRunOn) {
    // Case:9 stands behind Default. On the first tick Default has seen just Case:1 fail, so it
    // runs, and then Case:9 matches as well. On the second tick Case:9 is already known and
    // Default stays off.
    FlowProgram program(
        {"Sw9", "Case:1", "Count", "Default", "Count", "Case:9", "Count", "EndSwitch"});
    // Both ticks need the same simulator, since the known cases are kept between runs.
    auto sim = program.builder.build();
    EXPECT_EQ(program.ran(*sim, 0), (Runs{false, true, true}));
    EXPECT_EQ(program.ran(*sim, 101), (Runs{false, false, true}));
}

TEST(FlowControlTest, ADisabledOrFaultySwitchRunsNoCase) {
    FlowProgram disabled({"Sw2", "Case:2", "Count", "Default", "Count", "EndSwitch", "Count"});
    // Turning the enable off closes Default too, although the selector 2 would match Case:2. The
    // Count behind EndSwitch is outside the region and still runs.
    testing::setPin(*disabled.builder.project.module(1), "IN_PINS", 0, "VALUE", "0");
    EXPECT_EQ(disabled.runOnce(), (Runs{false, false, true}));

    FlowProgram faulty({"Sw2", "Case:4", "Count", "Default", "Count", "EndSwitch"});
    // ORDER 0 places the source ahead of the Switch in spite of its high id, so the faulty value
    // has arrived when the selector is read.
    faulty.builder.add("Fault", 100, 0, 0, 1).node->setAttribute("0", "ORDER");
    // Goes to input 1, the selector, whose wired value takes the place of the constant 2. It would
    // match Case:4 if it carried no error.
    faulty.builder.wire(100, 0, 1, 1);
    auto sim = faulty.builder.build();
    EXPECT_EQ(faulty.ran(*sim), (Runs{false, false})); // the value 4 carries error 5
}

TEST(FlowControlTest, SelectorsBecomeIntegersByTheSixteenBitRule) {
    struct Case {
        SimValue selector;
        Runs ran;
    };
    // 2.5 becomes 2 and true becomes 1. 65537 keeps its low 16 bits, 65537 - 65536 = 1, and so
    // selects Case:1.
    const Case cases[] = {
        {SimValue(2.5f), {true, false}},
        {SimValue(std::int32_t{65537}), {false, true}},
        {SimValue(true), {false, true}},
    };
    for (const Case& c : cases) {
        FlowProgram program({"Sw0", "Case:2", "Count", "Case:1", "Count", "EndSwitch"});
        program.builder.add("Src", 100, 0, 0, 4).node->setAttribute("0", "ORDER");
        // Picks the Src output that fits the selector's type: 3 for a float, 2 for a long, 0 for
        // the boolean.
        const int output = c.selector.type() == PinDataType::floating  ? 3
                           : c.selector.type() == PinDataType::longInt ? 2
                                                                       : 0;
        program.builder.wire(100, output, 1, 1);
        auto sim = program.builder.build();
        sim->setUserValue(100, output, c.selector);
        EXPECT_EQ(program.ran(*sim), c.ran) << c.selector.description();
    }
}

TEST(FlowControlTest, CaseListsHoldNumbersAndRanges) {
    struct Case {
        const char* list;
        std::vector<int> matching;
        std::vector<int> missing;
    };
    // An item that isn't a number matches nothing, not even 0, and an empty item between commas is
    // skipped. A range with an unreadable or smaller upper end shrinks to its first number: "2..x"
    // matches 2 and "7..3" matches 7. In "1..4..9" the upper end is 4, so 5 is missed.
    const Case cases[] = {
        {"a", {}, {0}},
        {"2..x", {2}, {3}},
        {"5 .. 8", {5, 8}, {4, 9}},
        {"-3..-1", {-3, -1}, {0, -4}},
        {"1,,2", {1, 2}, {0, 3}},
        {"7..3", {7}, {3, 5}},
        {"1..4..9", {4}, {5}},
        {"", {}, {0}},
    };
    for (const Case& c : cases) {
        SimModule::Setup setup;
        setup.type = "Case";
        setup.node = XmlNode::make("MODULE", {{"VALUE", c.list}});
        // The list is read from the module's element alone, so no simulator or Switch is needed.
        const SimModule module(std::move(setup), testing::testCatalog());
        for (int v : c.matching) {
            EXPECT_TRUE(FlowControl::caseMatches(module, v)) << c.list << " " << v;
        }
        for (int v : c.missing) {
            EXPECT_FALSE(FlowControl::caseMatches(module, v)) << c.list << " " << v;
        }
    }
    // The first VALUE child's text wins over the attribute.
    SimModule::Setup setup;
    setup.type = "Case";
    // The attribute says 1 and the child 6. Checking both shows that the child replaces the
    // attribute instead of adding to it.
    setup.node = XmlNode::make("MODULE", {{"VALUE", "1"}}, {XmlNode::make("VALUE", {}, {}, "6")});
    const SimModule module(std::move(setup), testing::testCatalog());
    EXPECT_TRUE(FlowControl::caseMatches(module, 6));
    EXPECT_FALSE(FlowControl::caseMatches(module, 1));
}

/// A module with inputs of constant values and a compiled jump.
std::unique_ptr<SimModule> jumpModule(std::vector<SimValue> inputs, SimJump jump) {
    // Inputs carry their values as constants, so the jump can read them without any wiring or a
    // run of other blocks.
    SimModule::Setup setup;
    setup.type = "Jump";
    for (const SimValue& value : inputs) {
        setup.inputs.push_back({"In", value.type(), value});
    }
    auto module = std::make_unique<SimModule>(std::move(setup), testing::testCatalog());
    // The jump isn't part of Setup, so it is filled in once the module exists.
    module->jump = std::move(jump);
    return module;
}

TEST(FlowControlTest, CompiledJumpsMoveTheRun) {
    // Each entry is a lowest value, a highest value and a target: 2 lies in 1..2 and goes to 7, 9
    // lies in 3..9 and goes to 8. The closing 20 is where the run continues when nothing matches
    // and no default is set.
    const SimJump table{SimJump::Kind::table, 0, {{1, 2, 7}, {3, 9, 8}}, std::nullopt, 20};
    SimJump withDefault = table;
    withDefault.defaultTarget = 11;
    const SimJump ifFalse{SimJump::Kind::ifFalse, 30, {}, std::nullopt, 0};
    struct Case {
        std::vector<SimValue> inputs;
        SimJump jump;
        std::size_t next;
    };
    // A disabled table goes to 20, and so does one without a selector, even though that row has a
    // default of 11. For ifFalse, a missing condition acts like a true one and the run moves on.
    const Case cases[] = {
        {{SimValue(true), SimValue(std::int16_t{2})}, table, 7},
        {{SimValue(true), SimValue(std::int16_t{9})}, table, 8},
        {{SimValue(true), SimValue(std::int16_t{10})}, table, 20},
        {{SimValue(true), SimValue(std::int16_t{10})}, withDefault, 11},
        {{SimValue(false), SimValue(std::int16_t{2})}, table, 20},
        {{SimValue(true)}, withDefault, 20},
        {{SimValue(false)}, ifFalse, 30},
        {{SimValue(true)}, ifFalse, 6},
        {{}, ifFalse, 6},
        {{}, SimJump{SimJump::Kind::always, 2, {}, std::nullopt, 0}, 2},
    };
    FlowControl flow;
    for (const Case& c : cases) {
        // The run stands at block 5, so 6 means simply carrying on with the next block. The
        // unconditional jump to 2 shows that targets may lie behind the current position.
        EXPECT_EQ(flow.jump(*jumpModule(c.inputs, c.jump), 5, nullptr), c.next);
    }
}

} // namespace
} // namespace tarvik
