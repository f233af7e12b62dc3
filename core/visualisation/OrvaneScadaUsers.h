#pragma once

#include <nlohmann/json_fwd.hpp>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// The users, roles and rights of a served visualisation, read from the document's "users".
struct OrvaneScadaUsers {
    /// One user; pin is the stored PIN hash, never the PIN.
    struct User {
        std::string name;
        std::string role;
        std::string pin;
        bool operator==(const User&) const = default;
    };

    bool enabled = false;
    std::vector<User> users;
    /// The rights of the roles the document overrides.
    std::map<std::string, std::vector<std::string>> rights;

    /// What every stored PIN hash is made with; pages that write users share it.
    static constexpr std::string_view pinPrefix = "orvane:";

    /// The users of a document object; anything unreadable gives disabled, no users, no rights.
    static OrvaneScadaUsers fromDocument(const nlohmann::json& document);
    /// The document's override of the role, else its defaults, else none.
    std::vector<std::string> rightsOf(const std::string& role) const;
    /// True while users are disabled; else whether the role holds the right.
    bool allows(const std::string& role, const std::string& right) const;
    /// 64 lower-case hexadecimal digits of SHA-256 over the prefix, name, ":" and PIN.
    static std::string pinHash(const std::string& name, const std::string& pin);
    /// The user of that exact name whose stored hash matches the PIN, compared in constant
    /// time; none while disabled, for an unknown name and for a user without a PIN.
    std::optional<User> authenticate(const std::string& name, const std::string& pin) const;

    bool operator==(const OrvaneScadaUsers&) const = default;
};

} // namespace tarvik
