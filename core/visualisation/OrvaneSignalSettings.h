#pragma once

#include "visualisation/OrvaneBinding.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tarvik {

/// What the user adds to a signal: unit, display limits, linear scaling, precision and a
/// description; one object of the document's "signals" array.
struct OrvaneSignalSettings {
    /// Block ID and output index; settings never name a station.
    OrvaneBinding binding;
    std::string unit;
    std::optional<double> min;
    std::optional<double> max;
    double k = 1;
    double q = 0;
    std::optional<int> precision;
    std::string description;

    bool operator==(const OrvaneSignalSettings&) const = default;

    /// The defaults of a binding without an entry: no unit, no limits, k 1, q 0.
    static OrvaneSignalSettings defaults(const OrvaneBinding& binding);

    /// The shown value of a raw one: r × k + q.
    double apply(double raw) const { return raw * k + q; }
    /// The raw value of a shown one: (v − q) / k, or v itself when k is 0.
    double invert(double shown) const { return k == 0 ? shown : (shown - q) / k; }

    /// Reads a settings object; none without integer "module" and "pin" or with a member of
    /// the wrong type (null counts as missing; a Boolean is no number).
    static std::optional<OrvaneSignalSettings> fromJson(const nlohmann::json& value);
    /// The keys in their fixed order; "min", "max" and "precision" only when present.
    nlohmann::ordered_json toJson() const;
};

} // namespace tarvik
