/*
 * Turns a raw code into an S7Area; the range test suffices because the enum runs without gaps from
 * 0x81 to 0x84.
 */
#include "comm/S7ReadItem.h"

namespace tarvik {

std::optional<S7Area> s7AreaFromCode(std::uint8_t code) {
    if (code < static_cast<std::uint8_t>(S7Area::Inputs) ||
        code > static_cast<std::uint8_t>(S7Area::Db)) {
        return std::nullopt;
    }
    return static_cast<S7Area>(code);
}

} // namespace tarvik
