/*
 * Describes where LOGO! 8 signals lie in its variable memory and converts between areas, read
 * requests and values. A caller picks an area from the map, reads its readItem() from the device
 * and hands the bytes to values().
 */
#include "comm/LogoMap.h"

#include <algorithm>

namespace tarvik {

// Bits are rounded up to whole bytes: 20 outputs take (20 + 7) / 8 = 3 bytes, while 8 words take
// 16.
int LogoArea::byteLength() const {
    return kind == Kind::Words ? count * 2 : (count + 7) / 8;
}

S7ReadItem LogoArea::readItem() const {
    return S7ReadItem::vm(vm, byteLength());
}

// The result has count entries even when the bytes run short, missing ones being 0; a negative
// count gives an empty list. Words are read high byte first, so FF FE is -2; bits count from the
// lowest, so entry 9 is bit 1 of byte 1.
std::vector<int> LogoArea::values(std::span<const std::uint8_t> bytes) const {
    std::vector<int> result;
    for (std::size_t i = 0; i < static_cast<std::size_t>(std::max(count, 0)); ++i) {
        if (kind == Kind::Words) {
            result.push_back(2 * i + 1 < bytes.size()
                                 ? static_cast<std::int16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1])
                                 : 0);
        } else {
            result.push_back(i / 8 < bytes.size() ? (bytes[i / 8] >> (i % 8)) & 1 : 0);
        }
    }
    return result;
}

// The index starts at 0: in a bit area at 1024 index 10 is V1025.2, in a word area at 1032 index 1
// is VW1034.
std::string LogoArea::vmAddress(int index) const {
    if (kind == Kind::Words) {
        return "VW" + std::to_string(vm + 2 * index);
    }
    return "V" + std::to_string(vm + index / 8) + "." + std::to_string(index % 8);
}

const LogoMap& LogoMap::logo8() {
    using Kind = LogoArea::Kind;
    static const LogoMap map{"LOGO! 8 (0BA8)",
                             {
                                 {"I", "Digitální vstupy", Kind::Bits, 1024, 24},
                                 {"AI", "Analogové vstupy", Kind::Words, 1032, 8},
                                 {"Q", "Digitální výstupy", Kind::Bits, 1064, 20},
                                 {"AQ", "Analogové výstupy", Kind::Words, 1072, 8},
                                 {"M", "Příznaky", Kind::Bits, 1104, 64},
                                 {"AM", "Analogové příznaky", Kind::Words, 1118, 64},
                                 {"NI", "Síťové vstupy", Kind::Bits, 1246, 64},
                                 {"NAI", "Síťové analogové vstupy", Kind::Words, 1262, 32},
                                 {"NQ", "Síťové výstupy", Kind::Bits, 1390, 64},
                                 {"NAQ", "Síťové analogové výstupy", Kind::Words, 1406, 16},
                             },
                             851};
    return map;
}

std::optional<LogoArea> LogoMap::area(const std::string& prefix) const {
    for (const LogoArea& candidate : areas) {
        if (candidate.prefix == prefix) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace tarvik
