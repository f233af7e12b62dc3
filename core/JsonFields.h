#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// A JSON document whose shape does not fit the record read from it: a required member
/// missing or null, or a member of the wrong type. Technical; readers turn it into their own
/// error for the user.
class JsonFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Strict readers of one member of a JSON object, by the rules every record of ours follows:
/// a required member must be present, not null and of its type; an optional one may also be
/// missing or null; numbers are integers only. Each throws JsonFieldError.
namespace JsonFields {

/// The object itself; throws when the value is not an object.
const nlohmann::json& object(const nlohmann::json& value);
/// The member's value when it is present and not null.
const nlohmann::json* optionalMember(const nlohmann::json& object, std::string_view key);
const nlohmann::json& requiredMember(const nlohmann::json& object, std::string_view key);

std::string string(const nlohmann::json& value);
std::int64_t integer(const nlohmann::json& value);
bool boolean(const nlohmann::json& value);
std::vector<std::string> stringList(const nlohmann::json& value);
std::map<std::string, std::string> stringMap(const nlohmann::json& value);

std::string requiredString(const nlohmann::json& object, std::string_view key);
std::optional<std::string> optionalString(const nlohmann::json& object, std::string_view key);
std::int64_t requiredInteger(const nlohmann::json& object, std::string_view key);
std::optional<std::int64_t> optionalInteger(const nlohmann::json& object, std::string_view key);
bool requiredBool(const nlohmann::json& object, std::string_view key);
std::optional<bool> optionalBool(const nlohmann::json& object, std::string_view key);

/// Each element of a required array read by the reader.
template <class Read>
auto requiredList(const nlohmann::json& object, std::string_view key, const Read& read) {
    const nlohmann::json& array = requiredMember(object, key);
    if (!array.is_array()) {
        throw JsonFieldError("member is not an array: " + std::string(key));
    }
    std::vector<decltype(read(array.front()))> items;
    items.reserve(array.size());
    for (const nlohmann::json& element : array) {
        items.push_back(read(element));
    }
    return items;
}

/// Sets the member when the optional holds a value; an absent one is left out.
template <class Json, class T>
void putOptional(Json& object, const char* key, const std::optional<T>& value) {
    if (value) {
        object[key] = *value;
    }
}

} // namespace JsonFields

} // namespace tarvik
