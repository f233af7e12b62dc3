/*
 * Reads typed values out of parsed JSON in layers. The plain readers check one value's type, the
 * member functions find a key, and the required and optional readers combine the two. A failed
 * check at any layer throws JsonFieldError, so a caller never gets a converted or default value in
 * place of a wrong one.
 */
#include "JsonFields.h"

namespace tarvik::JsonFields {

namespace {

[[noreturn]] void wrongType(std::string_view what) {
    throw JsonFieldError("value is not " + std::string(what));
}

} // namespace

const nlohmann::json& object(const nlohmann::json& value) {
    if (!value.is_object()) {
        wrongType("an object");
    }
    return value;
}

// A null member counts as missing. The pointer leads into `value` and holds only as long as that
// document lives unchanged.
const nlohmann::json* optionalMember(const nlohmann::json& value, std::string_view key) {
    const auto it = object(value).find(key);
    if (it == value.end() || it->is_null()) {
        return nullptr;
    }
    return &*it;
}

const nlohmann::json& requiredMember(const nlohmann::json& value, std::string_view key) {
    const nlohmann::json* member = optionalMember(value, key);
    if (member == nullptr) {
        throw JsonFieldError("required member missing: " + std::string(key));
    }
    return *member;
}

std::string string(const nlohmann::json& value) {
    if (!value.is_string()) {
        wrongType("a string");
    }
    return value.get<std::string>();
}

std::int64_t integer(const nlohmann::json& value) {
    // Unsigned numbers go first because is_number_integer() is true for them as well, and reading
    // 9223372036854775808 as signed would turn it negative instead of failing.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(INT64_MAX)) {
            wrongType("a 64-bit integer");
        }
        return static_cast<std::int64_t>(number);
    }
    // A number parsed as floating point is refused even when it is whole, such as 1.0.
    if (!value.is_number_integer()) {
        wrongType("an integer");
    }
    return value.get<std::int64_t>();
}

bool boolean(const nlohmann::json& value) {
    if (!value.is_boolean()) {
        wrongType("a truth value");
    }
    return value.get<bool>();
}

std::vector<std::string> stringList(const nlohmann::json& value) {
    if (!value.is_array()) {
        wrongType("an array");
    }
    std::vector<std::string> items;
    for (const nlohmann::json& element : value) {
        // One element of another type, null included, fails the whole list.
        items.push_back(string(element));
    }
    return items;
}

std::map<std::string, std::string> stringMap(const nlohmann::json& value) {
    std::map<std::string, std::string> map;
    for (const auto& [key, element] : object(value).items()) {
        map.emplace(key, string(element));
    }
    return map;
}

std::string requiredString(const nlohmann::json& value, std::string_view key) {
    return string(requiredMember(value, key));
}

// Only a missing or null member gives an empty optional; one of the wrong type still throws, as in
// the other optional readers.
std::optional<std::string> optionalString(const nlohmann::json& value, std::string_view key) {
    const nlohmann::json* member = optionalMember(value, key);
    return member != nullptr ? std::optional(string(*member)) : std::nullopt;
}

std::int64_t requiredInteger(const nlohmann::json& value, std::string_view key) {
    return integer(requiredMember(value, key));
}

std::optional<std::int64_t> optionalInteger(const nlohmann::json& value, std::string_view key) {
    const nlohmann::json* member = optionalMember(value, key);
    return member != nullptr ? std::optional(integer(*member)) : std::nullopt;
}

bool requiredBool(const nlohmann::json& value, std::string_view key) {
    return boolean(requiredMember(value, key));
}

std::optional<bool> optionalBool(const nlohmann::json& value, std::string_view key) {
    const nlohmann::json* member = optionalMember(value, key);
    return member != nullptr ? std::optional(boolean(*member)) : std::nullopt;
}

} // namespace tarvik::JsonFields
