// The I2C bus blocks over a bus without devices: transfers succeed and reads give zeros unless
// the user forced a reading on an output.

#include "DeviceProject.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvik {
namespace {

using testing::DeviceProject;

// An expected 16-bit reading without error. The cast picks the integer type that the outputs are
// compared in.
PinState i(int v) {
    return {SimValue(static_cast<std::int16_t>(v)), 0};
}
const PinState yes{SimValue(true), 0};

TEST(I2cBlocksTest, EveryTransferSucceedsAndReadsZeros) {
    struct Case {
        const char* type;
        std::vector<PinState> outputs;
    };
    // The success flag comes last, after any readings. The length of each list also sets how many
    // outputs are collected for the row.
    const Case cases[] = {
        {"I2CConfig", {yes}},
        {"I2CWrite", {yes}},
        {"I2CWriteN", {i(0), yes}},
        {"I2CRead", {i(0), yes}},
        {"I2CReadN", {i(0), i(0), i(0), i(0), i(0), i(0), i(0), i(0), i(0), yes}},
    };
    for (const Case& c : cases) {
        // A new project per row keeps one block's transfers out of the next check.
        DeviceProject p;
        const auto id = p.add(c.type);
        p.tick();
        std::vector<PinState> outputs;
        for (std::size_t n = 0; n < c.outputs.size(); ++n) {
            outputs.push_back(p.out(id, static_cast<int>(n)));
        }
        EXPECT_EQ(outputs, c.outputs) << c.type;
    }
}

TEST(I2cBlocksTest, AReadingForcedByTheUserStandsOnTheReadBlocks) {
    DeviceProject p;
    const auto bytes = p.add("I2CReadN");
    const auto word = p.add("I2CRead");
    // One output of nine is forced, so the loop below can show that its neighbours still read
    // zero.
    p.sim().setUserValue(bytes, 3, SimValue(std::int16_t{42}));
    p.sim().setUserValue(word, 0, SimValue(std::int16_t{-7}));
    // The second tick shows that the forced readings aren't overwritten with zeros when the blocks
    // run again.
    p.tick().tick();
    for (int n = 0; n < 9; ++n) {
        EXPECT_EQ(p.out(bytes, n), i(n == 3 ? 42 : 0)) << n;
    }
    EXPECT_EQ(p.out(bytes, 9), yes);
    EXPECT_EQ(p.out(word, 0), i(-7));
    EXPECT_EQ(p.out(word, 1), yes);
}

} // namespace
} // namespace tarvik
