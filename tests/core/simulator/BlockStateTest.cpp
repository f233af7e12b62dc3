#include "simulator/BlockState.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik {
namespace {

using namespace std::string_view_literals;

TEST(BlockStateTest, KeysOfEveryLengthKeepTheirOwnValues) {
    // Around the longest key packed into one word, keys that differ only in their length (a
    // trailing zero byte included) or in their last byte, and an empty key.
    const std::string_view keys[] = {
        ""sv,         "a"sv,         "a\0"sv,     "ab"sv,      "b0"sv,
        "b1"sv,       "abcdef"sv,    "abcdefg"sv, "abcdefh"sv, "abcdefgh"sv,
        "abcdefgi"sv, "abcdefg\0"sv, "slots"sv,   "b16383"sv,  "a longer key used by nobody"sv,
    };
    BlockState state;
    std::int64_t value = 100;
    for (std::string_view key : keys) {
        EXPECT_EQ(state.get(key), 0) << key;
        state.set(key, ++value);
    }
    value = 100;
    for (std::string_view key : keys) {
        EXPECT_EQ(state.get(key), ++value) << key;
    }
    // Rewriting keeps one entry per key.
    for (std::string_view key : keys) {
        state.set(key, -7);
    }
    for (std::string_view key : keys) {
        EXPECT_EQ(state.get(key), -7) << key;
    }

    EXPECT_FALSE(state.empty());
    state.clear();
    EXPECT_TRUE(state.empty());
    for (std::string_view key : keys) {
        EXPECT_EQ(state.get(key), 0) << key;
    }
}

TEST(BlockStateTest, AKeyMadeAtRunTimeFindsTheLiteralOne) {
    BlockState state;
    state.set("cnt", 5);
    const std::string made = std::string("c") + "nt";
    EXPECT_EQ(state.get(made), 5);
    state.set(made, 6);
    EXPECT_EQ(state.get("cnt"), 6);
}

} // namespace
} // namespace tarvik
