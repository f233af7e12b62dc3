#pragma once

#include "visualisation/OrvaneDeviceType.h"

#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

/// A value in a field device's memory that a document names: which device, where and as what.
/// Its key is how pages, logs and alarms refer to it.
struct OrvaneDeviceTag {
    std::string device;
    /// In normal form (upper case, no white space).
    std::string address;
    OrvaneDeviceType type = OrvaneDeviceType::integer;
    /// Modbus two-register values with the low-order register first.
    bool swap = false;

    bool operator==(const OrvaneDeviceTag&) const = default;

    /// Stores the address in normal form.
    static OrvaneDeviceTag make(std::string device, std::string_view address,
                                OrvaneDeviceType type, bool swap);
    /// A tag from a source object of kind "device"; the type falls back on defaultType. None
    /// for any other object or a missing device, address or known type.
    static std::optional<OrvaneDeviceTag> fromJson(const nlohmann::json& source,
                                                   const std::optional<std::string>& defaultType);
    /// Every device tag of a document's "tags" (structured types resolved), first of each key.
    static std::vector<OrvaneDeviceTag> all(const nlohmann::json& document);

    /// "dev:" device ":" address ":" type, then ":swap" when swapped.
    std::string key() const;
};

struct OrvaneDeviceTagHash {
    std::size_t operator()(const OrvaneDeviceTag& tag) const noexcept;
};

} // namespace tarvik
