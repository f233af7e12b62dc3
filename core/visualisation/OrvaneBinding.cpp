/*
 * Converts the address of a live value between its fields, its text key and its JSON form, and
 * hashes it for use in unordered containers. The two readers differ in strictness: fromKey() skips
 * pieces that are no number, while fromJson() refuses a module or pin that is not integral. What
 * key() writes can be read back by fromKey() as long as the station contains no colon.
 */
#include "visualisation/OrvaneBinding.h"

#include "project/XmlNode.h"
#include "visualisation/OrvaneJson.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <limits>
#include <vector>

namespace tarvik {

int OrvaneBinding::clampedPin(std::int64_t value) {
    // A plain cast could turn a large pin into another valid one; here 3000000000 becomes
    // 2147483647.
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

std::optional<OrvaneBinding> OrvaneBinding::fromKey(std::string_view key) {
    std::optional<std::string> station;
    std::string_view rest = key;
    // The first colon ends the station. ":12.0" therefore has an empty station, which is not the
    // same as the missing one of "12.0".
    if (const std::size_t colon = key.find(':'); colon != std::string_view::npos) {
        station = std::string(key.substr(0, colon));
        rest = key.substr(colon + 1);
    }
    // Pieces that are no number (or lie beyond 64 bits) are dropped, not refused.
    std::vector<std::int64_t> numbers;
    // "12.0" gives 12 and 0, and so does "12..0", because an empty piece adds no number.
    while (!rest.empty()) {
        const std::size_t dot = rest.find('.');
        const std::string_view piece = rest.substr(0, dot);
        if (!piece.empty()) {
            if (const auto number = parseDecimal(piece)) {
                numbers.push_back(*number);
            }
        }
        if (dot == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(dot + 1);
    }
    // Exactly two numbers must remain, so "12" and "1.2.3" name no binding. A pin beyond the int
    // range is refused here, whereas fromJson() saturates it.
    if (numbers.size() != 2 || numbers[1] < std::numeric_limits<int>::min() ||
        numbers[1] > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return OrvaneBinding(numbers[0], static_cast<int>(numbers[1]), std::move(station));
}

std::string OrvaneBinding::key() const {
    std::string text = station ? *station + ":" : std::string();
    return text + std::to_string(moduleID) + "." + std::to_string(pin);
}

std::optional<OrvaneBinding> OrvaneBinding::fromJson(const nlohmann::json& value) {
    const nlohmann::json* module = OrvaneJson::member(value, "module");
    const nlohmann::json* pin = OrvaneJson::member(value, "pin");
    if (module == nullptr || pin == nullptr) {
        return std::nullopt;
    }
    const auto moduleID = OrvaneJson::integer(*module);
    const auto pinIndex = OrvaneJson::integer(*pin);
    if (!moduleID || !pinIndex) {
        return std::nullopt;
    }
    std::optional<std::string> station;
    // A station that is no text is treated as absent and does not void the binding.
    if (const nlohmann::json* name = OrvaneJson::member(value, "station")) {
        station = OrvaneJson::text(*name);
    }
    return OrvaneBinding(*moduleID, clampedPin(*pinIndex), std::move(station));
}

nlohmann::json OrvaneBinding::toJson() const {
    nlohmann::json object = {{"module", moduleID}, {"pin", pin}};
    if (station) {
        object["station"] = *station;
    }
    return object;
}

std::size_t OrvaneBindingHash::operator()(const OrvaneBinding& binding) const {
    std::size_t hash = std::hash<std::int64_t>{}(binding.moduleID);
    hash = hash * 31 + std::hash<int>{}(binding.pin);
    // The added 1 keeps a station whose hash is 0 apart from a missing station, which contributes
    // 0. Any field that joins the comparison may be left out here, but a field that is not
    // compared must not be hashed, or equal bindings could hash apart.
    hash = hash * 31 + (binding.station ? std::hash<std::string>{}(*binding.station) + 1 : 0);
    return hash;
}

} // namespace tarvik
