#pragma once

#include "catalog/BlockDef.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

/// One named output of a flat block and its data type.
struct BlockOutput {
    /// "v" + number for a visible output, "h:" + name for a hidden state word.
    std::string name;
    PinDataType type = PinDataType::integer;

    bool operator==(const BlockOutput&) const = default;
};

/// The name of visible output number `k`: "v" + k.
std::string visibleOutputName(std::int64_t k);
/// The number of a visible output's name "v" + number; none for any other name.
std::optional<std::int64_t> visibleOutputNumber(std::string_view name);

} // namespace tarvik
