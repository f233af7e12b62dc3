/*
 * Checks that a PinStates list can move into storage supplied by the caller and write through to
 * it, while its copies stay independent.
 */
#include "simulator/PinStates.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace tarvik {
namespace {

PinState word(std::int16_t value, std::uint8_t error = 0) {
    return {SimValue(value), error};
}

TEST(PinStatesTest, RelocatedStatesKeepTheirValuesAndCopiesHoldTheirOwn) {
    PinStates states = {word(1), word(2, 3)};
    // The spare slot in front would reveal a write ahead of the target.
    std::vector<PinState> storage(3, word(9));
    states.relocate(storage.data() + 1);
    EXPECT_EQ(states.data(), storage.data() + 1);
    EXPECT_EQ(storage, (std::vector<PinState>{word(9), word(1), word(2, 3)}));

    // Writes go to the storage; a copy is detached from it.
    states[0] = word(5);
    PinStates copy = states;
    copy[1] = word(7);
    EXPECT_EQ(storage[1], word(5));
    EXPECT_EQ(storage[2], word(2, 3));
    EXPECT_EQ(copy, (PinStates{word(5), word(7)}));
    EXPECT_FALSE(copy == states);

    EXPECT_EQ(states.at(1), word(2, 3));
    // Index 2 exists in no state of this two-element list, wherever its elements live.
    EXPECT_THROW(static_cast<void>(states.at(2)), std::out_of_range);
}

} // namespace
} // namespace tarvik
