/*
 * Checks which PLC variable the compiler gives to a block output: a bit of an int word, a whole
 * int word, a long slot or a float slot. Each test builds a small project, adds a profile written
 * as text and runs both through flattened(); the resulting context holds the variables, the
 * high-water marks and the messages. Blocks are added in the order of their ids, and the expected
 * numbers rest on that order.
 */
#include "compiler/VariableAllocator.h"

#include "CompilerFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing::flattened;
using testing::profilesWith;
using testing::ProjectBuilder;

std::optional<VarRef> var(const CompileContext& context, const ModuleKey& key,
                          std::string_view out) {
    return context.variable(key, out);
}

// Words 0 to 9 are reserved, so the first bit lands in word 10. maxInt is one past the highest
// word in use, hence 11.
TEST(VariableAllocatorTest, ReservedIntWordsAreSkipped) {
    ProjectBuilder builder;
    builder.add("And", 1, 3, 0, 1);
    const PlcProfiles profiles = profilesWith("[Plain]\nIntRamDataReserved=10\n");
    const CompileContext context = flattened(builder, profiles);
    EXPECT_EQ(var(context, {1}, "v0"), VarRef::bitOf(10, 0));
    EXPECT_EQ(context.maxInt, 11);
}

// Blocks 1 to 16 fill bits 0 to 15 of word 0 and block 17 opens word 1. The IAdd needs a whole
// word, so it cannot use the 15 bits left there and takes word 2.
TEST(VariableAllocatorTest, BitsFillWordsBeforeWholeWords) {
    ProjectBuilder builder;
    for (int id = 1; id <= 17; ++id) {
        builder.add("And", id, 3, 0, 1);
    }
    builder.add("IAdd", 18, 2, 0, 1);
    builder.add("LAdd", 19, 2, 0, 1);
    builder.add("FAdd", 20, 2, 1, 1);
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    const CompileContext context = flattened(builder, profiles);
    EXPECT_EQ(var(context, {16}, "v0"), VarRef::bitOf(0, 15));
    EXPECT_EQ(var(context, {17}, "v0"), VarRef::bitOf(1, 0));
    EXPECT_EQ(var(context, {18}, "v0"), VarRef::intWord(2));
    // Longs and floats are numbered in pools of their own, so both start at slot 0 although three
    // int words are in use.
    EXPECT_EQ(var(context, {19}, "v0"), VarRef::longSlot(0));
    EXPECT_EQ(var(context, {20}, "v0"), VarRef::floatSlot(0));
    EXPECT_EQ(context.maxInt, 3);
    EXPECT_EQ(context.maxLong, 1);
    EXPECT_EQ(context.maxFloat, 1);
}

// The reservation of 2000 is larger than the pool, so maxLong is held at its 1024 slots and
// nothing is left for the LAdd.
TEST(VariableAllocatorTest, ReservedLongsCanTakeTheWholePool) {
    ProjectBuilder builder;
    builder.add("LAdd", 1, 2, 0, 1);
    const PlcProfiles profiles = profilesWith("[Plain]\nLongRamDataReserved=2000\n");
    const CompileContext context = flattened(builder, profiles);
    EXPECT_FALSE(var(context, {1}, "v0"));
    EXPECT_EQ(context.maxLong, 1024);
    EXPECT_TRUE(context.errors.empty()) << "an exhausted pool is no message";
}

TEST(VariableAllocatorTest, DigitalInputsFollowTheMask) {
    ProjectBuilder builder;
    builder.add("And", 1, 3, 0, 1);
    // The mask is hexadecimal: $A is 1010 in binary, so the two outputs sit on bits 1 and 3, not
    // on 0 and 1. setAttribute takes the value before the name.
    builder.add("8xDI", 2, 1, 0, 2).node->setAttribute("$A", "PIN_MASK");
    builder.add("8xDI", 3, 1, 0, 8);
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    const CompileContext context = flattened(builder, profiles);
    // The And leaves 15 bits of word 0 free, yet each input block starts a word of its own: block
    // 2 gets word 1 and block 3 word 2.
    EXPECT_EQ(var(context, {1}, "v0"), VarRef::bitOf(0, 0));
    EXPECT_EQ(var(context, {2}, "v0"), VarRef::bitOf(1, 1));
    EXPECT_EQ(var(context, {2}, "v1"), VarRef::bitOf(1, 3));
    EXPECT_FALSE(var(context, {2}, "v2"));
    EXPECT_EQ(var(context, {2}, "word"), VarRef::intWord(1));
    EXPECT_EQ(var(context, {3}, "v7"), VarRef::bitOf(2, 7)) << "default mask 255";
}

// A wired Int2Bits uses up no word, because its bits are those of the IAdd result in word 0. That
// is why block 3, the next one to need a word, gets word 1.
TEST(VariableAllocatorTest, Int2BitsSharesTheWordOfItsSource) {
    ProjectBuilder builder;
    builder.add("IAdd", 1, 2, 0, 1);
    builder.add("Int2Bits", 2, 1, 0, 2);
    builder.add("Int2Bits", 3, 1, 0, 2);
    builder.wire(1, 0, 2, 0);
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    const CompileContext context = flattened(builder, profiles);
    EXPECT_EQ(var(context, {2}, "word"), VarRef::intWord(0));
    EXPECT_EQ(var(context, {2}, "v1"), VarRef::bitOf(0, 1));
    EXPECT_EQ(var(context, {1}, "v0"), VarRef::intWord(0));
    EXPECT_EQ(var(context, {3}, "word"), VarRef::intWord(1)) << "unwired: its own word only";
    ASSERT_NE(context.findOutputVars({3}), nullptr);
    EXPECT_EQ(context.findOutputVars({3})->size(), 3u);
}

// Sixteen outputs still fit. With 17 the block is not dropped as a whole: v0 to v15 keep their
// bits, v16 gets none and one message is added.
TEST(VariableAllocatorTest, Int2BitsWithMoreThanSixteenOutputsIsRefused) {
    const struct {
        int outputs;
        std::vector<std::string> errors;
    } cases[] = {
        {16, {}},
        {17, {"Blok Int2Bits1 [Int2Bits] má 17 výstupů, slovo jich má jen 16"}},
    };
    for (const auto& c : cases) {
        ProjectBuilder builder;
        builder.add("Int2Bits", 1, 1, 0, c.outputs);
        const PlcProfiles profiles = profilesWith("[Plain]\n");
        const CompileContext context = flattened(builder, profiles);
        EXPECT_EQ(var(context, {1}, "v15"), VarRef::bitOf(0, 15)) << c.outputs;
        EXPECT_FALSE(var(context, {1}, "v16")) << c.outputs;
        EXPECT_EQ(context.errors, c.errors) << c.outputs;
    }
}

// A Yes passes input n on to output n and shares the variable of its source. Block 1 stands before
// the IAdd that ends its chain, so one walk in flat order would not yet know the variable to
// share.
TEST(VariableAllocatorTest, YesChainsEndOnTheFirstRealSource) {
    // Flat order: Yes 1 <- Yes 2 <- IAdd 3; Yes 4 has an unwired input.
    ProjectBuilder builder;
    builder.add("Yes", 1, 2, 0, 2);
    builder.add("Yes", 2, 2, 0, 2);
    builder.add("IAdd", 3, 2, 0, 1);
    builder.add("Yes", 4, 1, 0, 1);
    builder.wire(2, 1, 1, 0);
    builder.wire(3, 0, 2, 1);
    // A loop of two Yes blocks gets nothing.
    builder.add("Yes", 5, 1, 0, 1);
    builder.add("Yes", 6, 1, 0, 1);
    // Going back from 5 leads to 6 and then to 5 again, so the search for a source has to notice
    // the loop or it would never end.
    builder.wire(5, 0, 6, 0);
    builder.wire(6, 0, 5, 0);
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    const CompileContext context = flattened(builder, profiles);
    EXPECT_EQ(var(context, {3}, "v0"), VarRef::intWord(0));
    EXPECT_EQ(var(context, {2}, "v1"), VarRef::intWord(0));
    EXPECT_EQ(var(context, {1}, "v0"), VarRef::intWord(0));
    EXPECT_FALSE(var(context, {1}, "v1"));
    EXPECT_FALSE(var(context, {4}, "v0"));
    EXPECT_FALSE(var(context, {5}, "v0"));
    EXPECT_FALSE(var(context, {6}, "v0"));
}

TEST(VariableAllocatorTest, CopyOutputsTakeWholeWords) {
    // An unwired Copy output is an int of its own: later bits never share its word.
    ProjectBuilder builder;
    builder.add("And", 1, 3, 0, 1);
    builder.add("Copy", 2, 3, 0, 2);
    builder.add("And", 3, 3, 0, 1);
    builder.wire(1, 0, 2, 2);
    const PlcProfiles profiles = profilesWith("[Plain]\n");
    const CompileContext context = flattened(builder, profiles);
    EXPECT_EQ(var(context, {1}, "v0"), VarRef::bitOf(0, 0));
    // Only the kind comes from the source: v1 is a new bit beside it, not bit 0 once more as it
    // would be behind a Yes.
    EXPECT_EQ(var(context, {2}, "v1"), VarRef::bitOf(0, 1)) << "follows its bool source";
    EXPECT_EQ(var(context, {3}, "v0"), VarRef::bitOf(0, 2));
    EXPECT_EQ(var(context, {2}, "v0"), VarRef::intWord(1));
}

// Bits stop at word 255, while whole int words go on to 4095 (see IntPoolRunsOut). With 255 words
// reserved, And1 to And16 fill word 255 and And17 is the first to fall into word 256.
TEST(VariableAllocatorTest, BitsBeyondWord255AreRefused) {
    const struct {
        const char* profile;
        int blocks;
        std::vector<std::string> errors;
    } cases[] = {
        {"IntRamDataReserved=255\n", 16, {}},
        {"IntRamDataReserved=255\n",
         17,
         {"Blok And17: bitový výstup by ležel ve slově 256, bity lze adresovat jen ve slovech "
          "0…255 – zmenšete projekt nebo IntRamDataReserved"}},
        // One message for the whole program: it names the first such block and counts them
        // all (And17-32 in word 256, And33-40 in word 257).
        {"IntRamDataReserved=255\n",
         40,
         {"Blok And17: bitový výstup by ležel ve slově 256, bity lze adresovat jen ve slovech "
          "0…255 – zmenšete projekt nebo IntRamDataReserved (bloků s takovým výstupem: 24)"}},
        {"IntRamDataReserved=300\n",
         1,
         {"Blok And1: bitový výstup by ležel ve slově 300, bity lze adresovat jen ve slovech "
          "0…255 – zmenšete projekt nebo IntRamDataReserved"}},
        {"IntRamDataReserved=-4\n", 1, {}},
    };
    for (const auto& c : cases) {
        ProjectBuilder builder;
        for (int id = 1; id <= c.blocks; ++id) {
            builder.add("And", id, 3, 0, 1);
        }
        const PlcProfiles profiles = profilesWith(std::string("[Plain]\n") + c.profile);
        EXPECT_EQ(flattened(builder, profiles).errors, c.errors) << c.profile << c.blocks;
    }
}

// Reserving 4095 words leaves just word 4095, the last of 4096, for the first IAdd.
TEST(VariableAllocatorTest, IntPoolRunsOut) {
    ProjectBuilder builder;
    builder.add("IAdd", 1, 2, 0, 1);
    builder.add("IAdd", 2, 2, 0, 1);
    const PlcProfiles profiles = profilesWith("[Plain]\nIntRamDataReserved=4095\n");
    const CompileContext context = flattened(builder, profiles);
    EXPECT_EQ(var(context, {1}, "v0"), VarRef::intWord(4095));
    EXPECT_FALSE(var(context, {2}, "v0"));
    EXPECT_EQ(context.maxInt, 4096);
}

} // namespace
} // namespace tarvik
