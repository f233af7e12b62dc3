/*
 * Feeds timed snapshots of the board's outputs into a latch and checks which segment patterns two
 * multiplexed digits show at a later moment. Each case lists only the driven channels, a helper
 * spreads them over the full channel list, and the latch takes the updates in time order before it
 * is asked for its digits. Times are in milliseconds. A missing digit means dark, which differs
 * from pattern 0, a digit that is lit with no segment on.
 */
#include "simulator/SegmentLatch.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

using Digits = std::array<std::optional<std::uint8_t>, 2>;

/// The board outputs at one moment: the driven channels and their levels.
struct Update {
    double now;
    std::vector<std::pair<std::size_t, bool>> driven;
};

// Channels not named stay empty, meaning undriven, which the latch treats differently from driven
// false. Channel numbers must be below 20, as the index is not checked.
std::array<std::optional<bool>, 20> outputs(const Update& update) {
    std::array<std::optional<bool>, 20> channels{};
    for (const auto& [channel, level] : update.driven) {
        channels[channel] = level;
    }
    return channels;
}

struct Case {
    const char* name;
    std::vector<Update> updates;
    double at;
    Digits expected;
};

// Segment a and b of digit 0 (pattern 3), segment dp of digit 1 (pattern 128).
const std::vector<std::pair<std::size_t, bool>> digit0 = {{11, true}, {12, true}, {9, false}};
// Channel 9 true selects digit 1, and channel 10 is bit 7, hence 128. For digit 0, channels 11 and
// 12 are bits 0 and 1, hence 3.
const std::vector<std::pair<std::size_t, bool>> digit1 = {{10, true}, {9, true}};

TEST(SegmentLatchTest, ShowsWhatTheEyeSeesOfTheMultiplexedDigits) {
    // The hold time counts from the last update that selected the digit, not from the moment the
    // other one took over: digit 1 is driven at 0, loses the selection at 30 and is dark at
    // exactly 250. Undriven segment lines hide both patterns without erasing them, so digit 1
    // returns at 31, 21 ms after its last update.
    const Case cases[] = {
        {"one segment, select line not driven", {{0, {{11, true}}}}, 0, {1, std::nullopt}},
        {"every segment line maps to its bit",
         {{0, {{11, true}, {12, true}, {13, true}, {2, true}, {3, true}, {7, true}, {8, true}}}},
         0,
         {127, std::nullopt}},
        {"select line true lights digit 1", {{0, {{10, true}, {9, true}}}}, 0, {std::nullopt, 128}},
        {"select line false is digit 0", {{0, {{10, true}, {9, false}}}}, 0, {128, std::nullopt}},
        {"segments driven false are a lit blank digit", {{0, {{11, false}}}}, 0, {0, std::nullopt}},
        {"multiplexing shows both digits",
         {{0, digit0}, {10, digit1}, {20, digit0}, {30, digit1}, {40, digit0}},
         45,
         {3, 128}},
        {"the unselected digit holds just under 0.25 s",
         {{0, digit1}, {30, digit0}, {100, digit0}},
         249.9,
         {3, 128}},
        {"the unselected digit goes dark after 0.25 s while the selected one stays",
         {{0, digit1}, {30, digit0}, {100, digit0}},
         250,
         {3, std::nullopt}},
        {"the selected digit needs no recent update", {{0, digit0}}, 100000, {3, std::nullopt}},
        {"undriven segment lines blank both digits at once",
         {{0, digit0}, {10, digit1}, {20, {{9, true}}}},
         21,
         {std::nullopt, std::nullopt}},
        {"lines driven again bring back the latched digits",
         {{0, digit0}, {10, digit1}, {20, {}}, {30, digit0}},
         31,
         {3, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SegmentLatch latch;
        for (const Update& update : c.updates) {
            latch.update(outputs(update), update.now);
        }
        EXPECT_EQ(latch.digits(c.at), c.expected);
    }
}

TEST(SegmentLatchTest, AFreshLatchIsInactiveAndDark) {
    SegmentLatch latch;
    EXPECT_FALSE(latch.active());
    // Both digits are dark while the latch is inactive, although asking for digit 0 alone gives a
    // blank pattern.
    EXPECT_EQ(latch.digits(0), (Digits{std::nullopt, std::nullopt}));
    // Before any update digit 0 is the selected one and digit 1 was never selected.
    EXPECT_EQ(latch.digit(0, 0), std::optional<std::uint8_t>(0));
    EXPECT_EQ(latch.digit(1, 0), std::nullopt);
    EXPECT_EQ(latch.digit(2, 0), std::nullopt);
}

TEST(SegmentLatchTest, AShortOutputListCountsAsUndriven) {
    SegmentLatch latch;
    const std::vector<std::optional<bool>> fewer = {std::nullopt, std::nullopt, true, true};
    // The list ends before the select line, and the missing channels read as undriven. Bits 3 and
    // 4 add up to 8 + 16 = 24.
    latch.update(fewer, 0);
    // Channels 2 and 3 are bits 3 and 4; the select line beyond the list selects digit 0.
    EXPECT_EQ(latch.digits(0), (Digits{24, std::nullopt}));
}

} // namespace
} // namespace tarvik
