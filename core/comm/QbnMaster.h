#pragma once

#include "comm/QbNetFrame.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvik {

/// A board-protocol master: sends one request frame to a board and waits for its reply. The
/// requests never throw: a missing or unfitting reply is none or false.
class QbnMaster {
public:
    virtual ~QbnMaster() = default;

    /// Address of the board (the requests' da).
    virtual std::uint8_t plcAddress() const = 0;
    /// This computer's address on the bus (the requests' sa).
    virtual std::uint8_t ownAddress() const = 0;
    /// One request with `retries` further attempts; none when no valid reply came.
    virtual std::optional<QbNet::Frame> exchange(const QbNet::Frame& request, int retries) = 0;

    std::optional<QbNet::Frame> exchange(const QbNet::Frame& request) {
        return exchange(request, 3);
    }

    /// The board state.
    std::optional<std::uint8_t> status();
    std::optional<std::vector<std::uint8_t>> readVM(std::uint8_t area, std::uint16_t address);
    bool writeVM(std::uint8_t area, std::uint16_t address, std::span<const std::uint8_t> bytes);
    std::optional<std::vector<std::uint8_t>> readMemory(std::uint16_t area, std::uint16_t start,
                                                        std::uint16_t count, std::uint16_t offset,
                                                        std::uint16_t width, std::uint8_t kind);
    /// The caller keeps the element bytes within 240.
    bool writeMemory(std::uint16_t area, std::uint16_t start, std::uint16_t count,
                     std::uint16_t offset, std::uint16_t width, std::uint8_t kind,
                     std::span<const std::uint8_t> bytes);
    /// The I2C addresses the board found on its bus, ascending.
    std::optional<std::vector<int>> scanI2C();
};

} // namespace tarvik
