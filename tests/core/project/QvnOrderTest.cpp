/*
 * Checks how applyOrder rewrites the ORDER of blocks in its four modes: renumbering, following the
 * wires, and going by position from the top or from the left. Each test builds a project as XML,
 * applies one mode and reads the outcome back as a compact text of block ids per thread. The
 * returned result tells whether the wires were free of loops and, if not, which block the loop was
 * met at.
 */
#include "project/QvnProject.h"

#include "ProjectFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Mode = QvnProject::OrderMode;
using testing::projectFromXml;

/// Block ids in execution order per thread, e.g. "1:3,2 2:4".
std::string executionOrder(QvnProject& project) {
    // The inner map is keyed by ORDER, so iterating it gives the execution order. Two blocks
    // sharing a thread and an ORDER would overwrite each other, and the missing id in the text
    // would then fail the test.
    std::map<std::string, std::map<std::int64_t, std::int64_t>> byThread;
    for (const auto& block : project.modules()) {
        // A block without a thread is filed under "-", which sorts before the digits, and one
        // without ORDER under -1, ahead of the numbered ones.
        byThread[block.node->attribute("THREAD_ID").value_or("-")]
                [block.node->intAttribute("ORDER").value_or(-1)] = block.id();
    }
    std::string text;
    for (const auto& [thread, orders] : byThread) {
        text += (text.empty() ? "" : " ") + thread + ":";
        bool first = true;
        for (const auto& [order, id] : orders) {
            text += (first ? "" : ",") + std::to_string(id);
            first = false;
        }
    }
    return text;
}

std::string withWires(std::string_view blocks, std::string_view wires) {
    return "<QVN_PROJ><PAGES><PAGE CAPTION=\"A\"/><PAGE CAPTION=\"B\"/></PAGES><MODULES>" +
           std::string(blocks) + "</MODULES><CONNECTIONS><IN_CONNECTIONS>" + std::string(wires) +
           "</IN_CONNECTIONS></CONNECTIONS></QVN_PROJ>";
}

// The feeding block comes first here, so wire(1, 2) means that 1 has to run before 2. Pin numbers
// play no part in the ordering and are all 0.
std::string wire(int from, int to) {
    return "<CONNECTION IN_MODULE_ID=\"" + std::to_string(to) +
           "\" IN_PIN_ID=\"0\" OUT_MODULE_ID=\"" + std::to_string(from) + "\" OUT_PIN_ID=\"0\"/>";
}

TEST(QvnOrderTest, RenumberKeepsTheOrderAndCountsPerThread) {
    auto project = projectFromXml(withWires(R"(
        <MODULE ID="1" ORDER="50" THREAD_ID="1"/><MODULE ID="2" ORDER="7" THREAD_ID="2"/>
        <MODULE ID="3" ORDER="7" THREAD_ID="1"/><MODULE ID="4" THREAD_ID="1"/>
        <MODULE ID="5" ORDER="3"/>)",
                                            ""));
    auto result = project.applyOrder(Mode::renumber);
    EXPECT_EQ(result.loopModuleID, 0);
    EXPECT_TRUE(result.acyclic);
    // Listed in document order. In thread 1, block 4 has no ORDER and goes first with 10, then
    // block 3 (7) gets 20 and block 1 (50) gets 30. Threads 2 and "-" each start again at 10.
    EXPECT_EQ(testing::blockAttributes(project, "ORDER"),
              (std::vector<std::string>{"30", "10", "20", "10", "10"}));
    EXPECT_EQ(executionOrder(project), "-:5 1:4,3,1 2:2");
}

TEST(QvnOrderTest, ReorderFollowsTheWiresAndReportsTheFirstBlockOfALoop) {
    struct Case {
        const char* name;
        std::string wires;
        std::string order;
        std::int64_t loopModuleID;
        bool acyclic;
    };
    // Blocks 1..4 start in the order 4, 3, 2, 1 (ORDER 10, 20, 30, 40 from block 4 down).
    const Case cases[] = {
        {"no wires", "", "1:4,3,2,1", 0, true},
        {"chain", wire(1, 2) + wire(2, 3) + wire(3, 4), "1:1,2,3,4", 0, true},
        {"feeders first, else current order", wire(1, 3), "1:4,2,1,3", 0, true},
        {"two feeders", wire(4, 2) + wire(1, 2), "1:4,3,1,2", 0, true},
        {"loop", wire(2, 3) + wire(3, 2) + wire(4, 2), "1:4,1,3,2", 3, false},
        {"loop after a chain", wire(1, 2) + wire(2, 1) + wire(3, 4), "1:3,4,2,1", 2, false},
        {"wire into itself", wire(4, 4), "1:3,2,1,4", 4, false},
        {"unknown block", wire(9, 4), "1:4,3,2,1", 0, true},
    };
    for (const auto& c : cases) {
        // Each case needs its own project, because applyOrder overwrites the ORDER values that the
        // next case starts from.
        auto project = projectFromXml(withWires(R"(
            <MODULE ID="1" ORDER="40" THREAD_ID="1"/><MODULE ID="2" ORDER="30" THREAD_ID="1"/>
            <MODULE ID="3" ORDER="20" THREAD_ID="1"/><MODULE ID="4" ORDER="10" THREAD_ID="1"/>)",
                                                c.wires));
        auto result = project.applyOrder(Mode::reorder);
        EXPECT_EQ(executionOrder(project), c.order) << c.name;
        EXPECT_EQ(result.loopModuleID, c.loopModuleID) << c.name;
        EXPECT_EQ(result.acyclic, c.acyclic) << c.name;
    }
}

TEST(QvnOrderTest, ParameterWiresCountAsFlow) {
    auto project = projectFromXml(R"(<QVN_PROJ><MODULES>
        <MODULE ID="1" ORDER="20" THREAD_ID="1"/><MODULE ID="2" ORDER="10" THREAD_ID="1"/>
        </MODULES><CONNECTIONS><PARAM_CONNECTIONS>
        <CONNECTION IN_MODULE_ID="2" IN_PIN_ID="0" OUT_MODULE_ID="1" OUT_PIN_ID="0"/>
        </PARAM_CONNECTIONS></CONNECTIONS></QVN_PROJ>)");
    // By ORDER alone block 2 would run first; the parameter wire from 1 to 2 turns that round.
    EXPECT_TRUE(project.applyOrder(Mode::reorder).acyclic);
    EXPECT_EQ(executionOrder(project), "1:1,2");
}

TEST(QvnOrderTest, PositionModesGoByPageThenCoordinates) {
    // Block 6 sits on a page the project does not list, so it comes last.
    const char* blocks = R"(
        <MODULE ID="1" PAGE="B" X="0" Y="0" ORDER="10" THREAD_ID="1"/>
        <MODULE ID="2" PAGE="A" X="100" Y="50" ORDER="20" THREAD_ID="1"/>
        <MODULE ID="3" PAGE="A" X="50" Y="100" ORDER="30" THREAD_ID="1"/>
        <MODULE ID="4" PAGE="A" X="100" Y="100" ORDER="40" THREAD_ID="1"/>
        <MODULE ID="6" PAGE="C" X="0" Y="0" ORDER="50" THREAD_ID="1"/>
        <MODULE ID="5" PAGE="A" X="100" Y="100" ORDER="60" THREAD_ID="1"/>)";
    struct Case {
        Mode mode;
        const char* order;
    };
    // The page outranks the coordinates: block 1 at 0,0 on page B still follows all of page A.
    // From the top, Y decides before X, so 2 (Y 50) precedes 3 (Y 100); from the left, X decides
    // first, so 3 (X 50) precedes 2 (X 100). Blocks 4 and 5 share one position, and 4 stays ahead.
    const Case cases[] = {
        {Mode::fromTop, "1:2,3,4,5,1,6"},
        {Mode::fromLeft, "1:3,2,4,5,1,6"},
    };
    for (const auto& c : cases) {
        auto project = projectFromXml(withWires(blocks, ""));
        EXPECT_TRUE(project.applyOrder(c.mode).acyclic);
        EXPECT_EQ(executionOrder(project), c.order);
    }
}

} // namespace
} // namespace tarvik
