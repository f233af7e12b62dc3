/*
 * Turns each board operation into one exchange: QbnRequests builds the request for the two station
 * addresses, exchange() carries it, and another QbnRequests function reduces the reply to a value,
 * bytes or a yes or no. Nothing is stored here between calls, and repeating a failed operation is
 * left to callers such as PlcUploader.
 */
#include "comm/QbnMaster.h"

#include "comm/QbnRequests.h"

namespace tarvik {

std::optional<std::uint8_t> QbnMaster::status() {
    return QbnRequests::statusOf(exchange(QbnRequests::status(plcAddress(), ownAddress())));
}

std::optional<std::vector<std::uint8_t>> QbnMaster::readVM(std::uint8_t area,
                                                           std::uint16_t address) {
    return QbnRequests::dataOf(
        exchange(QbnRequests::readVM(plcAddress(), ownAddress(), area, address)));
}

bool QbnMaster::writeVM(std::uint8_t area, std::uint16_t address,
                        std::span<const std::uint8_t> bytes) {
    return QbnRequests::acknowledged(
        exchange(QbnRequests::writeVM(plcAddress(), ownAddress(), area, address, bytes)));
}

// PlcUploader reads program lines with `count` as lines and `width` as words per line, so 8 by 8
// should bring 128 bytes; for constants `count` is elements and `width` is 1.
std::optional<std::vector<std::uint8_t>>
QbnMaster::readMemory(std::uint16_t area, std::uint16_t start, std::uint16_t count,
                      std::uint16_t offset, std::uint16_t width, std::uint8_t kind) {
    // The values fill Block by position, and the first five share one type, so a swapped pair
    // would still compile.
    const QbnRequests::Block block{area, start, count, offset, width, kind};
    return QbnRequests::dataOf(exchange(QbnRequests::readBlock(plcAddress(), ownAddress(), block)));
}

bool QbnMaster::writeMemory(std::uint16_t area, std::uint16_t start, std::uint16_t count,
                            std::uint16_t offset, std::uint16_t width, std::uint8_t kind,
                            std::span<const std::uint8_t> bytes) {
    const QbnRequests::Block block{area, start, count, offset, width, kind};
    return QbnRequests::acknowledged(
        exchange(QbnRequests::writeBlock(plcAddress(), ownAddress(), block, bytes)));
}

std::optional<std::vector<int>> QbnMaster::scanI2C() {
    return QbnRequests::i2cAddresses(exchange(QbnRequests::scanI2C(plcAddress(), ownAddress()), 1));
}

} // namespace tarvik
