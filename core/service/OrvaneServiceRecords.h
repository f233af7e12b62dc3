#pragma once

#include "service/ServiceJson.h"
#include "service/TarvikIDClient.h"
#include "visualisation/OrvaneBoardSignal.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// The body that claims a public link's session name.
struct TarvikIDClient::Claim {
    std::string name;

    nlohmann::ordered_json toJson() const;
};

/// A public link as the service accepted it.
struct OrvanePublicSession {
    /// The name the later calls of the link use.
    std::string name;
    /// The address shown to the user.
    std::string url;

    bool operator==(const OrvanePublicSession&) const = default;
    static OrvanePublicSession fromJson(const nlohmann::json& json);
};

/// One publication of a running visualisation. The message fields and `users` are whole JSON
/// texts sent as strings; absent fields are left out.
struct TarvikIDClient::Publish {
    /// The remote PIN check; the PIN itself never leaves the computer.
    struct Control {
        std::string salt;
        /// Lower-case hexadecimal SHA-256 of the PIN with the salt.
        std::string hash;

        bool operator==(const Control&) const = default;
        nlohmann::ordered_json toJson() const;
    };

    std::optional<std::string> load;
    std::string connection;
    std::optional<std::string> values;
    std::string writable;
    std::optional<Control> control;
    std::optional<std::string> users;

    nlohmann::ordered_json toJson() const;
};

/// What a publication brought back: the viewers' messages and how many viewers there are.
struct TarvikIDClient::Publication {
    /// Each a JSON object in the form of a page message.
    std::vector<nlohmann::json> writes;
    std::int64_t viewers = 0;

    /// Read field by field: an answer that is not a JSON object, a "writes" that is not an
    /// array of objects or a "viewers" that is not an integer give nothing for that field.
    static Publication fromBody(std::string_view body);
};

/// The body that registers a board that publishes its values itself.
struct TarvikIDClient::DeviceRegistration {
    using Control = Publish::Control;

    /// The link name the board's values are shown under.
    std::string session;
    /// The "load" message text the link's viewers receive.
    std::string load;
    /// In the order of the board plan.
    std::vector<OrvaneBoardSignal> signals;
    std::optional<Control> control;

    nlohmann::ordered_json toJson() const;
};

/// A registered board's credential. Held only in memory, for as long as it takes to hand it to
/// the board: the secret is neither stored nor shown.
struct OrvaneDeviceCredential {
    /// Upper-case UUID.
    std::string id;
    /// The board's key, with which it proves itself.
    std::string secret;
    /// The server address the board connects to.
    std::string host;
    /// The public address of the board's link.
    std::string url;

    bool operator==(const OrvaneDeviceCredential&) const = default;
    static OrvaneDeviceCredential fromJson(const nlohmann::json& json);
};

/// One board of the account; identified by id.
struct OrvaneDeviceInfo {
    /// Upper-case UUID.
    std::string id;
    std::string session;
    ServiceDate createdAt;
    /// None when the board never reported.
    std::optional<ServiceDate> lastSeen;
    /// The service stopped the board's session; it can be resumed.
    bool paused = false;

    bool operator==(const OrvaneDeviceInfo&) const = default;
    static OrvaneDeviceInfo fromJson(const nlohmann::json& json);
};

} // namespace tarvik
