#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

/// The manifest of an extension package, also carried by every item of the store listing.
struct StoreManifest {
    std::string id;
    std::string version;
    std::string title;
    std::string summary;
    std::string description;
    std::string publisher;
    /// Board profiles the blocks are offered on; empty means every profile.
    std::vector<std::string> profiles;
    std::string minApp;
    std::vector<std::string> blocks;
    std::optional<std::string> icon;
    std::optional<std::vector<std::string>> changes;

    bool operator==(const StoreManifest&) const = default;

    /// Reads the object; throws JsonFieldError when a required member is missing, null or of
    /// the wrong type. Any text reads as id.
    static StoreManifest fromJson(const nlohmann::json& json);
    nlohmann::ordered_json toJson() const;

    /// The first three dot-separated pieces (empty pieces dropped) as signed integers; a piece
    /// that is not an optional sign and digits fitting 64 bits counts 0.
    static std::vector<std::int64_t> versionParts(std::string_view version);
    /// a >= b, both read as three numbers (missing ones 0).
    static bool versionAtLeast(std::string_view a, std::string_view b);
    /// a > b.
    static bool isNewer(std::string_view a, std::string_view than);
    /// 1 to 32 characters, each "a"-"z", "0"-"9" or "-".
    static bool isValidID(std::string_view id);
};

} // namespace tarvik
