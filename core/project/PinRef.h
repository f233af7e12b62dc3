#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvik {

/// The address of one pin: block id, side and position among that side's pins.
struct PinRef {
    enum class Side { input, parameter, output };

    std::int64_t moduleID = 0;
    Side side = Side::input;
    int index = 0;

    bool operator==(const PinRef&) const = default;

    /// "in", "param", "out".
    static std::string_view rawText(Side side);
    static std::optional<Side> sideFromRaw(std::string_view text);
};

} // namespace tarvik
