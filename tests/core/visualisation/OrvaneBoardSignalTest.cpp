/*
 * Checks both directions of the board signal messages through plain calls, with no board or
 * connection involved. Raw readings are matched to signals by position and leave as text under the
 * signal's key, while viewer messages find their signal by key and come back as writes that carry
 * its position. Unusable input does not raise an error in these cases: it becomes null on the way
 * out and no write on the way in.
 */
#include "visualisation/OrvaneBoardSignal.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {
namespace {

// The reading at each index belongs to the signal at that index, so 2.0 goes to key 10.0 and
// leaves as 2.0 * 0.5 + 1 = 2. The comparison is on the whole text, so key order and number
// formatting count as well.
TEST(OrvaneBoardSignalTest, ValuesAreScaledKeyedAndSortedWithNullForMissingRaw) {
    const std::vector<OrvaneBoardSignal> signals{{.key = "11.0", .k = 0.5, .q = 1},
                                                 {.key = "10.0", .k = 0.5, .q = 1}};
    const std::vector<std::optional<double>> raw{std::nullopt, 2.0};
    EXPECT_EQ(OrvaneBoardSignal::valuesMessage(raw, signals),
              R"({"t":"values","v":{"10.0":2,"11.0":null}})");

    // Too few raw values, values that are not finite, and a later signal of the same key.
    const std::vector<OrvaneBoardSignal> more{{.key = "1.0"},
                                              {.key = "2.0", .k = 2, .q = 0.25},
                                              {.key = "3.0"},
                                              {.key = "1.0", .q = 100},
                                              {.key = "4.0"}};
    // Four readings meet five signals, so key 4.0 has none and gives null, as infinity does for
    // 3.0. Key 1.0 occurs twice and the later reading wins with 5 + 100 = 105. Key 2.0 gives 3 * 2
    // + 0.25 = 6.25.
    const std::vector<std::optional<double>> few{std::numeric_limits<double>::quiet_NaN(), 3.0,
                                                 std::numeric_limits<double>::infinity(), 5.0};
    EXPECT_EQ(OrvaneBoardSignal::valuesMessage(few, more),
              R"({"t":"values","v":{"1.0":105,"2.0":6.25,"3.0":null,"4.0":null}})");
    EXPECT_EQ(OrvaneBoardSignal::valuesMessage({}, {}), R"({"t":"values","v":{}})");
}

// Key 9.0 stays ahead of 12.0 as in the input; sorting the keys as text would swap them.
TEST(OrvaneBoardSignalTest, WritableMessageListsWritableKeysInPlanOrder) {
    const std::vector<OrvaneBoardSignal> signals{{.key = "9.0", .writable = true},
                                                 {.key = "3.1", .writable = false},
                                                 {.key = "12.0", .writable = true}};
    EXPECT_EQ(OrvaneBoardSignal::writableMessage(signals),
              R"({"t":"writable","keys":["9.0","12.0"]})");
    EXPECT_EQ(OrvaneBoardSignal::writableMessage({}), R"({"t":"writable","keys":[]})");
}

struct WriteCase {
    const char* what;
    nlohmann::json message;
    // Empty when the message must give no write; otherwise the zero-based position in the signal
    // list and the raw value.
    std::optional<BoardWrite> expected;
};

TEST(OrvaneBoardSignalTest, ViewerMessagesBecomeBoardWrites) {
    // Key 4.0 sits at position 3, and its 30 becomes (30 - 10) / 2 = 10. Key 2.0 has a zero
    // factor, so its 7 passes unchanged. For key 5.0, 1e300 / 1e-300 is beyond the range of a
    // double. The last entry sets no limits, so 150 for key 1.0 would get through if the search
    // went past the first match.
    const std::vector<OrvaneBoardSignal> signals{
        {.key = "1.0", .min = 0.0, .max = 100.0, .writable = true},
        {.key = "2.0", .k = 0, .q = 50, .writable = true},
        {.key = "3.0", .writable = false},
        {.key = "4.0", .k = 2, .q = 10, .writable = true},
        {.key = "5.0", .k = 1e-300, .writable = true},
        // A second signal of key 1.0 is never reached: the first one answers.
        {.key = "1.0", .writable = true}};
    // Put straight into the JSON value it stays a floating number; dumped to text it would turn
    // into null.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<WriteCase> cases{
        {"write within limits", {{"t", "write"}, {"key", "1.0"}, {"value", 50}}, BoardWrite{0, 50}},
        {"write at max", {{"t", "write"}, {"key", "1.0"}, {"value", 100}}, BoardWrite{0, 100}},
        {"write over max", {{"t", "write"}, {"key", "1.0"}, {"value", 150}}, std::nullopt},
        {"write under min", {{"t", "write"}, {"key", "1.0"}, {"value", -0.5}}, std::nullopt},
        {"press ignores limits", {{"t", "press"}, {"key", "1.0"}}, BoardWrite{0, 1}},
        {"release", {{"t", "release"}, {"key", "1.0"}}, BoardWrite{0, 0}},
        {"true counts as 1", {{"t", "write"}, {"key", "1.0"}, {"value", true}}, BoardWrite{0, 1}},
        {"false counts as 0", {{"t", "write"}, {"key", "1.0"}, {"value", false}}, BoardWrite{0, 0}},
        {"value as text", {{"t", "write"}, {"key", "1.0"}, {"value", "5"}}, std::nullopt},
        {"value missing", {{"t", "write"}, {"key", "1.0"}}, std::nullopt},
        {"value not finite", {{"t", "write"}, {"key", "1.0"}, {"value", nan}}, std::nullopt},
        {"k 0 passes through", {{"t", "write"}, {"key", "2.0"}, {"value", 7}}, BoardWrite{1, 7}},
        {"not writable", {{"t", "press"}, {"key", "3.0"}}, std::nullopt},
        {"unscaled", {{"t", "write"}, {"key", "4.0"}, {"value", 30}}, BoardWrite{3, 10}},
        {"overflows once unscaled",
         {{"t", "write"}, {"key", "5.0"}, {"value", 1e300}},
         std::nullopt},
        {"unknown key", {{"t", "press"}, {"key", "8.0"}}, std::nullopt},
        {"key not a text", {{"t", "press"}, {"key", 1.0}}, std::nullopt},
        {"key missing", {{"t", "press"}}, std::nullopt},
        {"unknown type", {{"t", "toggle"}, {"key", "1.0"}}, std::nullopt},
        {"type not a text", {{"t", 1}, {"key", "1.0"}}, std::nullopt},
        {"type missing", {{"key", "1.0"}, {"value", 5}}, std::nullopt},
        {"not an object", nlohmann::json::array({"write", "1.0", 5}), std::nullopt},
    };
    std::vector<nlohmann::json> all;
    std::vector<BoardWrite> expectedAll;
    for (const WriteCase& c : cases) {
        const std::vector<nlohmann::json> one{c.message};
        const std::vector<BoardWrite> got = OrvaneBoardSignal::writes(one, signals);
        // A rejected message must leave an empty list, not a placeholder entry.
        EXPECT_EQ(got, c.expected ? std::vector{*c.expected} : std::vector<BoardWrite>{}) << c.what;
        all.push_back(c.message);
        if (c.expected) {
            expectedAll.push_back(*c.expected);
        }
    }
    // Together, the unusable messages are skipped one by one and the rest keep their order.
    EXPECT_EQ(OrvaneBoardSignal::writes(all, signals), expectedAll);
    EXPECT_EQ(BoardWrite(3, 2.5).toJson(), nlohmann::json::parse(R"({"i":3,"v":2.5})"));
}

} // namespace
} // namespace tarvik
