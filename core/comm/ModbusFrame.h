#pragma once

#include "comm/ModbusError.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tarvik {

/// Modbus TCP request builders and reply checks; every failure is a ModbusError.
namespace ModbusFrame {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t readCoils = 1;
constexpr std::uint8_t readDiscreteInputs = 2;
constexpr std::uint8_t readHoldingRegisters = 3;
constexpr std::uint8_t readInputRegisters = 4;
constexpr std::uint8_t writeCoil = 5;
constexpr std::uint8_t writeRegister = 6;
constexpr std::uint8_t writeRegisters = 16;

/// Most registers and most bits one read request may ask for.
constexpr int maxRegisters = 125;
constexpr int maxBits = 2000;
/// Size of the MBAP header on the wire, unit identifier included.
constexpr std::size_t headerSize = 7;

Bytes readRequest(std::uint8_t function, std::uint16_t start, std::uint16_t count);
Bytes writeSingleCoil(std::uint16_t address, bool on);
Bytes writeSingleRegister(std::uint16_t address, std::uint16_t value);
/// At most 127 values.
Bytes writeMultipleRegisters(std::uint16_t start, const std::vector<std::uint16_t>& values);
/// The request on the wire: MBAP header, then the PDU.
Bytes request(std::uint16_t transaction, std::uint8_t unit, std::span<const std::uint8_t> pdu);

/// The transaction identifier and the number of PDU bytes still to read.
std::pair<std::uint16_t, std::size_t> parseHeader(std::span<const std::uint8_t> header);
/// The reply PDU unchanged when it answers `function` without an exception.
Bytes checkResponse(std::span<const std::uint8_t> pdu, std::uint8_t function);
std::vector<bool> bits(std::span<const std::uint8_t> pdu, std::size_t count);
std::vector<std::uint16_t> registers(std::span<const std::uint8_t> pdu, std::size_t count);
ModbusError exceptionError(std::uint8_t code);

} // namespace ModbusFrame
} // namespace tarvik
