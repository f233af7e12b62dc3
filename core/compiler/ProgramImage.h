#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

/// Lays out a program image from its finished sections: a 64-byte header, the code of each
/// thread, the EEPROM table, the menu record and the ROM block, each padded to the alignment,
/// then the checksum.
class ProgramImage {
public:
    static constexpr std::size_t headerSize = 64;
    static constexpr int headerThreadSlots = 16;
    /// The image alignment when the profile names none.
    static constexpr int defaultAlign = 64;

    /// The ROM block's contents.
    struct Rom {
        std::vector<std::uint8_t> romInt;
        std::vector<std::uint8_t> romLong;
        std::vector<std::uint8_t> romFloat;
        int intRamBytes = 0;
        int longRamBytes = 0;
        int floatRamBytes = 0;
    };

    /// Everything the image is built from.
    struct Sections {
        int cycleDelay = 7;
        int iqrfNetwork = 1;
        int iqrfAddress = 1;
        int align = defaultAlign;
        /// The code of threads 1..T, without the terminating zero word.
        std::vector<std::vector<std::uint8_t>> threads;
        std::vector<std::int64_t> eepromAddresses;
        bool menu = true;
        std::optional<Rom> rom;
    };

    /// The bytes of the image, and what cannot be encoded in its 16-bit header fields.
    struct Result {
        std::vector<std::uint8_t> bytes;
        std::vector<std::string> errors;
    };

    /// The alignment for a profile's "ImageAlign" text: 64 when missing or not a number, at
    /// least 16, rounded up to a multiple of 16 so that every section start is exact.
    static int alignment(const std::optional<std::string>& imageAlign);
    /// The 52-byte menu record, built once.
    static const std::vector<std::uint8_t>& menuTemplate();

    static Result assemble(const Sections& sections);
};

} // namespace tarvik
