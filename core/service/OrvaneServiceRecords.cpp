/*
 * Builds the JSON bodies of publishing and device requests and reads the answers back. The toJson
 * methods use ordered objects, which keep their keys in the order of insertion, and embed the
 * control object only when one is set. The fromJson readers take parsed JSON field by field
 * through shared helpers, while Publication::fromBody starts from raw text and falls back on
 * defaults.
 */
#include "service/OrvaneServiceRecords.h"

#include "JsonFields.h"

#include <algorithm>
#include <cstdint>

namespace tarvik {

using namespace JsonFields;
using namespace ServiceJson;

// The library reads a list of pairs that begin with a string as an object, so this is {"name":
// ...} and not an array.
nlohmann::ordered_json TarvikIDClient::Claim::toJson() const {
    return {{"name", name}};
}

OrvanePublicSession OrvanePublicSession::fromJson(const nlohmann::json& json) {
    return {.name = requiredString(json, "name"), .url = requiredString(json, "url")};
}

nlohmann::ordered_json TarvikIDClient::Publish::Control::toJson() const {
    return {{"salt", salt}, {"hash", hash}};
}

nlohmann::ordered_json TarvikIDClient::Publish::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    putOptional(json, "load", load);
    json["connection"] = connection;
    putOptional(json, "values", values);
    json["writable"] = writable;
    if (control) {
        json["control"] = control->toJson();
    }
    putOptional(json, "users", users);
    return json;
}

// Parsing is told not to throw: malformed text gives a discarded value, which is no object, and so
// yields a default Publication.
TarvikIDClient::Publication TarvikIDClient::Publication::fromBody(std::string_view body) {
    const nlohmann::json json = nlohmann::json::parse(body, nullptr, false);
    Publication publication;
    if (!json.is_object()) {
        return publication;
    }
    // All or nothing: one element that is no object, as in [{}, 1], leaves the writes at their
    // default.
    if (const auto writes = json.find("writes");
        writes != json.end() && writes->is_array() &&
        std::ranges::all_of(*writes, [](const nlohmann::json& w) { return w.is_object(); })) {
        publication.writes.assign(writes->begin(), writes->end());
    }
    if (const auto viewers = json.find("viewers");
        viewers != json.end() && viewers->is_number_integer()) {
        // Unsigned values are capped before the cast, which could otherwise turn them negative:
        // 18446744073709551615 becomes 9223372036854775807.
        publication.viewers = viewers->is_number_unsigned()
                                  ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                                        viewers->get<std::uint64_t>(), INT64_MAX))
                                  : viewers->get<std::int64_t>();
    }
    return publication;
}

nlohmann::ordered_json TarvikIDClient::DeviceRegistration::toJson() const {
    // Created as an array so that a registration without signals sends [] and not null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const OrvaneBoardSignal& signal : signals) {
        list.push_back(nlohmann::ordered_json(signal.toJson()));
    }
    nlohmann::ordered_json json{{"session", session}, {"load", load}, {"signals", list}};
    if (control) {
        json["control"] = control->toJson();
    }
    return json;
}

OrvaneDeviceCredential OrvaneDeviceCredential::fromJson(const nlohmann::json& json) {
    return {.id = requiredUuid(json, "id"),
            .secret = requiredString(json, "secret"),
            .host = requiredString(json, "host"),
            .url = requiredString(json, "url")};
}

OrvaneDeviceInfo OrvaneDeviceInfo::fromJson(const nlohmann::json& json) {
    return {.id = requiredUuid(json, "id"),
            .session = requiredString(json, "session"),
            .createdAt = requiredDate(json, "createdAt"),
            .lastSeen = optionalDate(json, "lastSeen"),
            .paused = requiredBool(json, "paused")};
}

} // namespace tarvik
