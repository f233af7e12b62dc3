/*
 * Builds the store and saved-block records from the service's JSON answers. The listings pass the
 * fromJson of their element type to requiredList, and SavedBlockContent reuses
 * SavedBlock::fromJson, so a block is read the same way in a listing and with its content.
 */
#include "service/StoreRecords.h"

#include "Base64.h"
#include "JsonFields.h"

namespace tarvik {

using namespace JsonFields;
using namespace ServiceJson;

TarvikIDClient::StoreItem TarvikIDClient::StoreItem::fromJson(const nlohmann::json& json) {
    return {.manifest = StoreManifest::fromJson(requiredMember(json, "manifest")),
            .installed = requiredBool(json, "installed")};
}

TarvikIDClient::StoreListing TarvikIDClient::StoreListing::fromJson(const nlohmann::json& json) {
    return {.items = requiredList(json, "items", StoreItem::fromJson)};
}

TarvikIDClient::SavedBlock TarvikIDClient::SavedBlock::fromJson(const nlohmann::json& json) {
    // requiredUuid also upper-cases the id, so equality between records does not depend on the
    // case the service used. The dates arrive as UTC whatever offset their text had.
    return {.id = requiredUuid(json, "id"),
            .name = requiredString(json, "name"),
            .kind = requiredString(json, "kind"),
            .summary = requiredString(json, "summary"),
            .profile = requiredString(json, "profile"),
            .revision = requiredInteger(json, "revision"),
            .size = requiredInteger(json, "size"),
            .createdAt = requiredDate(json, "createdAt"),
            .updatedAt = requiredDate(json, "updatedAt")};
}

TarvikIDClient::SavedBlockListing
TarvikIDClient::SavedBlockListing::fromJson(const nlohmann::json& json) {
    return {.blocks = requiredList(json, "blocks", SavedBlock::fromJson)};
}

std::optional<std::vector<std::uint8_t>> TarvikIDClient::SavedBlockContent::data() const {
    // fromJson only requires the content to be a string, so bad Base64 first shows here. The text
    // is decoded anew on each call; a caller that needs the bytes repeatedly should keep them.
    return base64DecodeStrict(content);
}

TarvikIDClient::SavedBlockContent
TarvikIDClient::SavedBlockContent::fromJson(const nlohmann::json& json) {
    return {.block = SavedBlock::fromJson(requiredMember(json, "block")),
            .content = requiredString(json, "content")};
}

} // namespace tarvik
