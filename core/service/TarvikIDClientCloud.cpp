// The cloud project calls of the service client.
#include "Base64.h"
#include "service/CloudRecords.h"
#include "service/ServicePaths.h"

namespace tarvik {

namespace {

// Without a leading slash, as request takes paths below the base; projectPath adds the slash
// before the id.
constexpr std::string_view kProjects = "v1/cloud/projects";

// Each call below on a single project builds its path here, so the id passes ServicePaths::uuid
// before it becomes a path segment. This runs while the arguments of call are evaluated, so an
// exception from it leaves before anything is sent.
std::string projectPath(const std::string& id) {
    return std::string(kProjects) + "/" + ServicePaths::uuid(id);
}

// Base64 turns 3 bytes into 4 characters, so 6 bytes become 8. The text is held in memory beside
// the original content while the upload runs.
std::string encodedContent(const std::vector<std::uint8_t>& content) {
    return base64Encode(std::span<const std::uint8_t>(content));
}

} // namespace

TarvikIDClient::CloudListing TarvikIDClient::listProjects(bool trash,
                                                          const std::optional<std::string>& query,
                                                          const TarvikIDCredential& credential,
                                                          std::stop_token stop) const {
    std::vector<std::pair<std::string, std::string>> items;
    // The plain library sends no trash item at all, not a 0. With trash set and the query "led"
    // the items are trash=1 and then q=led.
    if (trash) {
        items.emplace_back("trash", "1");
    }
    // An empty query counts as none, so clearing a search field lists everything again.
    if (query && !query->empty()) {
        items.emplace_back("q", *query);
    }
    return call<CloudListing>("GET", ServicePaths::withQuery(kProjects, items), std::nullopt,
                              Bearer{credential}, stop);
}

TarvikIDClient::CloudProject TarvikIDClient::createProject(const std::string& name,
                                                           const std::vector<std::uint8_t>& content,
                                                           const TarvikIDCredential& credential,
                                                           std::stop_token stop,
                                                           const Progress& progress) const {
    // A new project has no revision to build on, so baseRevision stays absent; saveProject does
    // the reverse and leaves out the name.
    const CloudUpload upload{
        .name = name, .content = encodedContent(content), .baseRevision = std::nullopt};
    // The answer limit stays at the default of 16 MiB, because it bounds only the answer, here a
    // project record, and not the uploaded content.
    return call<CloudProject>("POST", kProjects, upload.toJson(), Bearer{credential}, stop,
                              progress);
}

TarvikIDClient::CloudContent TarvikIDClient::downloadProject(const std::string& id,
                                                             const TarvikIDCredential& credential,
                                                             std::stop_token stop,
                                                             const Progress& progress) const {
    // The content comes as Base64 inside JSON, so the default limit would refuse large projects.
    // 256 MiB is 268435456 bytes; divided by 3 in whole numbers and times 4 that is 357913940, and
    // the added 16777216 for the remaining JSON makes 374691156. That addition also covers the 4
    // characters lost to rounding.
    return call<CloudContent>("GET", projectPath(id), std::nullopt, Bearer{credential}, stop,
                              progress, maxContentAnswerBytes);
}

TarvikIDClient::CloudProject
TarvikIDClient::saveProject(const std::string& id, const std::vector<std::uint8_t>& content,
                            std::int64_t baseRevision, const TarvikIDCredential& credential,
                            std::stop_token stop, const Progress& progress) const {
    // baseRevision has to be the revision the edited content was loaded from. If that was 7 and
    // the service already holds 8, the save ends in "conflict" and the other change is not
    // overwritten.
    const CloudUpload upload{
        .name = std::nullopt, .content = encodedContent(content), .baseRevision = baseRevision};
    return call<CloudProject>("PUT", projectPath(id), upload.toJson(), Bearer{credential}, stop,
                              progress);
}

TarvikIDClient::CloudProject TarvikIDClient::renameProject(const std::string& id,
                                                           const std::string& name,
                                                           const TarvikIDCredential& credential,
                                                           std::stop_token stop) const {
    // Same method and path as changeProject, with the name as the only member of the body.
    return call<CloudProject>("PATCH", projectPath(id), nlohmann::ordered_json{{"name", name}},
                              Bearer{credential}, stop);
}

TarvikIDClient::CloudProject TarvikIDClient::changeProject(const std::string& id,
                                                           const CloudChange& change,
                                                           const TarvikIDCredential& credential,
                                                           std::stop_token stop) const {
    return call<CloudProject>("PATCH", projectPath(id), change.toJson(), Bearer{credential}, stop);
}

void TarvikIDClient::deleteProject(const std::string& id, bool permanently,
                                   const TarvikIDCredential& credential,
                                   std::stop_token stop) const {
    // The flag can be appended by hand because it is fixed text after a path without a query. Left
    // out, the project goes into the trash, from where restoreProject brings it back.
    call<Empty>("DELETE", projectPath(id) + (permanently ? "?permanent=1" : ""), std::nullopt,
                Bearer{credential}, stop);
}

TarvikIDClient::CloudProject TarvikIDClient::restoreProject(const std::string& id,
                                                            const TarvikIDCredential& credential,
                                                            std::stop_token stop) const {
    // The path alone says what to do, so no body is sent; the returned record comes from the
    // answer.
    return call<CloudProject>("POST", projectPath(id) + "/restore", std::nullopt,
                              Bearer{credential}, stop);
}

} // namespace tarvik
