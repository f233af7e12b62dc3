/*
 * Checks that a project gives the same outputs whether it is simulated directly or compiled to an
 * image, decoded and simulated from that. Each test places blocks in a RoundTripProject, which
 * feeds every new block from earlier outputs, so the order of placement shapes the data flow.
 * RoundTrip then drives both simulators with the same inputs and compares them after each step. An
 * empty text means that no difference was found.
 */
#include "RoundTrip.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarvik::testing {
namespace {

// Step k runs at time 101 * k, so the last one, 299, runs at 30199.
constexpr int steps = 300;

/// The first difference between the project's and the image's run, empty when none.
std::string differenceOver(const RoundTripProject& built) {
    return RoundTrip(built.project).run(steps);
}

struct Family {
    const char* name;
    // Order matters: a block can only be fed by those listed before it, and a repeated type gets
    // other sources the second time.
    std::vector<std::string_view> types;
};

const Family families[] = {
    {"logic", {"And", "Or", "Xor", "Not", "Copy", "RS", "And", "RS"}},
    {"integer and long arithmetic",
     {"IAdd", "ISub", "IAnd",     "IOr",      "IXor", "INot", "INeg", "IInc", "IAbs",
      "LAdd", "LSub", "LAnd",     "LOr",      "LXor", "LNot", "LNeg", "LInc", "LAbs",
      "IMul", "Div",  "ILimiter", "LLimiter", "Shl",  "Sar",  "Ext",  "Ins",  "Bits2Int"}},
    {"floating point",
     {"FAdd", "FSub", "FMul", "FDiv", "FAbs", "FNeg", "FSin", "FCos", "FASin", "FACos", "FSqrt",
      "FMod"}},
    {"comparators", {"Comparator", "LComparator", "HystComparator", "InRange", "MCompare"}},
    {"timers and pulses",
     {"Timer", "PulseGen", "SinglePulse", "DelayFilter", "PulseLen", "Counter", "AdvCounter"}},
    {"switches, demultiplexers, set and move",
     {"ISwitch", "LSwitch", "FSwitch", "Switch2", "Switch8", "IDemux", "LDemux", "FDemux", "Set",
      "SetIdx", "Move", "Trigger"}},
    {"ramp, filter, mean and calibration", {"Ramp", "Filter", "Mean", "CalibTransf"}},
    {"heating control", {"Equitherm", "Valve", "WaterRegulator"}},
    {"calendar and system", {"DateTime", "DecodeDate", "EncodeDate", "SystemCmd", "WeekProgram"}},
};

TEST(RoundTripTest, EachFamilyRunsAlikeFromTheProjectAndFromItsImage) {
    for (const Family& family : families) {
        // A project of its own keeps one family's values from feeding the next.
        RoundTripProject built;
        built.place(family.types);
        EXPECT_EQ(differenceOver(built), "") << family.name;
    }
}

TEST(RoundTripTest, EveryBlockTypeWithARecordRunsAlike) {
    RoundTripProject built("Tarvik micro:bit");
    for (const BlockDef& def : RoundTripProject::catalog().baseBlocks()) {
        // Only types with a function id take part. They share one project, so chains also cross
        // the families.
        if (def.code && def.code->functionId) {
            // An input block is stimulus, not subject: its value comes from the board.
            built.place(def.type, !isBoardInput(def.type));
        }
    }
    EXPECT_EQ(differenceOver(built), "");
}

TEST(RoundTripTest, BlocksWithoutRecordsInsideFlowRegionsRunAlike) {
    // The project's simulator skips only blocks whose call takes an enable; the image jumps
    // over the whole region. Buffers, bit splits and variables have no call at all.
    RoundTripProject built;
    const QvnModule condition = built.place("If");
    // Replaces the automatic feed with digital channel 0, whose level varies from step to step, so
    // the region is both run and skipped.
    built.wire(RoundTripProject::digitalID, 0, condition.id(), 0);
    built.place(
        {"IAdd", "Yes", "Int2Bits", "IntVar", "Timer", "Else", "LAdd", "Yes", "EndIf", "INot"});
    EXPECT_EQ(differenceOver(built), "");
}

TEST(RoundTripTest, OverlappingCasesAllRunInTheProjectButOnlyTheFirstOnTheBoard) {
    RoundTripProject built;
    const QvnModule selector = built.place("Switch");
    // Analog channel 0 ranges from -1 to 8, which covers both Cases and Default. The value 2
    // matches both "1..3" and "2".
    built.wire(RoundTripProject::analogID, 0, selector.id(), 1);
    built.place("Case").node->setAttribute("1..3", "VALUE");
    built.place("ISub");
    built.place("Case").node->setAttribute("2", "VALUE");
    const QvnModule shadowed = built.place("IInc");
    built.place("Default");
    const QvnModule other = built.place("INeg");
    // Fed straight from the board, INeg cannot pick up the shadowed block's output, whose allowed
    // difference would otherwise spread to an output that is compared.
    built.wire(RoundTripProject::analogID, 1, other.id(), 1);
    built.place("EndSwitch");
    RoundTrip trip(built.project);
    const VarRef shadowedOnBoard = trip.program.outputs.at(shadowed.id()).at(0);
    // These flags keep the test from passing without ever reaching the overlap or the Default
    // branch.
    bool ranInProject = false;
    bool defaultRan = false;
    for (int k = 0; k < steps; ++k) {
        trip.step(k);
        ASSERT_EQ(trip.difference({shadowed.id()}), "") << "step " << k;
        ASSERT_EQ(trip.memory->read(shadowedOnBoard), SimValue(std::int16_t{0}))
            << "the board's table takes the first matching range only";
        const std::int16_t selected =
            trip.fromProject->inputValue(selector.id(), 1, false)->value.intValue();
        // A nonzero output while the selector is 2 shows that the second Case ran in the project,
        // although the board variable stays 0.
        ranInProject = ranInProject ||
                       (selected == 2 && trip.fromProject->outputValue(shadowed.id(), 0)->value !=
                                             SimValue(std::int16_t{0}));
        // Counts 4 to 8 only; -1 and 0 match no Case either but are not needed as proof.
        defaultRan = defaultRan || selected > 3;
    }
    EXPECT_TRUE(ranInProject) << "every Case that matches runs in the project's simulator";
    EXPECT_TRUE(defaultRan);
}

TEST(RoundTripTest, TypesWithoutRecordsLeaveTheOtherOutputsAlike) {
    RoundTripProject built;
    // The comparison walks the outputs that have a board variable, so IAdd and INot are placed
    // after other types to show that mixing them in disturbs nothing.
    built.place({"Yes", "Int2Bits", "BoolVar", "IntVar", "LongVar", "FloatVar", "Value", "Segment",
                 "Terminal", "IAdd", "Yes", "INot"});
    EXPECT_EQ(differenceOver(built), "");
}

} // namespace
} // namespace tarvik::testing
