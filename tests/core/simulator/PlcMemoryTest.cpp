/*
 * Checks how the simulated controller memory converts, bounds and lays out its values. Single
 * values go through a VarRef, which picks the area and index, while readArea and writeArea move
 * raw bytes by area number and first element. Both ways reach the same words, so a test can write
 * by one and read by the other. Each test starts from a new, zeroed memory.
 */
#include "simulator/PlcMemory.h"
#include "SimulatorFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tarvik {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(PlcMemoryTest, ReadsAndWritesConvertToTheArea) {
    PlcMemory memory;
    // The float is rounded to 40001 and then wraps to 16 bits: 40001 - 65536 = -25535.
    memory.write(VarRef::intWord(0), SimValue(40000.7f));
    EXPECT_EQ(memory.read(VarRef::intWord(0)), SimValue(std::int16_t{-25535}));
    memory.write(VarRef::longSlot(1), SimValue(std::int16_t{-3}));
    EXPECT_EQ(memory.read(VarRef::longSlot(1)), SimValue(std::int32_t{-3}));
    memory.write(VarRef::floatSlot(2), SimValue(true));
    EXPECT_EQ(memory.read(VarRef::floatSlot(2)), SimValue(1.0f));
    // Only the low 16 bits are kept: 70000 - 65536 = 4464.
    memory.write(VarRef::intWord(1), SimValue(std::int32_t{70000}));
    EXPECT_EQ(memory.read(VarRef::intWord(1)), SimValue(std::int16_t{4464}));
}

TEST(PlcMemoryTest, IndexesOutsideTheAreasReadZeroAndStoreNothing) {
    PlcMemory memory;
    memory.write(VarRef::intWord(5000), SimValue(std::int16_t{9}));
    EXPECT_EQ(memory.read(VarRef::intWord(5000)), SimValue(std::int16_t{0}));
    EXPECT_EQ(memory.read(VarRef::intWord(-1)), SimValue(std::int16_t{0}));
    EXPECT_EQ(memory.read(VarRef::floatSlot(1024)), SimValue(0.0f));
    EXPECT_EQ(memory.read(VarRef::bitOf(4096, 0)), SimValue(false));
    // The last word of each area is inside.
    memory.write(VarRef::longSlot(1023), SimValue(std::int32_t{5}));
    EXPECT_EQ(memory.read(VarRef::longSlot(1023)), SimValue(std::int32_t{5}));
}

TEST(PlcMemoryTest, BitsLiveInTheIntWords) {
    PlcMemory memory;
    // A nonzero number sets the bit whatever its size, so 5 written to bit 4 gives 1 << 4 = 16.
    memory.write(VarRef::bitOf(3, 4), SimValue(std::int16_t{5}));
    EXPECT_EQ(memory.read(VarRef::intWord(3)), SimValue(std::int16_t{16}));
    // Bit 15 is the sign bit of the word, hence the negative total.
    memory.write(VarRef::bitOf(3, 15), SimValue(true));
    EXPECT_EQ(memory.read(VarRef::intWord(3)), SimValue(std::int16_t{-32768 + 16}));
    memory.write(VarRef::bitOf(3, 4), SimValue(-0.0f));
    EXPECT_EQ(memory.read(VarRef::bitOf(3, 4)), SimValue(false));
    // No bit outside 0-15 reaches the word, however far outside it is.
    for (const int outside : {16, -1, 65540, -65532}) {
        // 65540 and -65532 both become 4 when cut to 16 bits, so an index narrowed before its
        // range check would set bit 4 again.
        memory.write(VarRef::bitOf(3, outside), SimValue(true));
        EXPECT_EQ(memory.read(VarRef::bitOf(3, outside)), SimValue(false)) << outside;
    }
    EXPECT_EQ(memory.read(VarRef::intWord(3)), SimValue(std::int16_t{-32768}));
}

TEST(PlcMemoryTest, AreasReadAndWriteLittleEndianElements) {
    PlcMemory memory;
    // Four bytes fill slot 2, lowest byte first; the three left over make no whole element and
    // leave slot 3 at zero.
    memory.writeArea(511, 2, Bytes{0x01, 0x02, 0x03, 0x04, 0xAA, 0xBB, 0xCC});
    EXPECT_EQ(memory.read(VarRef::longSlot(2)), SimValue(std::int32_t{0x04030201}));
    EXPECT_EQ(memory.read(VarRef::longSlot(3)), SimValue(std::int32_t{0}));

    memory.writeArea(525, 3, Bytes{0x12, 0x34});
    EXPECT_EQ(memory.readArea(525, 3, 1), (Bytes{0x12, 0x34}));
    EXPECT_EQ(memory.readArea(525, 2, 1), (Bytes{0x00, 0x00}));

    memory.writeArea(502, 0, Bytes{0x00, 0x00, 0xC0, 0x3F});
    EXPECT_EQ(memory.readArea(502, 0, 1), (Bytes{0x00, 0x00, 0xC0, 0x3F}));

    memory.writeArea(510, 4095, Bytes{0x01, 0x00, 0x02, 0x00}); // the second element is outside
    EXPECT_EQ(memory.readArea(510, 4095, 2), (Bytes{0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(memory.readArea(510, -1, 2), (Bytes{0x00, 0x00, 0x00, 0x00}));

    // An unknown area reads as zeros at two bytes an element, so 3 elements give 6 bytes, and a
    // write to it is ignored.
    EXPECT_EQ(memory.readArea(777, 0, 3), Bytes(6, 0));
    memory.writeArea(777, 0, Bytes{1, 2});
    EXPECT_TRUE(memory.readArea(510, 0, 0).empty());
}

TEST(PlcMemoryTest, ClearingKeepsConstantsAndProgram) {
    PlcMemory memory;
    memory.write(VarRef::intWord(1), SimValue(std::int16_t{9}));
    memory.writeArea(500, 0, Bytes{7, 0});
    memory.writeArea(525, 0, Bytes{5, 6});
    // Int word 1 returns to zero, while areas 500 and 525 keep their bytes.
    memory.clearVariables();
    EXPECT_EQ(memory.read(VarRef::intWord(1)), SimValue(std::int16_t{0}));
    EXPECT_EQ(memory.readArea(500, 0, 1), (Bytes{7, 0}));
    EXPECT_EQ(memory.readArea(525, 0, 1), (Bytes{5, 6}));
}

TEST(PlcMemoryTest, ASmallMemoryChecksItsOwnSizes) {
    PlcMemory::Sizes sizes;
    // Valid words are now 0 and 1, so the write to word 2 is dropped. The read still returns all
    // three elements asked for, the last as zeros.
    sizes.ints = 2;
    PlcMemory memory(sizes);
    memory.write(VarRef::intWord(2), SimValue(std::int16_t{1}));
    EXPECT_EQ(memory.readArea(510, 0, 3), Bytes(6, 0));
}

} // namespace
} // namespace tarvik
