#pragma once

#include "compiler/VarRef.h"
#include "simulator/SimValue.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace tarvik {

/// The memory of one PLC board: RAM variables (the bits live in the int words, 16 a word), ROM
/// constants and the program bytes. Shared by the emulated board's network and program threads,
/// so every operation holds the memory's own lock; indexes outside an area never fault.
class PlcMemory {
public:
    /// Element counts of the areas; the defaults are those of a new board.
    struct Sizes {
        std::size_t ints = 4096;
        std::size_t longs = 1024;
        std::size_t floats = 1024;
        std::size_t romInts = 1024;
        std::size_t romLongs = 1024;
        std::size_t romFloats = 1024;
        std::size_t program = 65536;
    };

    /// The board protocol's memory area codes.
    enum class Area : int {
        romInts = 500,
        romLongs = 501,
        romFloats = 502,
        ints = 510,
        longs = 511,
        floats = 512,
        program = 525,
    };

    /// Zeroed areas of those sizes (a watched board's memory is sized to its program).
    explicit PlcMemory(Sizes sizes);
    PlcMemory() : PlcMemory(Sizes{}) {}

    /// The variable's value in the type of its area (bool for a bit); the area's zero outside it.
    SimValue read(const VarRef& ref) const;
    /// Stores the value converted to the area's type; nothing outside the area.
    void write(const VarRef& ref, const SimValue& value);

    /// `count` elements from `start` of the area with that code, little-endian (2 bytes an
    /// element, 4 for the long and float areas); elements outside the area and unknown codes
    /// read as zero bytes.
    std::vector<std::uint8_t> readArea(int code, int start, int count) const;
    /// Stores as many whole little-endian elements as the bytes hold, from element start on;
    /// elements outside the area are skipped and unknown codes store nothing.
    void writeArea(int code, int start, std::span<const std::uint8_t> bytes);

    /// Zeroes the RAM variables; constants and program stay.
    void clearVariables();

private:
    mutable std::mutex m_lock;
    std::vector<std::int16_t> m_ints;
    std::vector<std::int32_t> m_longs;
    std::vector<float> m_floats;
    std::vector<std::int16_t> m_romInts;
    std::vector<std::int32_t> m_romLongs;
    std::vector<float> m_romFloats;
    std::vector<std::uint8_t> m_program;
};

} // namespace tarvik
