/*
 * Checks which outputs BlockOutputs lists for a block, and of which type. Each test places blocks
 * with ProjectBuilder, flattens the project without allocating variables and compares names and
 * types in order. Pin outputs are named "v" plus their number, and hidden values the block keeps
 * for itself start with "h:". Types come from fixed rules per block type, from a code layout, from
 * the catalog pins or, for pins of any type, from the wire that feeds them.
 */
#include "compiler/BlockOutputs.h"

#include "CompilerFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing::flattened;
using testing::paramPin;
using testing::profilesWith;
using testing::ProjectBuilder;
using Output = BlockOutputs::Output;

constexpr PinDataType B = PinDataType::boolean;
constexpr PinDataType I = PinDataType::integer;
constexpr PinDataType L = PinDataType::longInt;
constexpr PinDataType F = PinDataType::floating;

// Returns the list by value because the context it was built from ends with this function. The key
// must name a block of the flattened program: flatModule gives null for other keys, and the result
// is dereferenced unchecked.
std::vector<Output> outputsOf(ProjectBuilder& builder, const ModuleKey& key) {
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    CompileContext context = flattened(builder, profiles, false);
    return BlockOutputs(context).outputs(*context.flatModule(key));
}

std::vector<PinDataType> typesOf(const std::vector<Output>& outputs) {
    std::vector<PinDataType> types;
    for (const Output& o : outputs) {
        types.push_back(o.type);
    }
    return types;
}

// The buffer gives one hidden integer per element, listed before the visible v0. With PINS_VISIBLE
// true in either letter case the length is the first parameter's VALUE, otherwise BUFFER_LENGTH. A
// length of 0 is raised to 1, and a missing or unreadable one becomes 12. In the case with
// BUFFER_LENGTH 7 and a parameter of 5, the pins are not visible, so 7 wins and 8 outputs are
// expected.
TEST(BlockOutputsTest, MeanBufferLength) {
    const struct {
        std::vector<XmlAttribute> attributes;
        std::optional<std::string> firstParam;
        std::size_t hidden;
    } cases[] = {{{{"PINS_VISIBLE", "true"}}, "5", 5},  {{{"PINS_VISIBLE", "TRUE"}}, "0", 1},
                 {{{"PINS_VISIBLE", "true"}}, "x", 12}, {{{"BUFFER_LENGTH", "0"}}, std::nullopt, 1},
                 {{{"BUFFER_LENGTH", "7"}}, "5", 7},    {{}, std::nullopt, 12}};
    for (const auto& c : cases) {
        ProjectBuilder builder;
        QvnModule mean = builder.add("Mean", 1, 1, 1, 1);
        for (const auto& [name, value] : c.attributes) {
            // setAttribute takes the value first and the name second, the reverse of the order in
            // the pair.
            mean.node->setAttribute(value, name);
        }
        if (c.firstParam) {
            paramPin(mean, 0).node->setAttribute(*c.firstParam, "VALUE");
        }
        const std::vector<Output> outputs = outputsOf(builder, {1});
        ASSERT_EQ(outputs.size(), c.hidden + 1);
        EXPECT_EQ(outputs.front(), (Output{"h:b0", I}));
        EXPECT_EQ(outputs.back(), (Output{"v0", I}));
    }
}

// These types ignore how many output pins the element has. DateTime is placed with 3 yet lists 5,
// and SOD_VISIBLE appends a long as the sixth. LDemux is placed with 1 and lists 4 longs without
// INPUT_COUNT, and a negative count gives an empty list. Yes has no outputs of its own.
TEST(BlockOutputsTest, FixedTypeRules) {
    ProjectBuilder builder;
    builder.add("DateTime", 1, 1, 0, 3);
    builder.add("DateTime", 2, 1, 0, 3).node->setAttribute("True", "SOD_VISIBLE");
    builder.add("LDemux", 3, 1, 0, 1);
    builder.add("LDemux", 4, 1, 0, 1).node->setAttribute("-2", "INPUT_COUNT");
    builder.add("Yes", 5, 1, 0, 1);
    EXPECT_EQ(typesOf(outputsOf(builder, {1})), (std::vector<PinDataType>{L, I, I, I, I}));
    EXPECT_EQ(typesOf(outputsOf(builder, {2})), (std::vector<PinDataType>{L, I, I, I, I, L}));
    EXPECT_EQ(typesOf(outputsOf(builder, {3})), (std::vector<PinDataType>{L, L, L, L}));
    EXPECT_TRUE(outputsOf(builder, {4}).empty());
    EXPECT_TRUE(outputsOf(builder, {5}).empty());
}

// Visible layout entries are used only as far as the element has pins, while the hidden one is
// listed in any case. Pins beyond the layout are appended after the hidden entry as longs, but
// their numbers go on from the visible ones, so four pins give v0, v1, h:s, v2, v3.
TEST(BlockOutputsTest, LayoutOutputsFollowTheOutputPins) {
    // Layout: visible bool a, visible float b, hidden long s.
    const struct {
        int pins;
        std::vector<Output> outputs;
    } cases[] = {
        {1, {{"v0", B}, {"h:s", L}}},
        {2, {{"v0", B}, {"v1", F}, {"h:s", L}}},
        {4, {{"v0", B}, {"v1", F}, {"h:s", L}, {"v2", L}, {"v3", L}}},
    };
    for (const auto& c : cases) {
        ProjectBuilder builder;
        builder.add("Layout3", 1, 1, 0, c.pins);
        EXPECT_EQ(outputsOf(builder, {1}), c.outputs) << c.pins;
    }
}

TEST(BlockOutputsTest, CatalogPinsAnyBecomesInt) {
    ProjectBuilder builder;
    builder.add("FAdd", 1, 2, 1, 1);
    builder.add("Copy", 2, 3, 0, 2);
    builder.add("Layout3", 3, 1, 0, 0);
    builder.add("Mystery", 4, 0, 0, 1);
    EXPECT_EQ(outputsOf(builder, {1}), (std::vector<Output>{{"v0", F}}));
    EXPECT_EQ(outputsOf(builder, {2}), (std::vector<Output>{{"v0", I}, {"v1", I}}));
    // With no output pins on the element, the hidden entry alone remains.
    EXPECT_EQ(outputsOf(builder, {3}), (std::vector<Output>{{"h:s", L}}));
}

TEST(BlockOutputsTest, TypesFollowYesAndCopyChains) {
    ProjectBuilder builder;
    builder.add("FAdd", 1, 2, 1, 1);
    builder.add("Copy", 2, 3, 0, 2);
    // Input 0 of Copy is En, so output n takes its type from input n + 1: input 2 decides v1.
    builder.wire(1, 0, 2, 2);
    // Copy 2 output 1 -> Yes 3 input 0 -> Yes 4 input 1.
    builder.add("Yes", 3, 2, 0, 2);
    builder.add("Yes", 4, 2, 0, 2);
    builder.wire(2, 1, 3, 0);
    // Yes has no En, so input n goes with output n. The type of v1 on block 4 is found through
    // input 1, then block 3's v0, then Copy's v1, and ends at the float output of FAdd.
    builder.wire(3, 0, 4, 1);
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    CompileContext context = flattened(builder, profiles, false);
    BlockOutputs outputs(context);
    EXPECT_EQ(outputs.outputType({2}, "v1"), F);
    EXPECT_EQ(outputs.outputType({4}, "v1"), F);
    // An output that cannot be traced falls back to integer instead of failing.
    EXPECT_EQ(outputs.outputType({4}, "v0"), I) << "unwired";
    EXPECT_EQ(outputs.outputType({99}, "v0"), I) << "not in the program";
    EXPECT_EQ(outputs.outputType({1}, "v7"), I) << "no such output";
}

TEST(BlockOutputsTest, InstancesOfAMacroShareOnlyOutputsTheirElementFixes) {
    // Macro "P": its input feeds Copy 21; DateTime 22 has the outputs its element gives.
    ProjectBuilder builder;
    builder.add("FAdd", 1, 2, 1, 1);
    builder.add("IAdd", 2, 2, 0, 1);
    builder.macro(10, "P", 1, 0);
    builder.macro(11, "P", 1, 0);
    builder.wire(1, 0, 10, 0);
    builder.wire(2, 0, 11, 0);
    builder.macroIO(20, "0", 0, 1, "*P");
    builder.add("Copy", 21, 2, 0, 1, "*P");
    builder.add("DateTime", 22, 1, 0, 3, "*P").node->setAttribute("True", "SOD_VISIBLE");
    // Both instances share this Copy element, but its input leads out through the macro's input to
    // FAdd for instance 10 and to IAdd for instance 11. Its type therefore has to be worked out
    // per instance.
    builder.wire(20, 0, 21, 1);
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    CompileContext context = flattened(builder, profiles, false);
    BlockOutputs outputs(context);
    for (const ModuleKey& key : {ModuleKey{10, 22}, ModuleKey{11, 22}}) {
        EXPECT_EQ(typesOf(outputs.outputs(*context.flatModule(key))),
                  (std::vector<PinDataType>{L, I, I, I, I, L}));
    }
    EXPECT_EQ(outputs.outputs(*context.flatModule({10, 21})), (std::vector<Output>{{"v0", F}}));
    EXPECT_EQ(outputs.outputs(*context.flatModule({11, 21})), (std::vector<Output>{{"v0", I}}));
    // Compares addresses, not contents: both instances must be given the very same list.
    EXPECT_EQ(&outputs.outputs(*context.flatModule({10, 22})),
              &outputs.outputs(*context.flatModule({11, 22})));
}

// Block 1 is the float source and blocks 2 to 1 + chain pass its type on. With 63 Yes blocks the
// search from the last one still reaches FAdd. One more puts the source out of reach, and the type
// falls back to integer.
TEST(BlockOutputsTest, SearchStopsAtDepth64) {
    const struct {
        int chain;
        PinDataType type;
    } cases[] = {{63, F}, {64, I}, {70, I}};
    for (const auto& c : cases) {
        ProjectBuilder builder;
        builder.add("FAdd", 1, 2, 1, 1);
        for (int i = 0; i < c.chain; ++i) {
            builder.add("Yes", 2 + i, 1, 0, 1);
            builder.wire(1 + i, 0, 2 + i, 0);
        }
        const PlcProfiles profiles = profilesWith("[Plain]\n");
        CompileContext context = flattened(builder, profiles, false);
        EXPECT_EQ(BlockOutputs(context).outputType({1 + c.chain}, "v0"), c.type) << c.chain;
    }
}

// The two blocks feed each other, so no source ever fixes the type. The search has to end by
// itself and give integer.
TEST(BlockOutputsTest, LoopsOfCopyBlocksEnd) {
    ProjectBuilder builder;
    builder.add("Copy", 1, 2, 0, 1);
    builder.add("Copy", 2, 2, 0, 1);
    builder.wire(1, 0, 2, 1);
    builder.wire(2, 0, 1, 1);
    EXPECT_EQ(outputsOf(builder, {1}), (std::vector<Output>{{"v0", I}}));
}

} // namespace
} // namespace tarvik
