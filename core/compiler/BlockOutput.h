#pragma once

#include "catalog/BlockDef.h"

#include <string>

namespace tarvik {

/// One named output of a flat block and its data type.
struct BlockOutput {
    /// "v" + number for a visible output, "h:" + name for a hidden state word.
    std::string name;
    PinDataType type = PinDataType::integer;

    bool operator==(const BlockOutput&) const = default;
};

} // namespace tarvik
