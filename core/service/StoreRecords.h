#pragma once

#include "extensions/ExtensionPackage.h"
#include "extensions/StoreManifest.h"
#include "service/ServiceJson.h"
#include "service/TarvikIDClient.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

/// One extension of the store; identified by its manifest's id.
struct TarvikIDClient::StoreItem {
    StoreManifest manifest;
    /// Installed for the signed-in account.
    bool installed = false;

    bool operator==(const StoreItem&) const = default;
    static StoreItem fromJson(const nlohmann::json& json);
};

struct TarvikIDClient::StoreListing {
    std::vector<StoreItem> items;

    static StoreListing fromJson(const nlohmann::json& json);
};

/// One block of "Moje bloky"; identified by id.
struct TarvikIDClient::SavedBlock {
    /// Upper-case UUID; what TARVIK_LIB_ID holds in a project.
    std::string id;
    std::string name;
    /// "custom" or "macro".
    std::string kind;
    std::string summary;
    std::string profile;
    std::int64_t revision = 0;
    std::int64_t size = 0;
    ServiceDate createdAt;
    ServiceDate updatedAt;

    bool operator==(const SavedBlock&) const = default;
    static SavedBlock fromJson(const nlohmann::json& json);
};

struct TarvikIDClient::SavedBlockListing {
    std::vector<SavedBlock> blocks;

    static SavedBlockListing fromJson(const nlohmann::json& json);
};

struct TarvikIDClient::SavedBlockContent {
    SavedBlock block;
    /// Standard Base64 of the block's package.
    std::string content;

    /// The strictly decoded package; none for text that is not Base64.
    std::optional<std::vector<std::uint8_t>> data() const;
    static SavedBlockContent fromJson(const nlohmann::json& json);
};

} // namespace tarvik
