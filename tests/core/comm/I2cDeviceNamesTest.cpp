/*
 * Checks how I2C addresses are printed, in padded hexadecimal with the decimal value in brackets,
 * and which ones have a known device name.
 */
#include "comm/I2cDeviceNames.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(I2cDeviceNamesTest, FormatsAndNamesAddresses) {
    EXPECT_EQ(I2cDeviceNames::format(60), "0x3C (60)");
    EXPECT_EQ(I2cDeviceNames::format(0x08), "0x08 (8)");
    EXPECT_EQ(I2cDeviceNames::name(60), "OLED displej SSD1306 / SH1106");
    EXPECT_EQ(I2cDeviceNames::name(0x3D), I2cDeviceNames::name(0x3C));
    EXPECT_EQ(I2cDeviceNames::name(0x21), "expandér PCF8574 / MCP23008");
    EXPECT_EQ(I2cDeviceNames::name(0x22), I2cDeviceNames::name(0x21));
    EXPECT_EQ(I2cDeviceNames::name(0x77), "čidlo tlaku BME280 / BMP280 / BMP180");
    EXPECT_FALSE(I2cDeviceNames::name(0x3E));
    EXPECT_FALSE(I2cDeviceNames::name(-1));
    // Counts the named addresses over the whole 7-bit range, so adding or dropping one means
    // updating this total.
    int known = 0;
    for (int address = 0; address < 128; ++address) {
        known += I2cDeviceNames::name(address) ? 1 : 0;
    }
    EXPECT_EQ(known, 27);
}

} // namespace
} // namespace tarvik
