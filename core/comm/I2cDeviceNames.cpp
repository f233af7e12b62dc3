/*
 * Looks up and formats I2C addresses: name() searches a fixed table keyed by address, and format()
 * prints an address whether or not the table knows it.
 */
#include "comm/I2cDeviceNames.h"

#include <cstdio>
#include <map>

namespace tarvik::I2cDeviceNames {

namespace {

// Built on the first call and shared afterwards. Different chips can use the same address, so a
// text may list alternatives: an answer at 0x68 may be a clock or an accelerometer.
const std::map<int, std::string>& table() {
    static const std::map<int, std::string> names{
        {0x19, "akcelerometr LSM303AGR (vnitřní sběrnice micro:bitu)"},
        {0x1E, "kompas LSM303AGR (vnitřní sběrnice micro:bitu)"},
        {0x20, "expandér MCP23008 / PCF8574 (ZariZez: LCD)"},
        {0x21, "expandér PCF8574 / MCP23008"},
        {0x22, "expandér PCF8574 / MCP23008"},
        {0x23, "světelné čidlo BH1750 nebo expandér PCF8574"},
        {0x24, "expandér PCF8574"},
        {0x25, "expandér PCF8574"},
        {0x26, "expandér PCF8574"},
        {0x27, "LCD s převodníkem PCF8574"},
        {0x29, "čidlo vzdálenosti VL53L0X nebo barev TCS34725"},
        {0x38, "převodník LCD PCF8574A nebo čidlo AHT10/AHT20"},
        {0x39, "převodník PCF8574A nebo čidlo APDS-9960"},
        {0x3C, "OLED displej SSD1306 / SH1106"},
        {0x3D, "OLED displej SSD1306 / SH1106"},
        {0x3F, "LCD s převodníkem PCF8574A"},
        {0x40, "čidlo proudu INA219, vlhkosti HTU21D/SI7021 nebo PWM PCA9685"},
        {0x44, "čidlo teploty a vlhkosti SHT3x"},
        {0x48, "A/D převodník ADS1115 / PCF8591 nebo teploměr LM75"},
        {0x50, "paměť EEPROM AT24Cxx"},
        {0x57, "paměť EEPROM AT24C32 (na modulu hodin)"},
        {0x5A, "infračervený teploměr MLX90614"},
        {0x68, "hodiny DS1307 / DS3231 nebo akcelerometr MPU-6050"},
        {0x69, "akcelerometr MPU-6050 (AD0 = 1)"},
        {0x70, "přepínač sběrnice TCA9548A"},
        {0x76, "čidlo tlaku BME280 / BMP280"},
        {0x77, "čidlo tlaku BME280 / BMP280 / BMP180"},
    };
    return names;
}

} // namespace

std::optional<std::string> name(int address) {
    const auto found = table().find(address);
    if (found == table().end()) {
        return std::nullopt;
    }
    return found->second;
}

std::string format(int address) {
    // The longest result, for the smallest int, is 0x80000000 (-2147483648) with 24 characters and
    // the terminator, so 32 bytes hold any int. Small addresses are padded to two hex digits: 5
    // gives 0x05 (5).
    char text[32];
    std::snprintf(text, sizeof text, "0x%02X (%d)", address, address);
    return text;
}

} // namespace tarvik::I2cDeviceNames
