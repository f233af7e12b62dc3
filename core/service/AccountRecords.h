#pragma once

#include "service/ServiceJson.h"
#include "service/TarvikIDClient.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik {

/// The service's configuration; passed on as received.
struct TarvikIDClient::Config {
    std::string api;
    std::string ai;
    std::string web;
    std::string minAppVersion;

    bool operator==(const Config&) const = default;
    static Config fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
};

/// This installation as the service sees it; sent with every sign-in.
struct TarvikIDClient::Device {
    std::string installID;
    /// The computer's name.
    std::string name;
    /// "linux".
    std::string platform;
    std::string appVersion;
    /// Standard Base64 of the device key's public point; the sign-in fills it in.
    std::optional<std::string> publicKey;

    bool operator==(const Device&) const = default;
    static Device fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
};

/// The account's profile.
struct TarvikIDClient::Profile {
    /// Upper-case UUID.
    std::string id;
    std::string email;
    std::string displayName;
    std::string locale;
    ServiceDate createdAt;
    /// The add-ons the service delivers for the account; empty when the answer has none.
    std::vector<std::string> addons;
    /// The ids of the extensions installed for the account; empty when the answer has none.
    std::vector<std::string> extensions;

    bool operator==(const Profile&) const = default;
    static Profile fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
};

/// The answer of a sign-in or a renewal. Holds secrets: never log it.
struct TarvikIDClient::Session {
    std::string accessToken;
    std::string refreshToken;
    /// Seconds from receipt.
    std::int64_t expiresIn = 0;
    Profile user;

    static Session fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
};

/// One installation signed in to the account; identified by id.
struct TarvikIDClient::DeviceInfo {
    std::string id;
    std::string name;
    std::string platform;
    std::string appVersion;
    ServiceDate lastSeenAt;
    /// The device that asked.
    bool current = false;

    static DeviceInfo fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
};

/// What a registration still needs.
enum class TarvikIDClient::RegistrationStatus { verifyEmail, parentConsent };
/// "verify_email", "parent_consent".
std::string_view registrationStatusText(TarvikIDClient::RegistrationStatus status);
/// None for any other text.
std::optional<TarvikIDClient::RegistrationStatus> registrationStatus(std::string_view text);

/// The account's AI allowance.
struct TarvikIDClient::AIUsage {
    /// "day" for a daily allowance; anything else is shown as monthly.
    std::string period;
    std::int64_t used = 0;
    std::int64_t budget = 0;
    std::string resetsOn;

    /// used / budget capped at 1; 1 without a budget.
    double usedFraction() const;

    bool operator==(const AIUsage&) const = default;
    static AIUsage fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
};

/// One AI model on offer; identified by id.
struct TarvikIDClient::AIModelChoice {
    std::string id;
    std::string title;
    std::string provider;
    std::string status;
    std::optional<std::string> note;
    bool recommended = false;

    /// The status is exactly "available".
    bool isAvailable() const { return status == "available"; }

    bool operator==(const AIModelChoice&) const = default;
    static AIModelChoice fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;
};

} // namespace tarvik
