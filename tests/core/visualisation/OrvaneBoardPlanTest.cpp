/*
 * Exercises the plan that tells a board which signals to serve and where their values lie.
 * Bindings in the project's Orvane document choose block outputs, the program's table of outputs
 * gives their storage, and OrvaneBoardPlan::make joins the two into signals and addresses that
 * correspond by index. unstoredSignalNames reads the same inputs and names the bound outputs that
 * have no usable storage. Both work from the current project and program, so a test can bind again
 * and ask anew.
 */
#include "visualisation/OrvaneBoardPlan.h"

#include "catalog/BlockCatalog.h"
#include "compiler/CompiledProgram.h"
#include "core/support/TestProjectBuilder.h"
#include "project/QvnProject.h"

#include "DocumentBytes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using testing_support::bytes;

// A page element reduced to its binding, the part these tests vary.
nlohmann::json bound(std::int64_t module, int pin) {
    return {{"binding", {{"module", module}, {"pin", pin}}}};
}

// Blocks of the shipped catalog on one page and a compiled program whose table of outputs the
// test fills in by hand, so each case says exactly which outputs are stored where.
class OrvaneBoardPlanTest : public ::testing::Test {
protected:
    // The name matters where unstored outputs are reported, as it forms the first half of
    // "Motor.Q". outs has to cover the highest pin a test binds.
    void add(std::string_view type, std::int64_t id, std::string name, int outs = 1) {
        QvnModule block = builder.add(type, id, 0, 0, outs);
        block.node->setAttribute(std::move(name), "NAME");
    }
    // Replaces the whole document with a single page, so an earlier binding does not linger. The
    // settings in signals belong to a module and pin, not to an element.
    void bind(const nlohmann::json& elements,
              const nlohmann::json& signals = nlohmann::json::array()) {
        const std::string text =
            nlohmann::json{{"pages", {{{"elements", elements}}}}, {"signals", signals}}.dump();
        project.setOrvaneDocument(bytes(text));
    }
    std::optional<OrvaneBoardPlan> plan() { return OrvaneBoardPlan::make(project, program); }
    std::vector<std::string> unstored() {
        return OrvaneBoardPlan::unstoredSignalNames(project, program);
    }

    // Must stay above project, which refers into it: members are initialised in the order they are
    // declared.
    testing::TestProjectBuilder builder{BlockCatalog::shared(), "Braxo-P"};
    QvnProject& project = builder.project;
    // Outputs are looked up by block ID, then by pin; a test leaves an entry out to make that
    // output unstored.
    CompiledProgram program;
};

TEST_F(OrvaneBoardPlanTest, SeventyStoredOutputsGiveTheFirstSixtyFourInBindingOrder) {
    nlohmann::json elements = nlohmann::json::array();
    // Bound from the highest ID down, so binding order differs from ID order.
    for (int id = 70; id >= 1; --id) {
        add("IntVar", id, "V" + std::to_string(id));
        // The offset of 100 keeps address and ID apart, so a mix-up of the two would show.
        program.outputs[id][0] = VarRef::intWord(id + 100);
        elements.push_back(bound(id, 0));
    }
    bind(elements);

    const auto result = plan();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->signals.size(), OrvaneBoardPlan::maxSignals);
    ASSERT_EQ(result->addresses.size(), OrvaneBoardPlan::maxSignals);
    EXPECT_EQ(result->signals.front().key, "70.0");
    // The 64th binding counted down from 70 is 70 - 63 = 7, stored in word 107.
    EXPECT_EQ(result->signals.back().key, "7.0");
    EXPECT_EQ(result->addresses.front(), (BoardAddress{.kind = 1, .bit = 0, .index = 170}));
    EXPECT_EQ(result->addresses.back(), (BoardAddress{.kind = 1, .bit = 0, .index = 107}));
    // Blocks 6 to 1 fall out through the limit alone. They do have storage, so they are not
    // reported as unstored.
    EXPECT_TRUE(unstored().empty());
}

TEST_F(OrvaneBoardPlanTest, SignalsCarryTheirSettingsWritabilityAndAddress) {
    add("IntVar", 1, "Teplota");
    add("Timer", 2, "Motor", 2);
    add("FloatVar", 3, "Tlak");
    add("LongVar", 4, "Počet");
    // One output for each sort of storage; the addresses expected below distinguish them by kind,
    // and only the bit carries a bit number other than 0.
    program.outputs[1][0] = VarRef::intWord(5);
    program.outputs[2][1] = VarRef::bitOf(3, 7);
    program.outputs[3][0] = VarRef::floatSlot(2);
    program.outputs[4][0] = VarRef::longSlot(9);
    bind({bound(1, 0), bound(2, 1), bound(3, 0), bound(4, 0)},
         {{{"module", 1}, {"pin", 0}, {"k", 0.5}, {"q", -10}, {"min", 0}, {"max", 100}}});

    const auto result = plan();
    ASSERT_TRUE(result);
    const std::vector<OrvaneBoardSignal> signals{
        {.key = "1.0", .k = 0.5, .q = -10, .min = 0.0, .max = 100.0, .writable = true},
        // Without settings: k 1, q 0 and no limits; a timer is no variable block.
        {.key = "2.1", .k = 1, .q = 0, .min = std::nullopt, .max = std::nullopt, .writable = false},
        {.key = "3.0", .writable = true},
        {.key = "4.0", .writable = true}};
    EXPECT_EQ(result->signals, signals);
    const std::vector<BoardAddress> addresses{{.kind = 1, .bit = 0, .index = 5},
                                              {.kind = 0, .bit = 7, .index = 3},
                                              {.kind = 3, .bit = 0, .index = 2},
                                              {.kind = 2, .bit = 0, .index = 9}};
    // The order is that of the signals: the address at an index belongs to the signal at the same
    // index.
    EXPECT_EQ(result->addresses, addresses);
    EXPECT_EQ(result->signals[0].toJson(),
              nlohmann::json::parse(
                  R"({"key":"1.0","k":0.5,"q":-10,"min":0,"max":100,"writable":true})"));
    // Limits that are not set are left out of the JSON, not written as null.
    EXPECT_EQ(result->signals[1].toJson(),
              nlohmann::json::parse(R"({"key":"2.1","k":1,"q":0,"writable":false})"));
}

TEST_F(OrvaneBoardPlanTest, StationBindingsNeverEnterAPlan) {
    add("IntVar", 1, "A");
    add("IntVar", 2, "B");
    program.outputs[1][0] = VarRef::intWord(0);
    program.outputs[2][0] = VarRef::intWord(1);
    // Module 1, pin 0 is stored in this program, so only the station can be what keeps the binding
    // out.
    const nlohmann::json onStation{{"binding", {{"module", 1}, {"pin", 0}, {"station", "Hala"}}}};

    bind({onStation, bound(2, 0)});
    const auto result = plan();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->signals.size(), 1U);
    EXPECT_EQ(result->signals[0].key, "2.0");

    bind({onStation});
    EXPECT_FALSE(plan());
    // A station's output is not the board's to store, so it is not reported as unstored either.
    EXPECT_TRUE(unstored().empty());
}

TEST_F(OrvaneBoardPlanTest, UnstoredOutputsAreLeftOutAndNamed) {
    add("IntVar", 1, "Uložená");
    add("Timer", 2, "Motor", 2);
    add("IntVar", 3, "Mimo slovo");
    program.outputs[1][0] = VarRef::intWord(0);
    // Module 2 has a table entry, but not for pin 1; module 3's bit lies outside its word, which
    // no board address can name. Module 99 is no block of the project, so no signal.
    program.outputs[2][0] = VarRef::bitOf(0, 1);
    program.outputs[3][0] = VarRef::bitOf(4, 16);
    bind({bound(2, 1), bound(1, 0), bound(99, 0), bound(3, 0)});

    const auto result = plan();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->signals.size(), 1U);
    EXPECT_EQ(result->signals[0].key, "1.0");
    // Names consist of the block's name and the output's name and follow the order of the
    // bindings. Block 99 appears neither here nor in the plan.
    EXPECT_EQ(unstored(), (std::vector<std::string>{"Motor.Q", "Mimo slovo.Y"}));

    bind({bound(2, 1), bound(99, 0)});
    // With no stored output left there is no plan, yet the name is still given, so a caller can
    // say what is missing.
    EXPECT_FALSE(plan());
    EXPECT_EQ(unstored(), (std::vector<std::string>{"Motor.Q"}));
}

TEST_F(OrvaneBoardPlanTest, NoDocumentOrAnUnboundOneGivesNoPlan) {
    add("IntVar", 1, "A");
    program.outputs[1][0] = VarRef::intWord(0);
    // Three ways to have nothing bound follow: no document, an empty one, and a valid one whose
    // page has no elements. Block 1 is stored throughout, so storage alone does not make a plan.
    EXPECT_FALSE(plan());
    EXPECT_TRUE(unstored().empty());

    project.setOrvaneDocument(bytes(""));
    EXPECT_FALSE(plan());
    EXPECT_TRUE(unstored().empty());

    bind(nlohmann::json::array());
    EXPECT_FALSE(plan());
}

} // namespace
} // namespace tarvik
