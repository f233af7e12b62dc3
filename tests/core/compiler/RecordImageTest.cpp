#include "compiler/ProgramCRC.h"

#include "RecordFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using testing::hex;
using testing::Words;

TEST(RecordImageTest, OneBlockOfEachKind) {
    const CompiledProgram program = testing::compiledProgram(testing::fixtureFile("records.xml"));
    EXPECT_TRUE(program.errors.empty()) << program.errors.front();
    EXPECT_TRUE(program.warnings.empty()) << program.warnings.front();
    // Bits first: A.Q is bit 0 of word 0, the five Not outputs bits 1 to 5. Then whole words:
    // M.N word 1, C.Y0 word 2, the three buffer slots of P words 3-5 and its mean word 6.
    const Words thread1 = {
        // And: En omitted, group of 2 (count field 1), mask: the second input inverted.
        0x8401, 0x0002, 0xC001, 0xC000, 0x0000,
        // MCompare, count 2 in the field: X the long constant, 5 and the int constant, N.
        0x884E, 0xA000, 0xC005, 0x9000, 0x1001,
        // Copy, one pair: M.N into C.Y0.
        0x8459, 0x1001, 0x1002,
        // Mean: Tr = A.Q, X = M.N, buffer length 3, three slots, the mean.
        0x805C, 0x0000, 0x1001, 0xC003, 0x1003, 0x1004, 0x1005, 0x1006,
        // 8xDO with 2 pins: (2 + 24) mod 32 = 26 in bits 10-14; A.Q and the constant 1.
        0xE86F, 0x0000, 0xC001,
        // Terminator and padding to 16 bytes.
        0, 0, 0, 0, 0, 0, 0, 0};
    const Words thread2 = {
        // If A.Q (jump when 0): over N7 and the Else jump, to N9.
        0x6058, 0x0000, 0x0005, 0x8404, 0x0100,
        // Else: over N9 to the word after the EndIf.
        0xA058, 0x0003, 0x8404, 0x0200,
        // Switch on M.N: L = 9; the range 1..2; the single value 7; the default pair; the
        // no-match offset to the end.
        0x8058, 0x0009, 0x1001, 0x0002, 0x0001, 0x0006, 0x8007, 0x0008, 0x0000, 0x000A, 0x000B,
        // Case 1..2, break, Case 7, break, Default.
        0x8404, 0x0300, 0xA058, 0x0007, 0x8404, 0x0400, 0xA058, 0x0003, 0x8404, 0x0500,
        // Terminator; 64 bytes already aligned.
        0, 0};
    const Words rom = {
        // ROM header: marker, 16, 64, five zeros, 1, int RAM bytes (7 words), no long or
        // float RAM past the reserved areas, area lengths 2, 4, 4, offsets 56, 48, 52.
        0xFFFF, 16, 64, 0, 0, 0, 0, 0, 1, 14, 0, 0, 2, 4, 4, 56, 48, 52, 0, 0, 0, 0, 0, 0,
        // Long -2, float 1.5, int 300, padding.
        0xFFFE, 0xFFFF, 0x0000, 0x3FC0, 0x012C, 0, 0, 0};
    const std::vector<std::uint8_t>& image = program.image;
    ASSERT_EQ(image.size(), 256u);
    const Words header = testing::wordsOf(image, 0, 32);
    // Cycle delay 7, IQRF network and address 1; menu position and ROM block at 192; four
    // 64-byte units; threads 1 and 2 at 64 and 128.
    const Words expectedHeader = {0, 1,  0x0007, 0x0101,     0, 0, 0, 0, 12, 0, 0,
                                  0, 12, 4,      header[14], 0, 4, 8, 0, 0,  0, 0,
                                  0, 0,  0,      0,          0, 0, 0, 0, 0,  0};
    EXPECT_EQ(hex(header), hex(expectedHeader));
    EXPECT_EQ(header[14], ProgramCRC::imageChecksum(image));
    EXPECT_EQ(hex(testing::wordsOf(image, 64, 32)), hex(thread1));
    EXPECT_EQ(hex(testing::wordsOf(image, 128, 32)), hex(thread2));
    EXPECT_EQ(hex(testing::wordsOf(image, 192, 32)), hex(rom));
    EXPECT_EQ(program.threadBytes, (std::vector<int>{48, 60, 0, 0}));
}

} // namespace
} // namespace tarvik
