#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvik {

/// The board behind the slave side of the board protocol: its memory by area code and its
/// run control. Called from the slave's receive thread while other threads (the simulator, the
/// views) use the same board, so an implementation guards its own state.
///
/// Area codes: a VM request names a one-byte area and a 16-bit element address (one 16-bit
/// element, kind 0); a block request names a memory area (500 to 502 constant tables, 510 to
/// 512 variables, 525 the program) and an element range.
class QbnSlaveMemory {
public:
    virtual ~QbnSlaveMemory() = default;

    /// What the board answers to a state request.
    virtual std::uint8_t boardState() = 0;
    virtual bool isRunning() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    /// `count` little-endian elements of `kind` (0 16-bit, 1 32-bit integer, 2 float) from
    /// element `first` of the area; none for an area or range the board does not have.
    virtual std::optional<std::vector<std::uint8_t>>
    read(std::uint16_t area, std::uint32_t first, std::uint32_t count, std::uint8_t kind) = 0;
    /// Stores consecutive little-endian elements from element `first` on; false when refused.
    virtual bool write(std::uint16_t area, std::uint32_t first, std::uint8_t kind,
                       std::span<const std::uint8_t> bytes) = 0;
};

} // namespace tarvik
