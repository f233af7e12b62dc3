// The extension store and saved-block calls of the service client.
#include "Base64.h"
#include "JsonFields.h"
#include "service/ServicePaths.h"
#include "service/StoreRecords.h"

namespace tarvik {

namespace {

// A store id goes into the path as it is, so only ids of the store's own form may.
std::string storePath(const std::string& id, std::string_view suffix = "") {
    // The check comes before any request is built, so a bad id costs no round trip. The error has
    // status 0, the value used where the service gave no answer, and code "invalid_id".
    if (!StoreManifest::isValidID(id)) {
        throw TarvikIDError(0, "invalid_id", "Neplatný identifikátor rozšíření.");
    }
    return "v1/store/" + id + std::string(suffix);
}

// Block ids are UUIDs and pass through ServicePaths::uuid, unlike store ids, which have their own
// form and check in storePath.
std::string blockPath(const std::string& id) {
    return "v1/cloud/blocks/" + ServicePaths::uuid(id);
}

// The body of a block upload; absent members are left out.
nlohmann::ordered_json blockUpload(const std::optional<std::string>& name,
                                   const std::optional<std::string>& kind,
                                   const std::string& summary, const std::string& profile,
                                   const std::string& content,
                                   const std::optional<std::int64_t>& baseRevision) {
    // The ordered object keeps members in the order they are put in: name, kind, summary, profile,
    // content, baseRevision. Starting from an explicit object means the value is never a JSON
    // null.
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    // Both kinds of upload share this body. createBlock gives name and kind but no baseRevision;
    // updateBlock gives baseRevision, no kind and a name if there is one.
    JsonFields::putOptional(body, "name", name);
    JsonFields::putOptional(body, "kind", kind);
    body["summary"] = summary;
    body["profile"] = profile;
    // JSON strings must be UTF-8, so content of arbitrary bytes goes in as Base64. That makes it a
    // third larger: 300 bytes become 400 characters.
    body["content"] = base64Encode(content);
    JsonFields::putOptional(body, "baseRevision", baseRevision);
    return body;
}

} // namespace

TarvikIDClient::StoreListing TarvikIDClient::listStore(const Auth& auth,
                                                       std::stop_token stop) const {
    // Listings and packages hold whole projects in Base64; an answer far larger than any real
    // one is refused before it is parsed, by the call's answer limit.
    return call<StoreListing>("GET", "v1/store", std::nullopt, auth, stop);
}

TarvikIDClient::StoreListing TarvikIDClient::installExtension(const std::string& id,
                                                              const Auth& auth,
                                                              std::stop_token stop) const {
    // PUT installs and DELETE on the same path uninstalls. Both answer with a whole listing, so
    // the caller can replace the one it shows. An id refused by storePath throws before anything
    // is sent.
    return call<StoreListing>("PUT", storePath(id), std::nullopt, auth, stop);
}

TarvikIDClient::StoreListing TarvikIDClient::uninstallExtension(const std::string& id,
                                                                const Auth& auth,
                                                                std::stop_token stop) const {
    return call<StoreListing>("DELETE", storePath(id), std::nullopt, auth, stop);
}

ExtensionPackage TarvikIDClient::storeContent(const std::string& id, const Auth& auth,
                                              std::stop_token stop) const {
    // The package format and the client each have a size limit. The assertion stops the build when
    // one is changed alone, which could otherwise let a package be valid by its own limit and
    // still be refused as an answer.
    static_assert(ExtensionPackage::maxDocumentBytes == maxAnswerBytes);
    return call<ExtensionPackage>("GET", storePath(id, "/content"), std::nullopt, auth, stop);
}

TarvikIDClient::SavedBlockListing TarvikIDClient::listBlocks(const Auth& auth,
                                                             std::stop_token stop) const {
    // This returns the listing; the content of a single block is fetched by downloadBlock.
    return call<SavedBlockListing>("GET", "v1/cloud/blocks", std::nullopt, auth, stop);
}

TarvikIDClient::SavedBlockContent
TarvikIDClient::downloadBlock(const std::string& id, const Auth& auth, std::stop_token stop) const {
    // A block's content may exceed what ordinary answers are allowed, so the content limit is
    // passed in, as for project versions.
    return call<SavedBlockContent>("GET", blockPath(id), std::nullopt, auth, stop, {},
                                   maxContentAnswerBytes);
}

TarvikIDClient::SavedBlock TarvikIDClient::createBlock(const std::string& name,
                                                       const std::string& kind,
                                                       const std::string& summary,
                                                       const std::string& profile,
                                                       const std::string& content, const Auth& auth,
                                                       std::stop_token stop) const {
    // A new block has no earlier revision to build on, so baseRevision is nullopt and the member
    // is missing from the body.
    return call<SavedBlock>("POST", "v1/cloud/blocks",
                            blockUpload(name, kind, summary, profile, content, std::nullopt), auth,
                            stop);
}

TarvikIDClient::SavedBlock
TarvikIDClient::updateBlock(const std::string& id, const std::optional<std::string>& name,
                            const std::string& summary, const std::string& profile,
                            const std::string& content, std::int64_t baseRevision, const Auth& auth,
                            std::stop_token stop) const {
    // The kind is left out, so an update does not send one. A nullopt name is left out too, while
    // baseRevision is a plain integer and is therefore sent even when it is 0.
    return call<SavedBlock>(
        "PUT", blockPath(id),
        blockUpload(name, std::nullopt, summary, profile, content, baseRevision), auth, stop);
}

void TarvikIDClient::deleteBlock(const std::string& id, const Auth& auth,
                                 std::stop_token stop) const {
    call<Empty>("DELETE", blockPath(id), std::nullopt, auth, stop);
}

} // namespace tarvik
