/*
 * Builds and takes apart Modbus TCP messages as byte vectors, without doing any input or output or
 * keeping state. A request is made in two steps: a builder makes the PDU, then request() puts the
 * header in front. A reply goes through parseHeader, which tells how much is left to read, then
 * checkResponse, and for reads through bits or registers. The 16-bit fields are big-endian.
 */
#include "comm/ModbusFrame.h"

#include <cassert>
#include <string>

namespace tarvik::ModbusFrame {

namespace {

// Keeps the low 16 bits only, high byte first: 0x1234 is appended as 12 34.
void appendU16(Bytes& bytes, std::size_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    bytes.push_back(static_cast<std::uint8_t>(value));
}

// Does no bounds check, so callers test the size before they call.
std::size_t u16At(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::size_t>(bytes[offset]) << 8 | bytes[offset + 1];
}

// The five-byte layout shared by the builders; reads put their count in the value field. Reading
// 10 registers from 100 with function 3 gives 03 00 64 00 0A.
Bytes addressed(std::uint8_t function, std::uint16_t address, std::uint16_t value) {
    Bytes pdu{function};
    appendU16(pdu, address);
    appendU16(pdu, value);
    return pdu;
}

} // namespace

Bytes readRequest(std::uint8_t function, std::uint16_t start, std::uint16_t count) {
    return addressed(function, start, count);
}

Bytes writeSingleCoil(std::uint16_t address, bool on) {
    // Modbus defines just these two values for a single coil, so on is not sent as 1.
    return addressed(writeCoil, address, on ? 0xFF00 : 0x0000);
}

Bytes writeSingleRegister(std::uint16_t address, std::uint16_t value) {
    return addressed(writeRegister, address, value);
}

Bytes writeMultipleRegisters(std::uint16_t start, const std::vector<std::uint16_t>& values) {
    assert(values.size() <= 127 && "the byte count of a register write must fit one byte");
    Bytes pdu = addressed(writeRegisters, start, static_cast<std::uint16_t>(values.size()));
    // This byte count is why the limit is 127: 127 registers take 254 bytes, while 128 would need
    // 256.
    pdu.push_back(static_cast<std::uint8_t>(values.size() * 2));
    for (const std::uint16_t value : values) {
        appendU16(pdu, value);
    }
    return pdu;
}

Bytes request(std::uint16_t transaction, std::uint8_t unit, std::span<const std::uint8_t> pdu) {
    Bytes bytes;
    bytes.reserve(headerSize + pdu.size());
    appendU16(bytes, transaction);
    // Protocol identifier zero marks Modbus; parseHeader expects it back.
    appendU16(bytes, 0);
    // The length field also counts the unit byte that follows it, so a five-byte PDU is announced
    // as 6.
    appendU16(bytes, pdu.size() + 1);
    bytes.push_back(unit);
    bytes.insert(bytes.end(), pdu.begin(), pdu.end());
    return bytes;
}

std::pair<std::uint16_t, std::size_t> parseHeader(std::span<const std::uint8_t> header) {
    if (header.size() != headerSize || u16At(header, 2) != 0) {
        throw ModbusError("neplatná odpověď (není to Modbus TCP)");
    }
    const std::size_t length = u16At(header, 4);
    // The shortest valid length is the unit byte plus a function code. The unit byte has already
    // come with the header, hence length - 1 below: a length of 5 leaves 4 bytes to read.
    if (length < 2 || length > 254) {
        throw ModbusError("neplatná délka Modbus odpovědi " + std::to_string(length));
    }
    return {static_cast<std::uint16_t>(u16At(header, 0)), length - 1};
}

Bytes checkResponse(std::span<const std::uint8_t> pdu, std::uint8_t function) {
    if (pdu.empty()) {
        throw ModbusError("prázdná Modbus odpověď");
    }
    // An exception reply repeats the function with its top bit set, 3 as 0x83. Testing this before
    // the mismatch check keeps the device's code; when the code byte is absent, 0 stands in.
    if (pdu[0] == (function | 0x80)) {
        throw exceptionError(pdu.size() > 1 ? pdu[1] : 0);
    }
    if (pdu[0] != function) {
        throw ModbusError("odpověď na jinou funkci (" + std::to_string(pdu[0]) + " místo " +
                          std::to_string(function) + ")");
    }
    return {pdu.begin(), pdu.end()};
}

std::vector<bool> bits(std::span<const std::uint8_t> pdu, std::size_t count) {
    // Rounds up to whole bytes: 10 bits need 2, so the PDU has 4 bytes with the function and the
    // byte count.
    const std::size_t byteCount = (count + 7) / 8;
    if (pdu.size() <= 1 || pdu[1] != byteCount || pdu.size() != byteCount + 2) {
        throw ModbusError("odpověď má jiný počet bitů");
    }
    std::vector<bool> values(count);
    for (std::size_t k = 0; k < count; ++k) {
        // The lowest bit comes first, so value 9 is bit 1 of pdu[3].
        values[k] = (pdu[2 + k / 8] >> (k % 8) & 1) != 0;
    }
    return values;
}

std::vector<std::uint16_t> registers(std::span<const std::uint8_t> pdu, std::size_t count) {
    // The size is compared first, so pdu[1] exists even for a count of 0. Three registers need 8
    // bytes and a byte count of 6.
    if (pdu.size() != 2 * count + 2 || pdu[1] != 2 * count) {
        throw ModbusError("odpověď má jiný počet registrů");
    }
    std::vector<std::uint16_t> values(count);
    for (std::size_t k = 0; k < count; ++k) {
        values[k] = static_cast<std::uint16_t>(u16At(pdu, 2 + 2 * k));
    }
    return values;
}

namespace {

std::string exceptionText(std::uint8_t code) {
    const std::string number = std::to_string(code);
    switch (code) {
    case 1:
        return "zařízení tuto funkci nepodporuje (Modbus výjimka 1)";
    case 2:
        return "adresa mimo rozsah zařízení (Modbus výjimka 2)";
    case 3:
        return "neplatná hodnota nebo počet (Modbus výjimka 3)";
    case 4:
        return "chyba v zařízení (Modbus výjimka 4)";
    case 6:
        return "zařízení je zaneprázdněné (Modbus výjimka 6)";
    case 10:
    case 11:
        return "brána: cílové zařízení neodpovídá (Modbus výjimka " + number + ")";
    default:
        return "Modbus výjimka " + number;
    }
}

} // namespace

// The code travels beside the text, so a caller can tell a device's refusal from a malformed
// reply.
ModbusError exceptionError(std::uint8_t code) {
    return ModbusError(exceptionText(code), code);
}

} // namespace tarvik::ModbusFrame
