#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace tarvik {

/// A memory area of an S7 PLC, valued by its S7 area code.
enum class S7Area : std::uint8_t {
    Inputs = 0x81,
    Outputs = 0x82,
    Flags = 0x83,
    Db = 0x84, ///< data blocks; data block 1 of a LOGO! 8 is its VM
};

/// The area of an S7 area code, none for any other code.
std::optional<S7Area> s7AreaFromCode(std::uint8_t code);

/// One byte range of a PLC's memory.
struct S7ReadItem {
    S7Area area = S7Area::Db;
    int db = 0; ///< data block number, used only for the Db area
    int start = 0;
    int length = 0; ///< 0 or less names no bytes

    /// A range of a LOGO!'s VM (data block 1).
    static S7ReadItem vm(int start, int length) { return {S7Area::Db, 1, start, length}; }

    bool operator==(const S7ReadItem&) const = default;
};

} // namespace tarvik

template <> struct std::hash<tarvik::S7ReadItem> {
    std::size_t operator()(const tarvik::S7ReadItem& item) const noexcept {
        std::size_t h = static_cast<std::size_t>(item.area);
        for (const int field : {item.db, item.start, item.length}) {
            h = h * 1000003u ^ std::hash<int>()(field);
        }
        return h;
    }
};
