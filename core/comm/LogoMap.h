#pragma once

#include "comm/S7ReadItem.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

/// One area of a LOGO!'s VM: inputs, outputs, flags or network signals, as bits or words.
struct LogoArea {
    enum class Kind { Bits, Words };

    std::string prefix; ///< the LOGO! name ("I", "AI", "Q" ...), key of the decoded values
    std::string title;  ///< Czech title
    Kind kind = Kind::Bits;
    int vm = 0;    ///< VM offset of the first byte
    int count = 0; ///< number of elements; element i is signal i + 1

    int byteLength() const;
    /// The S7 item that reads the area (data block 1).
    S7ReadItem readItem() const;
    /// One value per element from the bytes read; missing bytes give 0.
    std::vector<int> values(std::span<const std::uint8_t> bytes) const;
    /// "VW1036", "V1025.1"
    std::string vmAddress(int index) const;

    bool operator==(const LogoArea&) const = default;
};

/// The memory map of one LOGO! model: its VM areas in the order they are read and reported.
struct LogoMap {
    std::string name;
    std::vector<LogoArea> areas;
    int userVM = 0; ///< VM bytes from 0 on that belong to the user's program

    /// The LOGO! 8 (0BA8) map; built once.
    static const LogoMap& logo8();
    /// The first area with exactly that prefix.
    std::optional<LogoArea> area(const std::string& prefix) const;
};

} // namespace tarvik
