#pragma once

#include "service/ServiceJson.h"
#include "service/TarvikIDClient.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

/// One project of the account's cloud library; identified by id.
struct TarvikIDClient::CloudProject {
    /// Upper-case UUID.
    std::string id;
    std::string name;
    std::string profile;
    /// Changes with every accepted upload; the base of the next save.
    std::int64_t revision = 0;
    std::int64_t size = 0;
    ServiceDate createdAt;
    ServiceDate updatedAt;
    std::optional<ServiceDate> openedAt;
    /// Present for projects in the trash.
    std::optional<ServiceDate> deletedAt;
    std::optional<std::string> device;
    std::optional<bool> preview;
    std::optional<std::string> shareURL;
    std::optional<ServiceDate> expiresAt;
    /// Sub-folders separated by "/".
    std::optional<std::string> folder;
    std::optional<bool> favorite;
    /// 0 no label, 1 and up a label of the palette.
    std::optional<std::int64_t> color;
    /// Absent or "owner", "edit", "read".
    std::optional<std::string> role;
    std::optional<std::string> ownerName;

    bool isOwner() const { return !role || *role == "owner"; }
    bool isReadOnly() const { return role && *role == "read"; }

    bool operator==(const CloudProject&) const = default;
    static CloudProject fromJson(const nlohmann::json& json);
};

/// The storage summary of a listing.
struct TarvikIDClient::CloudQuota {
    std::int64_t projects = 0;
    std::int64_t bytes = 0;
    std::int64_t trashDays = 0;

    bool operator==(const CloudQuota&) const = default;
    static CloudQuota fromJson(const nlohmann::json& json);
};

struct TarvikIDClient::CloudListing {
    std::vector<CloudProject> projects;
    CloudQuota quota;

    static CloudListing fromJson(const nlohmann::json& json);
};

/// A project with one state of its content.
struct TarvikIDClient::CloudContent {
    CloudProject project;
    /// Standard Base64 of the project file.
    std::string content;

    /// The strictly decoded bytes; none for text that is not Base64.
    std::optional<std::vector<std::uint8_t>> data() const;
    static CloudContent fromJson(const nlohmann::json& json);
};

/// One stored version; identified by revision.
struct TarvikIDClient::CloudVersion {
    std::int64_t revision = 0;
    ServiceDate createdAt;
    std::int64_t size = 0;
    std::optional<std::string> device;

    bool operator==(const CloudVersion&) const = default;
    static CloudVersion fromJson(const nlohmann::json& json);
};

/// A person a project is shared with; identified by email.
struct TarvikIDClient::CloudMember {
    std::string email;
    /// "read" or "edit".
    std::string role;
    /// False while the invited address has no account.
    bool active = false;
    ServiceDate invitedAt;

    bool operator==(const CloudMember&) const = default;
    static CloudMember fromJson(const nlohmann::json& json);
};

/// A change of a project's library attributes; only what is set is sent.
struct TarvikIDClient::CloudChange {
    std::optional<std::string> folder;
    std::optional<bool> favorite;
    std::optional<std::int64_t> color;

    nlohmann::ordered_json toJson() const;
};

/// The answer of the change feed.
struct TarvikIDClient::CloudChanges {
    /// Passed back on the next request; never looked into.
    std::string cursor;
    bool changed = false;

    static CloudChanges fromJson(const nlohmann::json& json);
};

/// The body of an upload: a name for a new project, a base revision for a save.
struct TarvikIDClient::CloudUpload {
    std::optional<std::string> name;
    /// Standard Base64 of the project file.
    std::string content;
    std::optional<std::int64_t> baseRevision;

    nlohmann::ordered_json toJson() const;
};

} // namespace tarvik
