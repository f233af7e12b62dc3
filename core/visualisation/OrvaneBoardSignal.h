#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

/// A viewer's write as a self-publishing board receives it: the value's index in the board
/// plan and the raw value to store, already unscaled.
struct BoardWrite {
    int i = 0;
    double v = 0;

    bool operator==(const BoardWrite&) const = default;

    /// {"i", "v"}.
    nlohmann::json toJson() const;
};

/// One value a self-publishing board reports, as the online service sees it: its value key,
/// the scaling from the board's raw value to the shown one, the limits of a viewer's write and
/// whether viewers may write it.
struct OrvaneBoardSignal {
    /// Module ID, ".", pin; never with a station.
    std::string key;
    /// Shown value = raw value × k + q.
    double k = 1;
    double q = 0;
    std::optional<double> min = std::nullopt;
    std::optional<double> max = std::nullopt;
    bool writable = false;

    bool operator==(const OrvaneBoardSignal&) const = default;

    /// {"key", "k", "q", "min", "max", "writable"}; "min" and "max" only when present.
    nlohmann::json toJson() const;

    /// The viewers' "values" message for the board's raw values by plan index: each signal's
    /// shown value, null where the raw value is missing or not finite; none when it cannot be
    /// written.
    static std::optional<std::string> valuesMessage(std::span<const std::optional<double>> raw,
                                                    std::span<const OrvaneBoardSignal> signals);
    /// The viewers' "writable" message: the keys of the writable signals in plan order.
    static std::string writableMessage(std::span<const OrvaneBoardSignal> signals);
    /// The board writes that viewers' "write", "press" and "release" messages ask for, in
    /// order; a message that is not one of them, names no writable signal or breaks its
    /// limits gives none.
    static std::vector<BoardWrite> writes(std::span<const nlohmann::json> messages,
                                          std::span<const OrvaneBoardSignal> signals);
};

} // namespace tarvik
