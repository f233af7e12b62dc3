/*
 * Maps a pin's TYPE to a data type by exact, case-sensitive match, so a missing TYPE or a
 * lower-case "b" gives none.
 */
#include "project/QvnPin.h"

namespace tarvik {

std::optional<PinDataType> QvnPin::dataType() const {
    auto type = node->attribute("TYPE");
    if (type == "1" || type == "B") {
        return PinDataType::boolean;
    }
    if (type == "I") {
        return PinDataType::integer;
    }
    if (type == "L") {
        return PinDataType::longInt;
    }
    if (type == "F") {
        return PinDataType::floating;
    }
    return std::nullopt;
}

} // namespace tarvik
