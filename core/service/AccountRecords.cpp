/*
 * Converts the account service's JSON into typed records and back. Each fromJson looks its fields
 * up by key through the JsonFields and ServiceJson helpers and fills the record in one braced
 * initializer, whose designators have to follow the order in which the header declares the fields.
 * The toJson methods return ordered_json, so the keys come out in the order written here rather
 * than sorted. A session contains a profile and leaves that part to Profile's own two methods. The
 * registration status is a bare enum, so two free functions map it to and from its text.
 */
#include "service/AccountRecords.h"

#include "JsonFields.h"

#include <algorithm>

namespace tarvik {

using namespace JsonFields;
using namespace ServiceJson;

TarvikIDClient::Config TarvikIDClient::Config::fromJson(const nlohmann::json& json) {
    return {.api = requiredString(json, "api"),
            .ai = requiredString(json, "ai"),
            .web = requiredString(json, "web"),
            .minAppVersion = requiredString(json, "minAppVersion")};
}

// A braced list becomes a JSON object only while every entry is a pair that starts with a string;
// one entry of another shape would turn the whole result into an array.
nlohmann::ordered_json TarvikIDClient::Config::toJson() const {
    return {{"api", api}, {"ai", ai}, {"web", web}, {"minAppVersion", minAppVersion}};
}

TarvikIDClient::Device TarvikIDClient::Device::fromJson(const nlohmann::json& json) {
    return {.installID = requiredString(json, "installID"),
            .name = requiredString(json, "name"),
            .platform = requiredString(json, "platform"),
            .appVersion = requiredString(json, "appVersion"),
            .publicKey = optionalString(json, "publicKey")};
}

nlohmann::ordered_json TarvikIDClient::Device::toJson() const {
    nlohmann::ordered_json json = {{"installID", installID},
                                   {"name", name},
                                   {"platform", platform},
                                   {"appVersion", appVersion}};
    // The entries of a braced list are fixed, so the optional key is put in separately, after
    // appVersion.
    putOptional(json, "publicKey", publicKey);
    return json;
}

TarvikIDClient::Profile TarvikIDClient::Profile::fromJson(const nlohmann::json& json) {
    // The two lists differ only in their key. A null pointer from optionalMember gives an empty
    // vector, so the record doesn't tell a missing list from an empty one.
    const auto names = [&](std::string_view key) {
        const nlohmann::json* list = optionalMember(json, key);
        return list != nullptr ? stringList(*list) : std::vector<std::string>{};
    };
    return {.id = requiredUuid(json, "id"),
            .email = requiredString(json, "email"),
            .displayName = requiredString(json, "displayName"),
            .locale = requiredString(json, "locale"),
            .createdAt = requiredDate(json, "createdAt"),
            .addons = names("addons"),
            .extensions = names("extensions")};
}

// Empty lists are written as [], so a profile read without addons and extensions has both keys
// when written again.
nlohmann::ordered_json TarvikIDClient::Profile::toJson() const {
    return {{"id", id},
            {"email", email},
            {"displayName", displayName},
            {"locale", locale},
            {"createdAt", formatDate(createdAt)},
            {"addons", addons},
            {"extensions", extensions}};
}

// expiresIn stays the span received and isn't turned into a point in time, so whoever keeps the
// session has to note when it arrived.
TarvikIDClient::Session TarvikIDClient::Session::fromJson(const nlohmann::json& json) {
    return {.accessToken = requiredString(json, "accessToken"),
            .refreshToken = requiredString(json, "refreshToken"),
            .expiresIn = requiredInteger(json, "expiresIn"),
            .user = Profile::fromJson(requiredMember(json, "user"))};
}

// Both tokens are written in plain text, so the result needs the same care as the session itself.
nlohmann::ordered_json TarvikIDClient::Session::toJson() const {
    return {{"accessToken", accessToken},
            {"refreshToken", refreshToken},
            {"expiresIn", expiresIn},
            {"user", user.toJson()}};
}

TarvikIDClient::DeviceInfo TarvikIDClient::DeviceInfo::fromJson(const nlohmann::json& json) {
    return {.id = requiredUuid(json, "id"),
            .name = requiredString(json, "name"),
            .platform = requiredString(json, "platform"),
            .appVersion = requiredString(json, "appVersion"),
            .lastSeenAt = requiredDate(json, "lastSeenAt"),
            .current = requiredBool(json, "current")};
}

nlohmann::ordered_json TarvikIDClient::DeviceInfo::toJson() const {
    return {{"id", id},
            {"name", name},
            {"platform", platform},
            {"appVersion", appVersion},
            {"lastSeenAt", formatDate(lastSeenAt)},
            {"current", current}};
}

// Any value but verifyEmail gives "parent_consent", so a status added to the enum needs its own
// case here as well as in registrationStatus.
std::string_view registrationStatusText(TarvikIDClient::RegistrationStatus status) {
    return status == TarvikIDClient::RegistrationStatus::verifyEmail ? "verify_email"
                                                                     : "parent_consent";
}

// The match is exact, letter case included: "Verify_Email" gives nullopt, and the caller decides
// what an unknown status means.
std::optional<TarvikIDClient::RegistrationStatus> registrationStatus(std::string_view text) {
    if (text == "verify_email") {
        return TarvikIDClient::RegistrationStatus::verifyEmail;
    }
    if (text == "parent_consent") {
        return TarvikIDClient::RegistrationStatus::parentConsent;
    }
    return std::nullopt;
}

double TarvikIDClient::AIUsage::usedFraction() const {
    // Keeps the division away from zero and makes an account without a budget count as used up:
    // used 0 with budget 0 gives 1, not 0.
    if (budget <= 0) {
        return 1;
    }
    // Both numbers are converted before dividing, as integer division would give 0 for any use
    // below the budget. With a budget of 200, used 50 gives 0.25, while used 260 gives 1.3 and is
    // capped to 1.
    return std::min(1.0, double(used) / double(budget));
}

TarvikIDClient::AIUsage TarvikIDClient::AIUsage::fromJson(const nlohmann::json& json) {
    return {.period = requiredString(json, "period"),
            .used = requiredInteger(json, "used"),
            .budget = requiredInteger(json, "budget"),
            .resetsOn = requiredString(json, "resetsOn")};
}

nlohmann::ordered_json TarvikIDClient::AIUsage::toJson() const {
    return {{"period", period}, {"used", used}, {"budget", budget}, {"resetsOn", resetsOn}};
}

TarvikIDClient::AIModelChoice TarvikIDClient::AIModelChoice::fromJson(const nlohmann::json& json) {
    return {.id = requiredString(json, "id"),
            .title = requiredString(json, "title"),
            .provider = requiredString(json, "provider"),
            .status = requiredString(json, "status"),
            .note = optionalString(json, "note"),
            .recommended = requiredBool(json, "recommended")};
}

nlohmann::ordered_json TarvikIDClient::AIModelChoice::toJson() const {
    nlohmann::ordered_json json = {
        {"id", id}, {"title", title}, {"provider", provider}, {"status", status}};
    putOptional(json, "note", note);
    // Assigned after note because ordered_json appends a new key at the end; this keeps the keys
    // in the struct's order.
    json["recommended"] = recommended;
    return json;
}

} // namespace tarvik
