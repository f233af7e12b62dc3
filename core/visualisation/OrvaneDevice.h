#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

/// A Modbus TCP server or an S7 controller whose memory a visualisation reads and writes; one
/// object of the document's "devices".
struct OrvaneDevice {
    enum class Driver { modbusTcp, s7 };

    std::string id;
    /// The label of its problem texts; the id when the document gives none.
    std::string name;
    Driver driver = Driver::modbusTcp;
    /// Without blanks at either end.
    std::string host;
    std::uint16_t port = 502;
    /// Modbus unit identifier.
    std::uint8_t unit = 1;
    /// S7 rack and slot, as the document gives them; the link checks their range.
    std::int64_t rack = 0;
    std::int64_t slot = 1;
    /// Poll interval in milliseconds, at least minCycle.
    std::int64_t cycle = 1000;

    static constexpr std::int64_t minCycle = 100;

    bool operator==(const OrvaneDevice&) const = default;

    /// A device by the document reader's rules: no port takes the driver's, an empty name the
    /// id, a short cycle becomes minCycle.
    static OrvaneDevice make(std::string id, std::string name, Driver driver, std::string host,
                             std::optional<std::uint16_t> port, std::uint8_t unit,
                             std::int64_t rack, std::int64_t slot, std::int64_t cycle);
    /// One object of "devices"; none without a usable id, driver or host.
    static std::optional<OrvaneDevice> fromJson(const nlohmann::json& value);

    /// "modbus-tcp" or "s7".
    static std::string_view driverText(Driver driver);
    static std::optional<Driver> driverFrom(std::string_view text);
    /// "Modbus TCP" or "S7".
    static std::string_view displayName(Driver driver);
    static std::uint16_t defaultPort(Driver driver);
};

} // namespace tarvik
