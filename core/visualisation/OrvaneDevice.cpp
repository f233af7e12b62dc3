/*
 * Builds field-device descriptions from a visualisation document and translates driver names and
 * ports. fromJson rejects an object whose id, driver or host is unusable, replaces or limits the
 * optional numbers it can repair, and hands the rest to make. Since make applies the name, port
 * and cycle defaults, devices built directly and devices read from a document follow the same
 * rules.
 */
#include "visualisation/OrvaneDevice.h"

#include "visualisation/OrvaneJson.h"

#include <algorithm>

namespace tarvik {

namespace {

// Strips spaces and tabs only, not line breaks. Text made of nothing else becomes empty, which
// fromJson then treats as a missing host.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// An absent member and one that OrvaneJson::truncated cannot turn into a whole number both give
// none, so the callers' value_or covers both cases.
std::optional<std::int64_t> whole(const nlohmann::json& object, const char* key) {
    const nlohmann::json* value = OrvaneJson::member(object, key);
    return value != nullptr ? OrvaneJson::truncated(*value) : std::nullopt;
}

} // namespace

OrvaneDevice OrvaneDevice::make(std::string id, std::string name, Driver driver, std::string host,
                                std::optional<std::uint16_t> port, std::uint8_t unit,
                                std::int64_t rack, std::int64_t slot, std::int64_t cycle) {
    OrvaneDevice device;
    // The name has to be settled before the next line moves the id away, because an empty name
    // copies it.
    device.name = name.empty() ? id : std::move(name);
    device.id = std::move(id);
    device.driver = driver;
    device.host = std::move(host);
    device.port = port.value_or(defaultPort(driver));
    device.unit = unit;
    device.rack = rack;
    device.slot = slot;
    // A cycle of 20, 0 or a negative number becomes 100, so polling cannot run without a pause.
    device.cycle = std::max(cycle, minCycle);
    return device;
}

std::optional<OrvaneDevice> OrvaneDevice::fromJson(const nlohmann::json& value) {
    const nlohmann::json* idValue = OrvaneJson::member(value, "id");
    const nlohmann::json* driverValue = OrvaneJson::member(value, "driver");
    const nlohmann::json* hostValue = OrvaneJson::member(value, "host");
    if (idValue == nullptr || driverValue == nullptr || hostValue == nullptr) {
        return std::nullopt;
    }
    const auto id = OrvaneJson::text(*idValue);
    const auto driverName = OrvaneJson::text(*driverValue);
    const auto hostName = OrvaneJson::text(*hostValue);
    // The id is tested as it stands, without trimming: one made of blanks is accepted, while a
    // host made of blanks is refused below.
    if (!id || id->empty() || !driverName || !hostName) {
        return std::nullopt;
    }
    const auto driver = driverFrom(*driverName);
    std::string host = trimmed(*hostName);
    if (!driver || host.empty()) {
        return std::nullopt;
    }
    std::string name;
    if (const nlohmann::json* nameValue = OrvaneJson::member(value, "name")) {
        name = OrvaneJson::text(*nameValue).value_or("");
    }
    std::optional<std::uint16_t> port;
    // A port outside 1 to 65535 counts as not given, so 70000 on an S7 device ends up as 102 and
    // does not reject the device.
    if (const auto number = whole(value, "port"); number && *number >= 1 && *number <= 65535) {
        port = static_cast<std::uint16_t>(*number);
    }
    // Clamping comes before the narrowing cast, which would otherwise wrap: 300 becomes 255 here,
    // not 44.
    const auto unit = static_cast<std::uint8_t>(std::clamp<std::int64_t>(
        whole(value, "unit").value_or(1), 0, 255));
    return make(*id, std::move(name), *driver, std::move(host), port, unit,
                whole(value, "rack").value_or(0), whole(value, "slot").value_or(1),
                whole(value, "cycle").value_or(1000));
}

std::string_view OrvaneDevice::driverText(Driver driver) {
    return driver == Driver::s7 ? "s7" : "modbus-tcp";
}

// The comparison is exact, including case, so "S7" is not recognised; these are the same texts
// driverText produces.
std::optional<OrvaneDevice::Driver> OrvaneDevice::driverFrom(std::string_view text) {
    if (text == "modbus-tcp") {
        return Driver::modbusTcp;
    }
    if (text == "s7") {
        return Driver::s7;
    }
    return std::nullopt;
}

std::string_view OrvaneDevice::displayName(Driver driver) {
    return driver == Driver::s7 ? "S7" : "Modbus TCP";
}

std::uint16_t OrvaneDevice::defaultPort(Driver driver) {
    return driver == Driver::s7 ? 102 : 502;
}

} // namespace tarvik
