/*
 * Checks that roundedInto turns a double into an integer with halves going away from zero, values
 * beyond the type's ends giving the nearest end, and NaN giving 0.
 */
#include "visualisation/OrvaneRounding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace tarvik {
namespace {

TEST(OrvaneRoundingTest, HalvesGoAwayFromZeroAndTheEndsSaturate) {
    using Limits64 = std::numeric_limits<std::int64_t>;
    // 0.49999999999999994 is the largest double below 0.5; adding 0.5 and truncating would wrongly
    // give 1. The literal 9223372036854775807.0 is stored as 2^63, one above the maximum.
    const struct {
        double raw;
        std::int64_t rounded;
    } cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {0.49999999999999994, 0},
        {9223372036854775807.0, Limits64::max()},
        {1e300, Limits64::max()},
        {-9223372036854775808.0, Limits64::min()},
        {-1e300, Limits64::min()},
        {std::numeric_limits<double>::infinity(), Limits64::max()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundedInto<std::int64_t>(c.raw), c.rounded) << c.raw;
    }
    EXPECT_EQ(roundedInto<std::int32_t>(3e9), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(roundedInto<std::int32_t>(-3e9), std::numeric_limits<std::int32_t>::min());
}

} // namespace
} // namespace tarvik
