/*
 * Checks the simulator's value rules with small tables: how a float, int, long or bool reads at
 * another width, when it counts as true, when two values are equal, and how values come from text
 * and turn into it. The rows share no state, so one can be added without touching the others.
 * Number text is tested on its own at the end, because pin texts tolerate surrounding blanks that
 * the parser itself refuses. The locale test changes process-wide state and has to put it back.
 */
#include "simulator/SimValue.h"
#include "SimulatorFixture.h"
#include "simulator/NumberText.h"
#include "simulator/PinState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <optional>
#include <string>

namespace tarvik {
namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// The float is rounded first, ties going to the even neighbour, and is then cut to the target
// width: 40000.7 becomes 40001, which as an int is 40001 - 65536 = -25535. 3e9 is too large for a
// long as well and gives 3000000000 - 4294967296 = -1294967296.
TEST(SimValueTest, FloatsBecomeIntegersRoundingHalfToEvenAndWrapping) {
    struct Case {
        float value;
        std::int16_t asInt;
        std::int32_t asLong;
    };
    const Case cases[] = {
        {2.5f, 2, 2},
        {3.5f, 4, 4},
        {-2.5f, -2, -2},
        {1.5f, 2, 2},
        {40000.7f, -25535, 40001},
        {70000.0f, 4464, 70000},
        {1e30f, -1, -1}, // saturated to the largest 64-bit integer, low bits all ones
        {-1e30f, 0, 0},  // the smallest 64-bit integer has no low bits set
        {nan, 0, 0},
        {3e9f, 24064, -1294967296},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SimValue(c.value).intValue(), c.asInt) << c.value;
        EXPECT_EQ(SimValue(c.value).longValue(), c.asLong) << c.value;
        // Equality compares types too, so these two lines also show that the result really holds
        // an int, for a pin of type any as well.
        EXPECT_EQ(SimValue(c.value).converted(PinDataType::integer), SimValue(c.asInt));
        EXPECT_EQ(SimValue(c.value).converted(PinDataType::any), SimValue(c.asInt));
    }
}

TEST(SimValueTest, IntegerWidthsAndBitsConvert) {
    EXPECT_EQ(SimValue(std::int32_t{70000}).intValue(), 4464);
    EXPECT_EQ(SimValue(std::int32_t{65537}).intValue(), 1);
    EXPECT_EQ(SimValue(std::int16_t{-5}).longValue(), -5);
    EXPECT_EQ(SimValue(true).intValue(), 1);
    EXPECT_EQ(SimValue(true).floatValue(), 1.0f);
    // 16777217 is 2^24 + 1, one more than a float's 24-bit significand can hold, so it rounds to
    // 16777216.
    EXPECT_EQ(SimValue(std::int32_t{16777217}).floatValue(), 16777216.0f);
    // As a number integers stay exact, where a float would round them.
    EXPECT_EQ(SimValue(std::int32_t{16777217}).number(), 16777217.0);
    EXPECT_EQ(SimValue(std::int32_t{INT32_MIN + 1}).number(), -2147483647.0);
    EXPECT_EQ(SimValue(true).number(), 1.0);
    EXPECT_EQ(SimValue(2.5f).number(), 2.5);
    EXPECT_EQ(SimValue(std::int16_t{7}).converted(PinDataType::boolean), SimValue(true));
    EXPECT_EQ(SimValue(2.5f).converted(PinDataType::longInt), SimValue(std::int32_t{2}));
}

// Truth has to test all 32 bits of a long: 65536 has a zero low word and reads as int 0, yet it is
// true. In 0x1FFFF the low word is 0xFFFF, so the int is -1 while the long stays 131071.
TEST(SimValueTest, ReadsOfEveryWidthLookAtTheWholeValue) {
    struct Case {
        const char* what;
        SimValue value;
        bool truth;
        std::int16_t asInt;
        std::int32_t asLong;
        float asFloat;
    };
    const Case cases[] = {
        {"long with zero low word", SimValue(std::int32_t{65536}), true, 0, 65536, 65536.0f},
        {"negative long with zero low word", SimValue(std::int32_t{-65536}), true, 0, -65536,
         -65536.0f},
        {"long low word -1", SimValue(std::int32_t{0x1FFFF}), true, -1, 0x1FFFF, 131071.0f},
        {"lowest long", SimValue(std::int32_t{INT32_MIN}), true, 0, INT32_MIN, -2147483648.0f},
        {"negative int", SimValue(std::int16_t{-1}), true, -1, -1, -1.0f},
        {"lowest int", SimValue(std::int16_t{INT16_MIN}), true, INT16_MIN, INT16_MIN, -32768.0f},
        {"false", SimValue(false), false, 0, 0, 0.0f},
        {"negative zero", SimValue(-0.0f), false, 0, 0, -0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.isTrue(), c.truth) << c.what;
        EXPECT_EQ(c.value.intValue(), c.asInt) << c.what;
        EXPECT_EQ(c.value.longValue(), c.asLong) << c.what;
        EXPECT_EQ(c.value.floatValue(), c.asFloat) << c.what;
    }
}

// The flag passed to isTrue negates the answer, which makes -0.0f true and 3 false.
TEST(SimValueTest, TruthTreatsBothFloatZerosAsFalseAndNaNAsTrue) {
    EXPECT_FALSE(SimValue(0.0f).isTrue());
    EXPECT_FALSE(SimValue(-0.0f).isTrue());
    EXPECT_TRUE(SimValue(nan).isTrue());
    EXPECT_TRUE(SimValue(-0.0f).isTrue(true));
    EXPECT_FALSE(SimValue(std::int32_t{3}).isTrue(true));
    EXPECT_FALSE(SimValue(std::int16_t{0}).isTrue());
}

// The type is part of the value: int 1 and long 1 differ although their numbers match. This lets
// the other tests check type and number in one comparison. Floats follow the usual floating-point
// rules, so NaN differs even from itself.
TEST(SimValueTest, EqualityNeedsTheSameType) {
    EXPECT_NE(SimValue(std::int16_t{0}), SimValue(false));
    EXPECT_NE(SimValue(std::int16_t{1}), SimValue(std::int32_t{1}));
    EXPECT_NE(SimValue(nan), SimValue(nan));
    EXPECT_EQ(SimValue(0.0f), SimValue(-0.0f));
    // The second member of PinState counts as well: 0 against 5 keeps the states apart although
    // both values are true.
    EXPECT_NE((PinState{SimValue(true), 0}), (PinState{SimValue(true), 5}));
}

TEST(SimValueTest, ZeroOfAnyIsAnInt) {
    EXPECT_EQ(SimValue::zero(PinDataType::any), SimValue(std::int16_t{0}));
    EXPECT_EQ(SimValue::zero(PinDataType::floating), SimValue(0.0f));
    EXPECT_EQ(SimValue::zero(PinDataType::longInt), SimValue(std::int32_t{0}));
    EXPECT_EQ(SimValue::zero(PinDataType::boolean), SimValue(false));
}

// Text rounds differently from a float value: "2,5" gives 3 here, while SimValue(2.5f) reads as
// int 2. A boolean looks at the number before rounding, so 0.4 is true. Absent or unreadable text
// gives the zero of the requested type.
TEST(SimValueTest, PinTextsRoundHalfAwayFromZero) {
    struct Case {
        std::optional<std::string> text;
        PinDataType type;
        SimValue expected;
    };
    const Case cases[] = {
        {" 2,5 ", PinDataType::integer, SimValue(std::int16_t{3})},
        {"\t-2.5", PinDataType::longInt, SimValue(std::int32_t{-3})},
        {"abc", PinDataType::floating, SimValue(0.0f)},
        {std::nullopt, PinDataType::boolean, SimValue(false)},
        {"0.4", PinDataType::boolean, SimValue(true)},
        {"+7", PinDataType::any, SimValue(std::int16_t{7})},
        {"1e3", PinDataType::integer, SimValue(std::int16_t{1000})},
        {"70000", PinDataType::integer, SimValue(std::int16_t{4464})},
        {"2.5", PinDataType::floating, SimValue(2.5f)},
        {"12 3", PinDataType::integer, SimValue(std::int16_t{0})},
        {"1\n", PinDataType::integer, SimValue(std::int16_t{0})}, // a line break is no blank
        {"nan", PinDataType::boolean, SimValue(false)},
        {"", PinDataType::integer, SimValue(std::int16_t{0})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SimValue::fromText(c.text, c.type), c.expected) << c.text.value_or("(none)");
    }
}

// The float rows fit a limit of seven significant digits: 9999999 is written out, while 20000000
// would need eight and becomes 2e+07.
TEST(SimValueTest, DescriptionsFollowTheCanvasFormat) {
    struct Case {
        SimValue value;
        std::string text;
    };
    const Case cases[] = {
        {SimValue(3.0f), "3"},
        {SimValue(2.5f), "2.5"},
        {SimValue(20000000.0f), "2e+07"},
        {SimValue(9999999.0f), "9999999"},
        {SimValue(0.1f), "0.1"},
        {SimValue(-0.0f), "-0"},
        {SimValue(std::numeric_limits<float>::infinity()), "inf"},
        {SimValue(true), "1"},
        {SimValue(std::int16_t{-12}), "-12"},
        {SimValue(std::int32_t{123456}), "123456"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.description(), c.text);
    }
}

TEST(NumberTextTest, FormatsAndParsesWithoutTheProcessLocale) {
    // A locale with a decimal comma must not leak into the texts.
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // The new locale copies the current global one with its numpunct facet replaced, and it takes
    // ownership of Comma, so nothing is deleted here.
    const std::locale previous = std::locale::global(std::locale(std::locale(), new Comma));
    EXPECT_EQ(NumberText::general(2.5), "2.5");
    // Six significant digits are the default; the second argument lowers that, so 3333.3 with 3
    // digits gives 3.33e+03.
    EXPECT_EQ(NumberText::general(1234567.0), "1.23457e+06");
    EXPECT_EQ(NumberText::general(0.0001), "0.0001");
    EXPECT_EQ(NumberText::general(3333.3, 3), "3.33e+03");
    EXPECT_EQ(NumberText::general(0.05, 3), "0.05");
    EXPECT_EQ(NumberText::fixed(2.345, 2), "2.35");
    EXPECT_EQ(NumberText::fixed(-1.5, 0), "-2");
    EXPECT_EQ(NumberText::parse("2.5"), 2.5);
    // The global locale outlives the test. EXPECT failures do not return early, so the restore is
    // still reached after one; an ASSERT above it could skip it.
    std::locale::global(previous);
}

// The whole text must be a number, so a leading blank or a trailing letter gives nullopt. Numbers
// out of range still parse: 1e999 becomes infinity and 1e-999 becomes 0, although the word "inf"
// is refused.
TEST(NumberTextTest, ParsesOnlyPlainNumbers) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"250.5", 250.5},
        {"+3", 3.0},
        {"-.5", -0.5},
        {"1e-3", 0.001},
        {"1e999", std::numeric_limits<double>::infinity()},
        {"-1e999", -std::numeric_limits<double>::infinity()},
        {"1e-999", 0.0},
        {"abc", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"+-1", std::nullopt},
        {"", std::nullopt},
        {"1.5x", std::nullopt},
        {" 1", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumberText::parse(c.text), c.value) << c.text;
    }
}

} // namespace
} // namespace tarvik
