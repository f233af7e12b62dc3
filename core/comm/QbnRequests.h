#pragma once

#include "comm/QbNetFrame.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

/// The board-protocol requests as frames, and the tests that tell whether a reply answers them;
/// the masters build with these and the slave side takes requests apart with them.
namespace tarvik::QbnRequests {

constexpr std::uint8_t statusCode = 0x49;
constexpr std::uint8_t readCode = 0x4D;
constexpr std::uint8_t writeCode = 0x45;
constexpr std::uint8_t readMark = 0x01;
constexpr std::uint8_t writeMark = 0x02;
constexpr std::uint8_t blockFlag = 0x20;
constexpr std::uint8_t i2cMark = 0x30;
/// First data byte of a read answer.
constexpr std::uint8_t dataReply = 0x81;
/// First data byte of an I2C scan answer.
constexpr std::uint8_t i2cReply = 0xB0;
/// Answer codes whose bits count for a write acknowledgement (0x10 and 0x20 are ignored).
constexpr std::uint8_t writeRefusedMask = 0xCF;

/// VM area 0 address 960: the run-control word (write 1 stop, 0 run; reads 2 while stopped).
constexpr std::uint16_t runControlAddress = 960;
constexpr std::uint16_t runControlStop = 1;
constexpr std::uint16_t runControlRun = 0;
constexpr std::uint16_t runControlStopped = 2;

/// The five words of a block request: `count` x `width` elements from element
/// `start` x `width` + `offset` (a width of 0 counts as 1), elements of `kind`.
struct Block {
    std::uint16_t area = 0;
    std::uint16_t start = 0;
    std::uint16_t count = 0;
    std::uint16_t offset = 0;
    std::uint16_t width = 0;
    std::uint8_t kind = 0; ///< 0 16-bit integers, 1 32-bit integers, 2 32-bit floats

    std::uint32_t firstElement() const;
    std::uint32_t elementCount() const;
    bool operator==(const Block&) const = default;
};

/// Bytes of one element of a block kind; none for an unknown kind.
std::optional<std::size_t> elementSize(std::uint8_t kind);

QbNet::Frame status(std::uint8_t da, std::uint8_t sa);
QbNet::Frame readVM(std::uint8_t da, std::uint8_t sa, std::uint8_t area, std::uint16_t address);
QbNet::Frame writeVM(std::uint8_t da, std::uint8_t sa, std::uint8_t area, std::uint16_t address,
                     std::span<const std::uint8_t> bytes);
QbNet::Frame readBlock(std::uint8_t da, std::uint8_t sa, const Block& block);
QbNet::Frame writeBlock(std::uint8_t da, std::uint8_t sa, const Block& block,
                        std::span<const std::uint8_t> bytes);
QbNet::Frame scanI2C(std::uint8_t da, std::uint8_t sa);

/// The board state of a state reply: the fc of a short frame.
std::optional<std::uint8_t> statusOf(const std::optional<QbNet::Frame>& reply);
/// The data of a read reply after its 0x81.
std::optional<std::vector<std::uint8_t>> dataOf(const std::optional<QbNet::Frame>& reply);
/// Whether a write reply acknowledges the write.
bool acknowledged(const std::optional<QbNet::Frame>& reply);
/// The addresses 1 to 126 an I2C scan reply reports, ascending.
std::optional<std::vector<int>> i2cAddresses(const std::optional<QbNet::Frame>& reply);

/// The block words of a block request's data (after its mark and kind byte); none when the
/// data is no block request.
std::optional<Block> parseBlock(std::span<const std::uint8_t> data);

} // namespace tarvik::QbnRequests
