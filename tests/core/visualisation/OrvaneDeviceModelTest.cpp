/*
 * Pins down the device model without any network: address text is parsed into typed addresses,
 * those decide which value types and writes are possible, and devices and tags are read from JSON.
 * Broken addresses raise an error with a Czech message for the user, whereas broken devices and
 * tags are quietly left out. The last test covers the step that follows, joining the ranges to be
 * read into as few requests as the size limit allows.
 */
#include "visualisation/OrvaneDevice.h"
#include "visualisation/OrvaneDeviceAddress.h"
#include "visualisation/OrvaneDeviceError.h"
#include "visualisation/OrvaneDeviceTag.h"
#include "visualisation/OrvaneSpan.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace tarvik {
namespace {

using Driver = OrvaneDevice::Driver;
using Area = OrvaneDeviceAddress::ModbusArea;
using Modbus = OrvaneDeviceAddress::Modbus;
using S7 = OrvaneDeviceAddress::S7;

// Turns the outcome of a parse into text that a table row can compare. The marker for success
// matches no expected message, so an address that is wrongly accepted fails its row. Only the
// model's own error type is caught; another exception would escape and fail the whole test.
std::string failureOf(std::string_view text, Driver driver) {
    try {
        OrvaneDeviceAddress::parse(text, driver);
    } catch (const OrvaneDeviceError& error) {
        return error.message();
    }
    return "(parsed)";
}

TEST(OrvaneDeviceModelTest, ModbusAddressesGiveZeroBasedOffsets) {
    // Short numbers count from 1, so HR5 is offset 4. Longer ones may carry the area's leading
    // digit: 40001 and 400001 both mean offset 0, and HR465536 is 465536 - 400001 = 65535. The
    // leading zero of HR050000 makes it a plain 50000, hence 49999. Coils have no such digit, so C
    // 10001 is simply offset 10000.
    const struct {
        const char* text;
        Area area;
        int offset;
    } cases[] = {
        {"hr 40001", Area::holdingRegister, 0},
        {"HR1", Area::holdingRegister, 0},
        {"HR5", Area::holdingRegister, 4},
        {"HR050000", Area::holdingRegister, 49999},
        {"HR400001", Area::holdingRegister, 0},
        {"HR465536", Area::holdingRegister, 65535},
        {"IR30010", Area::inputRegister, 9},
        {"DI10001", Area::discreteInput, 0},
        {"C1", Area::coil, 0},
        {"C65536", Area::coil, 65535},
        {"c 10001", Area::coil, 10000},
        // The top of the five-digit range.
        {"HR49999", Area::holdingRegister, 9998},
    };
    for (const auto& c : cases) {
        const auto address = OrvaneDeviceAddress::parse(c.text, Driver::modbusTcp);
        // The inner parentheses are needed because the preprocessor splits macro arguments at
        // commas that stand only inside braces.
        EXPECT_EQ(address, OrvaneDeviceAddress{(Modbus{c.area, c.offset})}) << c.text;
    }
    EXPECT_EQ(OrvaneDeviceAddress::normalize("hr 40001"), "HR40001");
    // Tabs and no-break spaces are removed along with ordinary spaces, in the middle of the text
    // as well as at its ends.
    EXPECT_EQ(OrvaneDeviceAddress::normalize(" db1. dbx\t0.0\u00a0"), "DB1.DBX0.0");
}

TEST(OrvaneDeviceModelTest, BadAddressesFailWithTheTextAsTyped) {
    // The quoted address keeps the user's own case, as q1.8 shows, while the examples in the
    // message are upper case. The rows also fix which message applies: HR99999 has an accepted
    // form but is out of range, whereas seven digits are no Modbus address at all. A missing bit
    // and a bit of 8 share one message, but a bit on a word or byte address has its own.
    const struct {
        const char* text;
        Driver driver;
        const char* message;
    } cases[] = {
        {"C0", Driver::modbusTcp, "Adresa „C0“ je mimo rozsah 1–65536."},
        {"C65537", Driver::modbusTcp, "Adresa „C65537“ je mimo rozsah 1–65536."},
        {"HR0", Driver::modbusTcp, "Adresa „HR0“ je mimo rozsah 1–65536."},
        {"HR99999", Driver::modbusTcp, "Adresa „HR99999“ je mimo rozsah 1–65536."},
        {"x1", Driver::modbusTcp,
         "Adresa „x1“ není Modbus adresa (HR40001, IR30001, C1, DI10001)."},
        {"HR1234567", Driver::modbusTcp,
         "Adresa „HR1234567“ není Modbus adresa (HR40001, IR30001, C1, DI10001)."},
        {"M5", Driver::s7, "Adresa „M5“: chybí bit 0–7 (např. M0.0)."},
        {"I3", Driver::s7, "Adresa „I3“: chybí bit 0–7 (např. I0.0)."},
        {"q1.8", Driver::s7, "Adresa „q1.8“: chybí bit 0–7 (např. Q0.0)."},
        {"DB1.DBX0.8", Driver::s7, "Adresa „DB1.DBX0.8“: bit musí být 0–7 (DB1.DBX0.0)."},
        {"DB1.DBX0", Driver::s7, "Adresa „DB1.DBX0“: bit musí být 0–7 (DB1.DBX0.0)."},
        {"DB1.DBW2.1", Driver::s7, "Adresa „DB1.DBW2.1“: bit má jen DBX (DB1.DBX0.0)."},
        {"MW10.1", Driver::s7, "Adresa „MW10.1“: bit se píše jen bez B/W/D (M0.0)."},
        {"DB0.DBW2", Driver::s7,
         "Adresa „DB0.DBW2“ není S7 adresa (DB1.DBX0.0, DB1.DBW2, DB1.DBD4, M0.0, MW10, "
         "MD20, I0.0, Q0.0)."},
        {"HR40001", Driver::s7,
         "Adresa „HR40001“ není S7 adresa (DB1.DBX0.0, DB1.DBW2, DB1.DBD4, M0.0, MW10, "
         "MD20, I0.0, Q0.0)."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(failureOf(c.text, c.driver), c.message) << c.text;
    }
}

TEST(OrvaneDeviceModelTest, S7AddressesNameAreaBlockByteBitAndSize) {
    // The expected fields are area, block number, byte, bit and size in bytes. The block is 0
    // outside data blocks. A single bit and a whole byte both have size 1, so only the bit field
    // tells M0.3 from QB4; bit 0 is a real bit and differs from the empty braces. E and A are
    // accepted as other letters for inputs and outputs.
    const struct {
        const char* text;
        S7 address;
    } cases[] = {
        {"db1. dbx 0.0", {S7Area::Db, 1, 0, 0, 1}}, {"DB12.DBB3", {S7Area::Db, 12, 3, {}, 1}},
        {"DB1.DBW2", {S7Area::Db, 1, 2, {}, 2}},    {"DB1.DBD4", {S7Area::Db, 1, 4, {}, 4}},
        {"M0.3", {S7Area::Flags, 0, 0, 3, 1}},      {"MW10", {S7Area::Flags, 0, 10, {}, 2}},
        {"MD20", {S7Area::Flags, 0, 20, {}, 4}},    {"E0.0", {S7Area::Inputs, 0, 0, 0, 1}},
        {"I2.7", {S7Area::Inputs, 0, 2, 7, 1}},     {"A0.0", {S7Area::Outputs, 0, 0, 0, 1}},
        {"QB4", {S7Area::Outputs, 0, 4, {}, 1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrvaneDeviceAddress::parse(c.text, Driver::s7), OrvaneDeviceAddress{c.address})
            << c.text;
    }
}

TEST(OrvaneDeviceModelTest, TypesAndWritabilityFollowTheAddress) {
    const auto problem = [](const char* text, Driver driver, OrvaneDeviceType type) {
        // No problem is reported as an empty optional, which becomes an empty string here so that
        // both outcomes compare as text.
        return OrvaneDeviceAddress::parse(text, driver).typeProblem(type).value_or("");
    };
    using T = OrvaneDeviceType;
    EXPECT_EQ(problem("MD20", Driver::s7, T::integer), "INT je bajt nebo slovo (DBB, DBW, MW).");
    EXPECT_EQ(problem("MW10", Driver::s7, T::longInt), "DINT potřebuje dvojslovo (DBD, MD).");
    EXPECT_EQ(problem("DB1.DBB0", Driver::s7, T::floating), "REAL potřebuje dvojslovo (DBD, MD).");
    EXPECT_EQ(problem("MW10", Driver::s7, T::boolean),
              "BOOL potřebuje bitovou adresu (DBX0.0, M0.0).");
    EXPECT_EQ(problem("M0.0", Driver::s7, T::integer), "Bitová adresa je jen BOOL.");
    EXPECT_EQ(problem("C1", Driver::modbusTcp, T::floating),
              "Cívka a diskrétní vstup jsou jen BOOL.");
    EXPECT_EQ(problem("HR1", Driver::modbusTcp, T::boolean), "") << "a register read as a Boolean";
    EXPECT_EQ(problem("MB0", Driver::s7, T::integer), "");
    EXPECT_EQ(problem("MD0", Driver::s7, T::floating), "");

    // Only the first entry spells out the tuple; it fixes the element type that the bare braces
    // after it are converted to. Inputs of either driver are read-only, while coils, holding
    // registers, outputs, flags and data blocks can be written.
    for (const auto& [text, driver, writable] :
         {std::tuple{"C1", Driver::modbusTcp, true}, {"HR1", Driver::modbusTcp, true},
          {"DI1", Driver::modbusTcp, false}, {"IR1", Driver::modbusTcp, false},
          {"Q0.0", Driver::s7, true}, {"M0.0", Driver::s7, true}, {"DB1.DBW0", Driver::s7, true},
          {"I0.0", Driver::s7, false}}) {
        EXPECT_EQ(OrvaneDeviceAddress::parse(text, driver).isWritable(), writable) << text;
    }
}

TEST(OrvaneDeviceModelTest, DevicesAreReadWithDefaultsAndBadOnesSkipped) {
    const auto device = [](const char* text) {
        return OrvaneDevice::fromJson(nlohmann::json::parse(text));
    };
    // One document covers several repairs: the host is trimmed, unit 300 is cut to 255, cycle 20
    // is raised to 100 and rack 1.9 loses its fraction. The slot is a text, so it falls back to 1,
    // the absent port becomes 102 and the absent name becomes the id.
    const auto s7 = device(R"({"id":"p","driver":"s7","host":" \t10.0.0.2 ","unit":300,
        "cycle":20,"rack":1.9,"slot":"2"})");
    ASSERT_TRUE(s7);
    EXPECT_EQ(*s7, OrvaneDevice::make("p", "p", Driver::s7, "10.0.0.2", 102, 255, 1, 1, 100));
    const auto modbus = device(R"({"id":"k","name":"Kotel","driver":"modbus-tcp","host":"h",
        "port":"1502","unit":-4})");
    ASSERT_TRUE(modbus);
    EXPECT_EQ(modbus->port, 502) << "a port given as a text counts as absent";
    EXPECT_EQ(modbus->unit, 0);
    EXPECT_EQ(modbus->name, "Kotel");
    EXPECT_EQ(modbus->cycle, 1000);
    // A port out of range falls back to the driver's default instead of being cut to the nearest
    // valid number, unlike the unit.
    EXPECT_EQ(device(R"({"id":"k","driver":"modbus-tcp","host":"h","port":70000})")->port, 502);
    EXPECT_EQ(device(R"({"id":"k","driver":"modbus-tcp","host":"h","port":1502.7})")->port, 1502);
    EXPECT_EQ(device(R"({"id":"k","name":"","driver":"s7","host":"h"})")->name, "k");
    // Id, driver and host have no default, so a device lacking a usable one is dropped. The driver
    // name is case-sensitive, and a host of blanks counts as empty.
    for (const char* bad : {R"({"driver":"s7","host":"h"})", R"({"id":"","driver":"s7","host":"h"})",
                            R"({"id":"k","driver":"S7","host":"h"})",
                            R"({"id":"k","driver":"s7","host":" \t "})",
                            R"({"id":"k","driver":"s7","host":5})", R"([1])"}) {
        EXPECT_FALSE(device(bad)) << bad;
    }
}

TEST(OrvaneDeviceModelTest, TagsAreCollectedFromSourcesAndStructuredTypesOncePerKey) {
    // The second Motor has no members, so the two Motor tags in the result show that the first
    // definition wins. The member named gone has no source and yields nothing. HR40001 appears
    // three times but gives two keys, since the swap flag is part of the key and the spelling of
    // the address is not. A type inside the source serves when the tag has none; an unknown type,
    // another kind, a missing device or a bare number is skipped.
    const auto document = nlohmann::json::parse(R"({
        "types":[{"name":"Motor","members":[{"name":"run","type":"bool"},
                                             {"name":"speed","type":"float"},
                                             {"name":"gone","type":"int"}]},
                 {"name":"Motor","members":[]}],
        "tags":[
          {"type":"float","source":{"kind":"device","device":"kotel","address":"hr 40001","swap":true}},
          {"type":"float","source":{"kind":"device","device":"kotel","address":"HR40001"}},
          {"type":"float","source":{"kind":"device","device":"kotel","address":"HR40001"}},
          {"type":"Motor","members":{"run":{"kind":"device","device":"m","address":"C1"},
                                     "speed":{"kind":"device","device":"m","address":"HR3"}}},
          {"type":"int","source":{"kind":"block","device":"kotel","address":"HR9"}},
          {"type":"word","source":{"kind":"device","device":"kotel","address":"HR9"}},
          {"source":{"kind":"device","address":"HR9","type":"int"}},
          {"source":{"kind":"device","device":"k","address":"HR9","type":"int"}},
          7]})");
    std::vector<std::string> keys;
    for (const OrvaneDeviceTag& tag : OrvaneDeviceTag::all(document)) {
        keys.push_back(tag.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "dev:kotel:HR40001:float:swap", "dev:kotel:HR40001:float",
                        "dev:m:C1:bool", "dev:m:HR3:float", "dev:k:HR9:int"}));
    EXPECT_TRUE(OrvaneDeviceTag::all(nlohmann::json::parse(R"({"tags":{"a":1}})")).empty());
}

TEST(OrvaneDeviceModelTest, SpansMergeTouchingRangesUpToTheLimit) {
    using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;
    // Pairs are start and length, in no particular order. Offsets 0 and 1 touch and join; 2 is not
    // asked for, so the gap before 3 is not bridged.
    EXPECT_EQ(OrvaneSpan::merge(Ranges{{3, 1}, {1, 1}, {0, 1}}, 125),
              (std::vector<OrvaneSpan>{{0, 2}, {3, 1}}));
    Ranges singles;
    for (int i = 0; i < 130; ++i) {
        singles.emplace_back(i, 1);
    }
    EXPECT_EQ(OrvaneSpan::merge(singles, 125), (std::vector<OrvaneSpan>{{0, 125}, {125, 5}}));
    // Adding the two registers at 124 to the 124 before them would make 126, over the limit of
    // 125. The span is therefore closed early instead of being filled to 125, which would cut the
    // value in half.
    Ranges withLong = {{124, 2}};
    for (int i = 0; i < 124; ++i) {
        withLong.emplace_back(i, 1);
    }
    EXPECT_EQ(OrvaneSpan::merge(withLong, 125), (std::vector<OrvaneSpan>{{0, 124}, {124, 2}}))
        << "a two-register value never straddles two requests";
    // Overlapping ranges count once: together they cover offsets 0 to 2, so the length is 3 and
    // not the sum of 5.
    EXPECT_EQ(OrvaneSpan::merge(Ranges{{0, 2}, {0, 1}, {1, 2}}, 125),
              (std::vector<OrvaneSpan>{{0, 3}}));
}

} // namespace
} // namespace tarvik
