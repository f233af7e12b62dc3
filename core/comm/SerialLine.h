#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvik {

/// What the serial board-protocol master needs of a serial line; a test can fake a silent
/// board or a short read behind it.
class SerialLine {
public:
    virtual ~SerialLine() = default;

    /// One read of at most `maxBytes` (at least 1); empty when nothing came within the line's
    /// read time-out or the read failed.
    virtual std::vector<std::uint8_t> read(std::size_t maxBytes) = 0;
    /// One write of all bytes (no retry); the count written, below 0 on failure.
    virtual long write(const std::vector<std::uint8_t>& bytes) = 0;
    /// Discards pending input and output.
    virtual void flush() = 0;
};

} // namespace tarvik
