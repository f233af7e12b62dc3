#pragma once

// The records the test service keeps; shared by the files that serve each group of calls.
#include "support/TarvikIDTestService.h"

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::test {

struct TarvikIDTestService::Account {
    std::string id;
    std::string email;
    std::string password;
    std::string displayName;
    std::string locale = "cs";
    std::string createdAt;
    std::vector<std::string> addons;
    nlohmann::json profile() const {
        return {{"id", id},
                {"email", email},
                {"displayName", displayName},
                {"locale", locale},
                {"createdAt", createdAt}};
    }
};

struct TarvikIDTestService::SignIn {
    std::shared_ptr<Account> account;
    std::vector<std::uint8_t> publicKey;
    std::string refreshToken;
    std::string accessToken;
    std::chrono::system_clock::time_point accessExpiry;
    std::string deviceID;
    nlohmann::json device;
    bool active = true;
};

struct TarvikIDTestService::Project {
    struct Version {
        std::int64_t revision;
        std::string createdAt;
        std::string content;
        std::string device;
    };
    std::shared_ptr<Account> owner;
    std::string id;
    std::string name;
    std::int64_t revision = 1;
    /// Base64 of the project file.
    std::string content;
    std::string createdAt;
    std::string updatedAt;
    std::optional<std::string> deletedAt;
    std::optional<std::string> folder;
    std::optional<bool> favorite;
    std::optional<std::int64_t> color;
    std::optional<std::string> shareURL;
    std::string preview;
    /// Oldest first.
    std::vector<Version> versions;
    nlohmann::json members = nlohmann::json::array();

    /// The role of the account: "owner", the role it was invited with, or none.
    std::optional<std::string> roleOf(const Account& account) const;
    /// The record as the account sees it: with its role and the owner's name when it is
    /// shared with it.
    nlohmann::json record(const Account& viewer) const;
    /// Stores the content as the next revision.
    void store(std::string content, const std::string& device);
};

struct TarvikIDTestService::Block {
    std::shared_ptr<Account> owner;
    nlohmann::json record;
    std::string content;
};

struct TarvikIDTestService::OrvaneSession {
    std::shared_ptr<Account> owner;
    std::string name;
    bool ended = false;
    std::int64_t viewers = 0;
    /// Viewers' messages not yet handed out.
    nlohmann::json writes = nlohmann::json::array();
};

struct TarvikIDTestService::OrvaneDevice {
    std::shared_ptr<Account> owner;
    /// As listed: "id", "session", "createdAt", "paused" and, once seen, "lastSeen".
    nlohmann::json record;
};

/// A route pattern that captures one ID of serviceID().
inline constexpr const char* kID = "([0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})";

/// The request's body as JSON; a discarded value when it is no JSON.
nlohmann::json parsed(const httplib::Request& request);

/// An ISO 8601 text of the time, in UTC with "Z".
std::string isoDate(std::chrono::system_clock::time_point at);
/// A new upper-case UUID.
std::string serviceID();

} // namespace tarvik::test
