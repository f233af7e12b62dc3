/*
 * Finds members of JSON objects by key and passes them to the OrvaneJson reader for the wanted
 * type. A missing key and a value the reader refuses both give nullopt, so callers need one check
 * only. Lists of objects come back as copies, independent of the document.
 */
#include "interchange/KalmetJson.h"

#include "visualisation/OrvaneJson.h"

#include <algorithm>
#include <limits>

namespace tarvik::KalmetJson {

std::optional<std::string> textAt(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = OrvaneJson::member(object, key);
    return value ? OrvaneJson::text(*value) : std::nullopt;
}

std::optional<double> numberAt(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = OrvaneJson::member(object, key);
    return value ? OrvaneJson::strictNumber(*value) : std::nullopt;
}

std::optional<std::int64_t> truncatedAt(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = OrvaneJson::member(object, key);
    return value ? OrvaneJson::truncated(*value) : std::nullopt;
}

// For example, 3000000000 becomes 2147483647 instead of wrapping to a negative number.
std::int64_t clampedToInt32(std::int64_t value) {
    return std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
}

std::vector<nlohmann::json> objectsIn(const nlohmann::json* list) {
    // One entry that is no object empties the whole result: [{}, 1] gives nothing, not one object.
    if (list == nullptr || !list->is_array() ||
        !std::all_of(list->begin(), list->end(),
                     [](const nlohmann::json& entry) { return entry.is_object(); })) {
        return {};
    }
    return {list->begin(), list->end()};
}

std::vector<nlohmann::json> objectsAt(const nlohmann::json& object, std::string_view key) {
    return objectsIn(OrvaneJson::member(object, key));
}

} // namespace tarvik::KalmetJson
