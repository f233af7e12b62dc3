// The cloud calls around a project's content: sharing, versions, previews and changes.
#include "service/CloudRecords.h"
#include "service/ServicePaths.h"

namespace tarvik {

namespace {

// The suffix is appended as given, so callers pass it with its leading slash: "/members" yields
// v1/cloud/projects/, the id as ServicePaths::uuid returns it, then /members.
std::string projectPath(const std::string& id, std::string_view suffix) {
    return "v1/cloud/projects/" + ServicePaths::uuid(id) + std::string(suffix);
}

} // namespace

std::vector<TarvikIDClient::CloudProject>
TarvikIDClient::listShared(const TarvikIDCredential& credential, std::stop_token stop) const {
    // The shared list belongs to the credential's account rather than to one project, so the path
    // is fixed and does not go through projectPath.
    return call<std::vector<CloudProject>>("GET", "v1/cloud/shared", std::nullopt,
                                           Bearer{credential}, stop);
}

void TarvikIDClient::leaveShared(const std::string& id, const TarvikIDCredential& credential,
                                 std::stop_token stop) const {
    // The path lies under v1/cloud/shared, the collection listShared reads, and not under
    // v1/cloud/projects. Going through projectPath here would address the project itself instead
    // of this account's share of it.
    call<Empty>("DELETE", "v1/cloud/shared/" + ServicePaths::uuid(id), std::nullopt,
                Bearer{credential}, stop);
}

std::vector<TarvikIDClient::CloudMember>
TarvikIDClient::listMembers(const std::string& id, const TarvikIDCredential& credential,
                            std::stop_token stop) const {
    return call<std::vector<CloudMember>>("GET", projectPath(id, "/members"), std::nullopt,
                                          Bearer{credential}, stop);
}

std::vector<TarvikIDClient::CloudMember>
TarvikIDClient::addMember(const std::string& id, const std::string& email, const std::string& role,
                          const TarvikIDCredential& credential, std::stop_token stop) const {
    // The answer is a member list in the form listMembers returns, so a caller can take it over
    // without asking again. The role is passed on as text; this method holds no list of accepted
    // roles.
    return call<std::vector<CloudMember>>("POST", projectPath(id, "/members"),
                                          nlohmann::ordered_json{{"email", email}, {"role", role}},
                                          Bearer{credential}, stop);
}

std::vector<TarvikIDClient::CloudMember>
TarvikIDClient::removeMember(const std::string& id, const std::string& email,
                             const TarvikIDCredential& credential, std::stop_token stop) const {
    // Removal is a POST to its own sub-path because the member is named by e-mail in the JSON
    // body; the address never becomes part of the path and needs no escaping there.
    return call<std::vector<CloudMember>>("POST", projectPath(id, "/members/remove"),
                                          nlohmann::ordered_json{{"email", email}},
                                          Bearer{credential}, stop);
}

TarvikIDClient::CloudProject TarvikIDClient::createShareLink(const std::string& id,
                                                             const TarvikIDCredential& credential,
                                                             std::stop_token stop) const {
    // Creating and revoking share one path and differ in the method alone, POST here and DELETE in
    // revokeShareLink. Both take the project record from the answer, so the caller sees the link's
    // new state at once.
    return call<CloudProject>("POST", projectPath(id, "/share"), std::nullopt, Bearer{credential},
                              stop);
}

TarvikIDClient::CloudProject TarvikIDClient::revokeShareLink(const std::string& id,
                                                             const TarvikIDCredential& credential,
                                                             std::stop_token stop) const {
    return call<CloudProject>("DELETE", projectPath(id, "/share"), std::nullopt, Bearer{credential},
                              stop);
}

std::vector<TarvikIDClient::CloudVersion>
TarvikIDClient::listVersions(const std::string& id, const TarvikIDCredential& credential,
                             std::stop_token stop) const {
    // This fetches the version records; the content of one version comes separately from
    // downloadVersion, under the same path plus its revision.
    return call<std::vector<CloudVersion>>("GET", projectPath(id, "/versions"), std::nullopt,
                                           Bearer{credential}, stop);
}

TarvikIDClient::CloudContent TarvikIDClient::downloadVersion(const std::string& id,
                                                             std::int64_t revision,
                                                             const TarvikIDCredential& credential,
                                                             std::stop_token stop) const {
    // The revision is written in decimal, so revision 12 ends the path with /versions/12. The
    // answer carries project content, hence maxContentAnswerBytes in place of the limit the
    // smaller calls get by default.
    return call<CloudContent>("GET", projectPath(id, "/versions/" + std::to_string(revision)),
                              std::nullopt, Bearer{credential}, stop, {}, maxContentAnswerBytes);
}

void TarvikIDClient::uploadPreview(const std::string& id, const std::vector<std::uint8_t>& picture,
                                   const TarvikIDCredential& credential,
                                   std::stop_token stop) const {
    // The picture travels as raw bytes, not as JSON, so the request is built by hand and passed to
    // send instead of going through call, which the other methods use for JSON.
    HttpRequest built = request("PUT", projectPath(id, "/preview"));
    // The type is fixed and the bytes are not inspected, so the caller has to supply a PNG.
    built.headers.set("Content-Type", "image/png");
    // The string serves as a byte container. Building it from a range copies every byte, including
    // zeros, where a C string would end at the first one.
    built.body = std::string(picture.begin(), picture.end());
    send(built, Bearer{credential}, stop);
}

std::vector<std::uint8_t> TarvikIDClient::downloadPreview(const std::string& id,
                                                          const TarvikIDCredential& credential,
                                                          std::stop_token stop) const {
    HttpRequest built = request("GET", projectPath(id, "/preview"));
    // The limit is part of the request, so it must be set before send. It is maxContentBytes, not
    // the maxContentAnswerBytes of downloadVersion, because the body is the picture itself without
    // JSON around it.
    built.maxResponseBytes = maxContentBytes;
    const std::string body = send(built, Bearer{credential}, stop);
    // Each char is converted to an unsigned byte, so 0xFF arrives as 255 even where char is signed
    // and holds it as -1. An empty body gives an empty vector.
    return {body.begin(), body.end()};
}

TarvikIDClient::CloudChanges TarvikIDClient::changesSince(const std::optional<std::string>& cursor,
                                                          const TarvikIDCredential& credential,
                                                          std::stop_token stop) const {
    std::vector<std::pair<std::string, std::string>> items;
    // Without a cursor the list stays empty and no "since" is sent. An empty string still counts
    // as a cursor and is sent, so a caller with no cursor yet must pass nullopt.
    if (cursor) {
        items.emplace_back("since", *cursor);
    }
    return call<CloudChanges>("GET", ServicePaths::withQuery("v1/cloud/changes", items),
                              std::nullopt, Bearer{credential}, stop);
}

} // namespace tarvik
