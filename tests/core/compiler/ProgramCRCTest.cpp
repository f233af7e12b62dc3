/*
 * Checks the 16-bit program checksum against fixed values, and checks that an image's checksum
 * ignores the two bytes at offsets 28 and 29 where it is stored.
 */
#include "compiler/ProgramCRC.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace tarvik {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(ProgramCRCTest, TableHasTheReflectedPolynomial) {
    EXPECT_EQ(ProgramCRC::table()[0], 0x0000);
    EXPECT_EQ(ProgramCRC::table()[1], 0xC0C1);
    EXPECT_EQ(ProgramCRC::table()[255], 0x4040);
}

// The value for "123456789" is that of the reflected 0x8005 polynomial started at 0xFFFF with the
// result inverted.
TEST(ProgramCRCTest, KnownChecksums) {
    EXPECT_EQ(ProgramCRC::imageChecksum(std::vector<std::uint8_t>(64, 0)), 0xD0BF);
    EXPECT_EQ(ProgramCRC::checksum(bytesOf("abc")), 0xA8B6);
    EXPECT_EQ(ProgramCRC::checksum(bytesOf("123456789")), 0xB4C8);
}

TEST(ProgramCRCTest, ChecksumFieldDoesNotCount) {
    std::vector<std::uint8_t> image(64, 0);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint8_t>(i * 7);
    }
    const std::uint16_t base = ProgramCRC::imageChecksum(image);
    std::vector<std::uint8_t> changed = image;
    changed[28] = 0xAB;
    changed[29] = 0xCD;
    EXPECT_EQ(ProgramCRC::imageChecksum(changed), base);
    EXPECT_EQ(image[28], 28 * 7) << "the caller's bytes stay as they were";
    // Bytes 27 and 30 border the field on both sides, and 0 and 63 are the ends of the image.
    for (std::size_t at : {0u, 27u, 30u, 63u}) {
        changed = image;
        changed[at] ^= 1;
        EXPECT_NE(ProgramCRC::imageChecksum(changed), base) << "byte " << at;
    }
}

// 28 bytes end just before the field, so nothing is left out.
TEST(ProgramCRCTest, ImageOfExactly28BytesIsCoveredWhole) {
    const std::vector<std::uint8_t> image = bytesOf("0123456789abcdefghijklmnopqr");
    ASSERT_EQ(image.size(), 28u);
    EXPECT_EQ(ProgramCRC::imageChecksum(image), ProgramCRC::checksum(image));
}

} // namespace
} // namespace tarvik
