#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tarvik {

/// One value that a cloud-connected board publishes, as the online service sees it: shown
/// value = raw value × k + q.
struct OrvaneBoardSignal {
    /// The value key of the bound output ("7.0"), never with a station.
    std::string key;
    double k = 1;
    double q = 0;
    /// The range a viewer may write; each bound left out of the JSON when none.
    std::optional<double> min;
    std::optional<double> max;
    bool writable = false;

    bool operator==(const OrvaneBoardSignal&) const = default;

    nlohmann::ordered_json toJson() const {
        nlohmann::ordered_json json{{"key", key}, {"k", k}, {"q", q}};
        if (min) {
            json["min"] = *min;
        }
        if (max) {
            json["max"] = *max;
        }
        json["writable"] = writable;
        return json;
    }
};

} // namespace tarvik
