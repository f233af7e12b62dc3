/*
 * Reads the cloud project records from the service's JSON and builds the bodies for changes and
 * uploads. The larger answers are put together from smaller ones: a listing and a content answer
 * both go through CloudProject::fromJson, so a project is read by the same rules in either.
 * Records that come from the service have only a fromJson here, and the two that are sent have
 * only a toJson.
 */
#include "service/CloudRecords.h"

#include "Base64.h"
#include "JsonFields.h"

namespace tarvik {

using namespace JsonFields;
using namespace ServiceJson;

// The keys up to updatedAt are required; those from openedAt on are read as optional, so a field
// the service may leave out belongs in the second group.
TarvikIDClient::CloudProject TarvikIDClient::CloudProject::fromJson(const nlohmann::json& json) {
    return {.id = requiredUuid(json, "id"),
            .name = requiredString(json, "name"),
            .profile = requiredString(json, "profile"),
            .revision = requiredInteger(json, "revision"),
            .size = requiredInteger(json, "size"),
            .createdAt = requiredDate(json, "createdAt"),
            .updatedAt = requiredDate(json, "updatedAt"),
            .openedAt = optionalDate(json, "openedAt"),
            .deletedAt = optionalDate(json, "deletedAt"),
            .device = optionalString(json, "device"),
            .preview = optionalBool(json, "preview"),
            .shareURL = optionalString(json, "shareURL"),
            .expiresAt = optionalDate(json, "expiresAt"),
            .folder = optionalString(json, "folder"),
            .favorite = optionalBool(json, "favorite"),
            .color = optionalInteger(json, "color"),
            .role = optionalString(json, "role"),
            .ownerName = optionalString(json, "ownerName")};
}

TarvikIDClient::CloudQuota TarvikIDClient::CloudQuota::fromJson(const nlohmann::json& json) {
    return {.projects = requiredInteger(json, "projects"),
            .bytes = requiredInteger(json, "bytes"),
            .trashDays = requiredInteger(json, "trashDays")};
}

TarvikIDClient::CloudListing TarvikIDClient::CloudListing::fromJson(const nlohmann::json& json) {
    return {.projects = requiredList(json, "projects", CloudProject::fromJson),
            .quota = CloudQuota::fromJson(requiredMember(json, "quota"))};
}

// Decodes anew on each call, so a caller that needs the bytes more than once should keep the
// result. fromJson stores the text undecoded, which means that malformed Base64 shows up here and
// not while the answer is read.
std::optional<std::vector<std::uint8_t>> TarvikIDClient::CloudContent::data() const {
    return base64DecodeStrict(content);
}

TarvikIDClient::CloudContent TarvikIDClient::CloudContent::fromJson(const nlohmann::json& json) {
    return {.project = CloudProject::fromJson(requiredMember(json, "project")),
            .content = requiredString(json, "content")};
}

TarvikIDClient::CloudVersion TarvikIDClient::CloudVersion::fromJson(const nlohmann::json& json) {
    return {.revision = requiredInteger(json, "revision"),
            .createdAt = requiredDate(json, "createdAt"),
            .size = requiredInteger(json, "size"),
            .device = optionalString(json, "device")};
}

// The role is required here, unlike in CloudProject, where it is optional.
TarvikIDClient::CloudMember TarvikIDClient::CloudMember::fromJson(const nlohmann::json& json) {
    return {.email = requiredString(json, "email"),
            .role = requiredString(json, "role"),
            .active = requiredBool(json, "active"),
            .invitedAt = requiredDate(json, "invitedAt")};
}

nlohmann::ordered_json TarvikIDClient::CloudChange::toJson() const {
    // Starts as an explicit object because a default-constructed value is null: a change with
    // nothing put in is still sent as {}.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    putOptional(json, "folder", folder);
    putOptional(json, "favorite", favorite);
    putOptional(json, "color", color);
    return json;
}

TarvikIDClient::CloudChanges TarvikIDClient::CloudChanges::fromJson(const nlohmann::json& json) {
    return {.cursor = requiredString(json, "cursor"), .changed = requiredBool(json, "changed")};
}

nlohmann::ordered_json TarvikIDClient::CloudUpload::toJson() const {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    putOptional(json, "name", name);
    // Written unconditionally, even when empty, and exactly as stored, with no encoding at this
    // point. Its place between the two optional fields sets the key order: name, content,
    // baseRevision.
    json["content"] = content;
    putOptional(json, "baseRevision", baseRevision);
    return json;
}

} // namespace tarvik
