/*
 * Checks how a device link turns tags into Modbus TCP or S7 requests, and raw registers and bytes
 * into numbers. Each test fills a local test server and points a link at its port. Polled values
 * are looked up by tag key, and writes are checked in the server's memory. The server's request
 * log shows which neighbouring addresses travel together. Further checks cover rounding, clamping,
 * word order, refused items and the S7 connection parameters made from rack and slot.
 */
#include "comm/LogoTestServer.h"
#include "comm/ModbusError.h"
#include "comm/S7Error.h"
#include "core/support/ModbusTestServer.h"
#include "visualisation/DeviceWords.h"
#include "visualisation/ModbusLink.h"
#include "visualisation/OrvaneDeviceError.h"
#include "visualisation/S7Link.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvik {
namespace {

using testing_support::ModbusTestServer;
using Request = ModbusTestServer::Request;
using T = OrvaneDeviceType;

// The 0 and 1 after the unit are rack and slot, which make() takes for both drivers.
OrvaneDevice modbusDevice(std::uint16_t port) {
    return OrvaneDevice::make("k", "Kotel", OrvaneDevice::Driver::modbusTcp, "127.0.0.1", port, 1,
                              0, 1, 1000);
}

OrvaneDevice s7Device(std::uint16_t port, std::int64_t rack = 0, std::int64_t slot = 2) {
    return OrvaneDevice::make("p", "PLC", OrvaneDevice::Driver::s7, "127.0.0.1", port, 1, rack,
                              slot, 1000);
}

// Parses the address with the device's own driver, since the notation differs between Modbus and
// S7. The key is the one under which poll() returns the value.
DeviceLink::Tag tagOf(const OrvaneDevice& device, const char* address, T type, bool swap = false) {
    const auto tag = OrvaneDeviceTag::make(device.id, address, type, swap);
    return {tag, OrvaneDeviceAddress::parse(address, device.driver), tag.key()};
}

TEST(DeviceLinkTest, TheTestServerAnswersWithTheLayoutsOfTheProtocol) {
    ModbusTestServer server;
    server.setHolding(0, 0x4148);
    server.setHolding(1, 0x0000);
    server.setCoil(3, true);
    // Function 3 from offset 0 for two registers: the answer holds the byte count 4 and then each
    // register, high byte first.
    EXPECT_EQ(server.answer({3, 0, 0, 0, 2}), (std::vector<std::uint8_t>{3, 4, 0x41, 0x48, 0, 0}));
    // Coils are packed from the lowest bit, starting at the first one asked for, so coil 3 arrives
    // as bit 0.
    EXPECT_EQ(server.answer({1, 0, 3, 0, 1}), (std::vector<std::uint8_t>{1, 1, 1}));
    // Register 2 was never set, so the range 1 to 2 is refused: 0x83 is function 3 with 0x80
    // added, and 2 is the exception code. Later tests use unset offsets to provoke this.
    EXPECT_EQ(server.answer({3, 0, 1, 0, 2}), (std::vector<std::uint8_t>{0x83, 2}));
    EXPECT_EQ(server.answer({6, 0, 1, 0xFF, 0xFF}),
              (std::vector<std::uint8_t>{6, 0, 1, 0xFF, 0xFF}));
    // Two registers from offset 0 take the four data bytes, so register 1 gets 3 and 4, which is
    // 0x0304.
    EXPECT_EQ(server.answer({16, 0, 0, 0, 2, 4, 1, 2, 3, 4}),
              (std::vector<std::uint8_t>{16, 0, 0, 0, 2}));
    EXPECT_EQ(server.holding(1), 0x0304);
}

TEST(DeviceLinkTest, ModbusRegistersBecomeValuesByType) {
    ModbusTestServer server;
    // Sets every offset first, because the server answers an unset one with an exception.
    for (std::uint16_t i = 0; i < 8; ++i) {
        server.setHolding(i, 0);
    }
    // 12.5 is 0x41480000 as a 32-bit float. Offsets 0 and 1 hold it high word first, offsets 2 and
    // 3 low word first.
    server.setHolding(0, 0x4148);
    server.setHolding(3, 0x4148);
    server.setHolding(5, 0xFFFF);
    server.setHolding(6, 0xFFFF);
    server.setHolding(7, 0xFFFE);
    server.setCoil(0, true);
    server.setCoil(1, false);
    const OrvaneDevice device = modbusDevice(server.port());
    // HR40001 is offset 0. Offset 5 is read under two types: 0xFFFF is -1 as a signed integer and
    // 1 as a boolean.
    const std::vector<DeviceLink::Tag> tags{
        tagOf(device, "HR40001", T::floating),      tagOf(device, "HR40003", T::floating, true),
        tagOf(device, "HR40006", T::integer),       tagOf(device, "HR40006", T::boolean),
        tagOf(device, "HR40007", T::longInt),       tagOf(device, "C1", T::boolean),
        tagOf(device, "C2", T::boolean)};
    ModbusLink link(device);
    const DeviceLink::Values values = link.poll(tags);
    EXPECT_EQ(values.at(tags[0].key), 12.5);
    EXPECT_EQ(values.at(tags[1].key), 12.5) << "swapped: 0x0000 then 0x4148";
    EXPECT_EQ(values.at(tags[2].key), -1);
    EXPECT_EQ(values.at(tags[3].key), 1);
    EXPECT_EQ(values.at(tags[4].key), -2);
    EXPECT_EQ(values.at(tags[5].key), 1);
    EXPECT_EQ(values.at(tags[6].key), 0);
    // A request lists function, offset and count. The two floats cover offsets 0 to 3, and the
    // integer at 5 joins the long one at 6 and 7, so the registers take two reads.
    EXPECT_EQ(server.requests(), (std::vector<Request>{{1, 0, 2}, {3, 0, 4}, {3, 5, 3}}))
        << "offset 4 is a gap";
}

TEST(DeviceLinkTest, ModbusSpansDecideTheRequestsAndAnExceptionCostsOnlyItsSpan) {
    ModbusTestServer server;
    for (std::uint16_t i = 0; i < 3; ++i) {
        server.setHolding(i, static_cast<std::uint16_t>(10 + i));
    }
    const OrvaneDevice device = modbusDevice(server.port());
    ModbusLink link(device);
    const std::vector<DeviceLink::Tag> apart{tagOf(device, "HR40001", T::integer),
                                             tagOf(device, "HR40003", T::integer)};
    // The values do not matter here, only the requests in the log.
    link.poll(apart);
    // Offset 1 belongs to no tag, so it is not read just to join its neighbours.
    EXPECT_EQ(server.requests(), (std::vector<Request>{{3, 0, 1}, {3, 2, 1}}));
    server.clearRequests();
    const std::vector<DeviceLink::Tag> together{tagOf(device, "HR40001", T::integer),
                                                tagOf(device, "HR40002", T::integer),
                                                tagOf(device, "HR40003", T::integer)};
    EXPECT_EQ(link.poll(together).size(), 3u);
    EXPECT_EQ(server.requests(), (std::vector<Request>{{3, 0, 3}}));

    // Offset 9 lies outside the server's map: that span fails, the other one stays.
    const std::vector<DeviceLink::Tag> oneBad{tagOf(device, "HR40010", T::integer),
                                              tagOf(device, "HR40002", T::integer)};
    const DeviceLink::Values kept = link.poll(oneBad);
    EXPECT_EQ(kept, (DeviceLink::Values{{oneBad[1].key, 11}}));
    // Neither tag can be read, so there is no value to return and poll() throws the exception
    // instead of giving an empty result.
    const std::vector<DeviceLink::Tag> allBad{tagOf(device, "HR40010", T::integer),
                                              tagOf(device, "IR30001", T::integer)};
    try {
        link.poll(allBad);
        FAIL() << "every span answered with an exception";
    } catch (const ModbusError& error) {
        EXPECT_EQ(error.exception(), 2);
    }
}

TEST(DeviceLinkTest, ModbusWritesRoundAndClampToTheRegister) {
    ModbusTestServer server;
    for (std::uint16_t i = 0; i < 4; ++i) {
        server.setHolding(i, 0);
    }
    server.setCoil(0, false);
    const OrvaneDevice device = modbusDevice(server.port());
    ModbusLink link(device);
    const auto address = [&](const char* text) {
        return OrvaneDeviceAddress::parse(text, device.driver);
    };
    // Values are rounded with halves away from zero, then clamped to a signed 16-bit range: -2.5
    // becomes -3, which is 0xFFFD, and -70000 becomes -32768, which is 0x8000. Not-a-number is
    // sent as 0.
    const struct {
        double value;
        std::uint16_t sent;
    } ints[] = {{70000, 32767}, {-2.5, 0xFFFD}, {-70000, 0x8000}, {2.5, 3}, {NAN, 0}};
    for (const auto& c : ints) {
        link.write(address("HR1"), T::integer, false, c.value);
        EXPECT_EQ(server.holding(0), c.sent) << c.value;
    }
    // A boolean counts as set for a value other than zero, so 5 is stored as 1 and the -3 below
    // sets the coil.
    link.write(address("HR2"), T::boolean, false, 5);
    EXPECT_EQ(server.holding(1), 1);
    link.write(address("HR3"), T::floating, true, 12.5);
    EXPECT_EQ(server.holding(2), 0x0000);
    EXPECT_EQ(server.holding(3), 0x4148);
    link.write(address("C1"), T::boolean, false, -3);
    EXPECT_EQ(server.coil(0), true);
    // Input registers are read-only in Modbus, so this throws, unlike the address of another
    // driver below, which is passed over silently.
    EXPECT_THROW(link.write(address("IR1"), T::integer, false, 1), OrvaneDeviceError);
    server.clearRequests();
    link.write(OrvaneDeviceAddress::parse("M0.0", OrvaneDevice::Driver::s7), T::boolean, false, 1);
    EXPECT_TRUE(server.requests().empty()) << "an S7 address sends nothing to a Modbus device";

    // The 32-bit type follows the same rules: 1e12 stops at 2147483647, and -1.5 rounds to -2.
    EXPECT_EQ(deviceWordPattern(T::longInt, 1e12), 0x7FFFFFFFu);
    EXPECT_EQ(deviceWordPattern(T::longInt, -1.5), 0xFFFFFFFEu);
    EXPECT_EQ(deviceWordValue(0xFFFF, 0xFFFF, T::longInt), -1);
}

class S7LinkTest : public ::testing::Test {
protected:
    LogoTestServer server{0, {0x0102, 0x0202}, 240};
    // Has to stay below the server, because members are initialised in order of declaration and
    // this one asks the server for its port.
    OrvaneDevice device = s7Device(server.port());
};

TEST_F(S7LinkTest, BytesWordsAndBitsReadAsOneItemList) {
    // Byte 0 holds 200, bytes 1 and 2 hold 0xFF38 with the high byte first, byte 3 has only bit 3
    // set, and bytes 4 to 7 hold the float 12.5.
    server.write(0, std::vector<std::uint8_t>{200, 0xFF, 0x38, 0b00001000, 0x41, 0x48, 0, 0});
    // The server keeps the M area from position 1104 of its memory, so this sets M0.1.
    server.write(1104, std::vector<std::uint8_t>{0b10});
    const std::vector<DeviceLink::Tag> tags{
        tagOf(device, "DB1.DBB0", T::integer),  tagOf(device, "DB1.DBW1", T::integer),
        tagOf(device, "DB1.DBX3.3", T::boolean), tagOf(device, "DB1.DBX3.2", T::boolean),
        tagOf(device, "DB1.DBD4", T::floating), tagOf(device, "M0.1", T::boolean)};
    S7Link link(device);
    // The link connects during its first poll, so the connection's requests fall within the
    // difference counted below.
    const int before = server.requests();
    const DeviceLink::Values values = link.poll(tags);
    // A single byte is read as unsigned and a word as signed, hence 200 here and -200 for the
    // word.
    EXPECT_EQ(values.at(tags[0].key), 200);
    EXPECT_EQ(values.at(tags[1].key), -200);
    EXPECT_EQ(values.at(tags[2].key), 1);
    EXPECT_EQ(values.at(tags[3].key), 0);
    EXPECT_EQ(values.at(tags[4].key), 12.5);
    EXPECT_EQ(values.at(tags[5].key), 1);
    // Set-up and negotiation, then one read for both areas.
    EXPECT_EQ(server.requests() - before, 2);
}

TEST_F(S7LinkTest, WritesRoundClampAndKeepTheOtherBitsOfTheByte) {
    server.write(0, std::vector<std::uint8_t>{0xFF, 0, 0, 0, 0, 0, 0, 0});
    S7Link link(device);
    const auto address = [&](const char* text) {
        return OrvaneDeviceAddress::parse(text, device.driver);
    };
    // Starting from 0xFF, clearing bit 3 takes away 0x08 and leaves 0xF7. A write of the whole
    // byte would have lost the other seven bits.
    link.write(address("DB1.DBX0.3"), T::boolean, false, 0);
    EXPECT_EQ(server.read(0, 1), std::vector<std::uint8_t>{0xF7});
    link.write(address("DB1.DBX0.3"), T::boolean, false, 1);
    EXPECT_EQ(server.read(0, 1), std::vector<std::uint8_t>{0xFF});
    link.write(address("DB1.DBB1"), T::integer, false, 1.5);
    EXPECT_EQ(server.read(1, 1), std::vector<std::uint8_t>{2});
    // A byte is clamped to its unsigned range, so 300 becomes 255.
    link.write(address("DB1.DBB1"), T::integer, false, 300);
    EXPECT_EQ(server.read(1, 1), std::vector<std::uint8_t>{255});
    link.write(address("DB1.DBW2"), T::integer, false, -200);
    EXPECT_EQ(server.read(2, 2), (std::vector<std::uint8_t>{0xFF, 0x38}));
    link.write(address("DB1.DBD4"), T::floating, false, 12.5);
    EXPECT_EQ(server.read(4, 4), (std::vector<std::uint8_t>{0x41, 0x48, 0, 0}));
    EXPECT_THROW(link.write(address("Q0.0"), T::boolean, false, 1), S7Error)
        << "a refused item keeps the connection";
    // Uses the same link after the refusal, which shows that it still works.
    link.write(address("DB1.DBB1"), T::integer, false, 7);
    EXPECT_EQ(server.read(1, 1), std::vector<std::uint8_t>{7});
}

TEST_F(S7LinkTest, TsapsFollowRackAndSlotAndBadOnesFailBeforeConnecting) {
    // The first half of each pair stays 0x0100. In the second half the high byte runs from 1 to 3
    // and the low byte carries slot 1.
    EXPECT_EQ(S7Link::tsaps(0, 1), (std::vector<S7Client::Tsap>{
                                       {0x0100, 0x0101}, {0x0100, 0x0201}, {0x0100, 0x0301}}));
    S7Link slot2(device);
    EXPECT_NO_THROW(slot2.connect()) << "the second pair is accepted";
    // Each pair lies one step outside a limit: rack 8, slot 32 and rack -1. Only the first one
    // names its type, and the others take it over by deduction.
    for (const auto& [rack, slot] : {std::pair{8, 1}, {0, 32}, {-1, 0}}) {
        S7Link bad(s7Device(server.port(), rack, slot));
        try {
            bad.connect();
            FAIL() << rack << "/" << slot;
        } catch (const OrvaneDeviceError& error) {
            EXPECT_EQ(error.message(), "Rack musí být 0–7 a slot 0–31.");
        }
    }
    // Slot 1 gives 0x0101, 0x0201 and 0x0301, none of which is among the values the fixture's
    // server was given.
    S7Link refused(s7Device(server.port(), 0, 1));
    try {
        refused.connect();
        FAIL();
    } catch (const S7Error& error) {
        // Looking for the text at position 0 only is a test for a prefix, so whatever follows the
        // first line stays open.
        EXPECT_EQ(std::string(error.what()).rfind("Žádná kombinace TSAP neprošla:\n", 0), 0u);
    }
}

} // namespace
} // namespace tarvik
