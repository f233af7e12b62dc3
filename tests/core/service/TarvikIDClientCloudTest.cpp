/*
 * Runs the cloud calls of TarvikIDClient against the local test service: projects, listings,
 * trash, sharing, versions, previews and changes. The Cloud fixture signs one user in, and a test
 * makes a call, looks at the request through last() and then checks the value that came back. The
 * service keeps projects and revisions between calls, so the steps of a test depend on their
 * order. Answers the service would not give by itself are scripted just before the call that
 * receives them. The last test sends its calls through a recording transport to check the size
 * limit each one carries.
 */
#include "ServiceTestSupport.h"
#include "service/AccountRecords.h"
#include "service/CloudRecords.h"
#include "service/PlatformDeviceKey.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Client = TarvikIDClient;
using Seen = test::TarvikIDTestService::Seen;

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// A user signed in on a fresh device key, with the sign-in cleared from the request log.
struct Cloud : test::ServiceFixture {
    TarvikIDCredential credential;

    // Makes the account and signs it in, so a test can add a second user. The address serves as
    // the display name too, which is why an owner's name reads as an address below. The log is not
    // cleared here, only in the constructor.
    TarvikIDCredential signIn(const std::string& email) {
        service.addAccount(email, "heslo", email);
        const DeviceKeyPtr key = PlatformDeviceKey::make();
        return {
            client.login(email, "heslo", {"i", "n", "linux", "0.1", std::nullopt}, key).accessToken,
            key};
    }
    Cloud() {
        credential = signIn("zak@skola.cz");
        service.clearRequests();
    }
    Seen last() const { return service.lastRequest(); }
};

std::string lowerCase(std::string text) {
    // The character goes through unsigned char because std::tolower is undefined for negative
    // values, which the bytes of non-ASCII text can be.
    std::ranges::transform(text, text.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

TEST(TarvikIDClientCloudTest, ProjectsAreCreatedSavedAndDownloaded) {
    Cloud f;
    const Client::CloudProject created =
        f.client.createProject("Semafor", bytes("<QVN_PROJ/>"), f.credential);
    EXPECT_EQ(f.last().method, "POST");
    EXPECT_EQ(f.last().target, "/v1/cloud/projects");
    // The content travels as Base64 inside the JSON: the 11 bytes of the project become 16
    // characters, the last one padding.
    EXPECT_EQ(f.last().body, R"({"name":"Semafor","content":"PFFWTl9QUk9KLz4="})");
    EXPECT_EQ(f.last().header("Content-Type"), "application/json");
    EXPECT_EQ(created.revision, 1);

    // The identifier is handed over in lower case, but the path must carry the upper-case form
    // that the service gave. The base revision 1 is the current one, so the save is accepted and
    // makes revision 2.
    const Client::CloudProject saved = f.client.saveProject(
        lowerCase(created.id), bytes("<QVN_PROJ>2</QVN_PROJ>"), created.revision, f.credential);
    EXPECT_EQ(f.last().method, "PUT");
    EXPECT_EQ(f.last().target, "/v1/cloud/projects/" + created.id);
    EXPECT_EQ(f.last().json(),
              nlohmann::json::parse(
                  R"({"content":"PFFWTl9QUk9KPjI8L1FWTl9QUk9KPg==","baseRevision":1})"));
    EXPECT_FALSE(f.last().json().contains("name"));
    EXPECT_EQ(saved.revision, 2);

    // The project is at revision 2 by now, so a save based on 1 is a conflict. It must not
    // overwrite anything: the download below still gives the content of revision 2.
    try {
        f.client.saveProject(created.id, bytes("old"), 1, f.credential);
        ADD_FAILURE();
    } catch (const TarvikIDError& error) {
        EXPECT_EQ(error.status, 409);
        EXPECT_EQ(error.code, "conflict");
    }

    const Client::CloudContent content = f.client.downloadProject(created.id, f.credential);
    EXPECT_EQ(f.last().method, "GET");
    EXPECT_FALSE(f.last().header("Content-Type"));
    EXPECT_EQ(content.data(), bytes("<QVN_PROJ>2</QVN_PROJ>"));
    EXPECT_EQ(content.project.revision, 2);

    // An identifier that would lead to another path is refused by the client itself, so the last
    // logged request is still the download above.
    EXPECT_THROW(f.client.downloadProject("../cloud/blocks/X", f.credential), TarvikIDError);
    EXPECT_EQ(f.last().method, "GET"); // nothing more was sent
    EXPECT_EQ(f.last().target, "/v1/cloud/projects/" + created.id);
}

TEST(TarvikIDClientCloudTest, ListingQueries) {
    Cloud f;
    f.client.createProject("Semafor", bytes("a"), f.credential);
    f.client.createProject("Světla", bytes("b"), f.credential);
    struct Case {
        bool trash;
        std::optional<std::string> query;
        const char* target;
        std::size_t hits;
    } const cases[] = {
        {false, std::nullopt, "/v1/cloud/projects", 2},
        {false, "", "/v1/cloud/projects", 2},
        {false, "Světla", "/v1/cloud/projects?q=Sv%C4%9Btla", 1},
        {false, "  ", "/v1/cloud/projects?q=%20%20", 0},
        {true, "a&b=c", "/v1/cloud/projects?trash=1&q=a%26b%3Dc", 0},
        {true, std::nullopt, "/v1/cloud/projects?trash=1", 0},
    };
    for (const Case& c : cases) {
        const Client::CloudListing listing = f.client.listProjects(c.trash, c.query, f.credential);
        EXPECT_EQ(f.last().target, c.target);
        EXPECT_EQ(listing.projects.size(), c.hits) << c.target;
        EXPECT_EQ(listing.quota.trashDays, 30);
    }
}

TEST(TarvikIDClientCloudTest, RenameChangeTrashRestoreAndDelete) {
    Cloud f;
    const std::string id = f.client.createProject("Semafor", bytes("a"), f.credential).id;
    EXPECT_EQ(f.client.renameProject(id, "Křižovatka", f.credential).name, "Křižovatka");
    EXPECT_EQ(f.last().method, "PATCH");
    EXPECT_EQ(f.last().body, R"({"name":"Křižovatka"})");
    // Only the member that is set goes into the body, so a change of colour leaves the name and
    // the favourite mark out of the request.
    const Client::CloudProject colored =
        f.client.changeProject(id, {std::nullopt, std::nullopt, 3}, f.credential);
    EXPECT_EQ(f.last().body, R"({"color":3})");
    EXPECT_EQ(colored.color, 3);
    EXPECT_FALSE(colored.favorite);

    // With false the project goes to the trash, where it is listed with the time of its deletion
    // and can be restored; true further down adds permanent=1 and removes it for good.
    f.client.deleteProject(id, false, f.credential);
    EXPECT_EQ(f.last().method, "DELETE");
    EXPECT_EQ(f.last().target, "/v1/cloud/projects/" + id);
    const Client::CloudListing trash = f.client.listProjects(true, std::nullopt, f.credential);
    ASSERT_EQ(trash.projects.size(), 1u);
    EXPECT_TRUE(trash.projects[0].deletedAt);
    // A project in the trash takes no saves, and its own code tells this refusal apart from a
    // conflict of revisions.
    try {
        f.client.saveProject(id, bytes("b"), 1, f.credential);
        ADD_FAILURE();
    } catch (const TarvikIDError& error) {
        EXPECT_EQ(error.code, "deleted");
    }

    EXPECT_FALSE(f.client.restoreProject(id, f.credential).deletedAt);
    EXPECT_EQ(f.last().method, "POST");
    EXPECT_EQ(f.last().target, "/v1/cloud/projects/" + id + "/restore");
    // A POST with nothing to send has an empty body and so names no Content-Type.
    EXPECT_TRUE(f.last().body.empty());
    EXPECT_FALSE(f.last().header("Content-Type"));

    f.client.deleteProject(id, true, f.credential);
    EXPECT_EQ(f.last().target, "/v1/cloud/projects/" + id + "?permanent=1");
    EXPECT_TRUE(f.client.listProjects(false, std::nullopt, f.credential).projects.empty());

    // Scripted answers stand in for the service, as the project no longer exists. Deleting accepts
    // an empty body; restoring has to return a project and fails on it.
    f.service.scriptNext({.status = 200, .body = ""});
    EXPECT_NO_THROW(f.client.deleteProject(id, false, f.credential));
    f.service.scriptNext({.status = 200, .body = ""});
    EXPECT_THROW(f.client.restoreProject(id, f.credential), TarvikIDDecodingError);
}

TEST(TarvikIDClientCloudTest, SharingMembersAndLinks) {
    Cloud f;
    const TarvikIDCredential friendCredential = f.signIn("kamarad@skola.cz");
    const std::string id = f.client.createProject("Semafor", bytes("a"), f.credential).id;

    // Each change of the members returns the whole list after it. The first address has an account
    // and is active at once; the second has none and stays inactive.
    auto members = f.client.addMember(id, "kamarad@skola.cz", "edit", f.credential);
    EXPECT_EQ(f.last().target, "/v1/cloud/projects/" + id + "/members");
    EXPECT_EQ(f.last().body, R"({"email":"kamarad@skola.cz","role":"edit"})");
    members = f.client.addMember(id, "nikdo@skola.cz", "read", f.credential);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_TRUE(members[0].active);
    EXPECT_FALSE(members[1].active);
    EXPECT_EQ(f.client.listMembers(id, f.credential), members);

    // Asked with the friend's credential: the same project appears with the role given above and
    // the name of its owner.
    const auto shared = f.client.listShared(friendCredential);
    EXPECT_EQ(f.last().target, "/v1/cloud/shared");
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].role, "edit");
    EXPECT_EQ(shared[0].ownerName, "zak@skola.cz");
    EXPECT_FALSE(shared[0].isOwner());

    // The address goes in the body of a POST, not in the path, so it needs no escaping.
    members = f.client.removeMember(id, "nikdo@skola.cz", f.credential);
    EXPECT_EQ(f.last().method, "POST");
    EXPECT_EQ(f.last().target, "/v1/cloud/projects/" + id + "/members/remove");
    EXPECT_EQ(f.last().body, R"({"email":"nikdo@skola.cz"})");
    EXPECT_EQ(members.size(), 1u);

    // The member leaves by their own credential and through another path than the owner's removal;
    // afterwards their shared list is empty.
    f.client.leaveShared(id, friendCredential);
    EXPECT_EQ(f.last().method, "DELETE");
    EXPECT_EQ(f.last().target, "/v1/cloud/shared/" + id);
    EXPECT_TRUE(f.client.listShared(friendCredential).empty());

    const Client::CloudProject linked = f.client.createShareLink(id, f.credential);
    EXPECT_EQ(f.last().method, "POST");
    EXPECT_TRUE(f.last().body.empty());
    EXPECT_FALSE(f.last().header("Content-Type"));
    EXPECT_TRUE(linked.shareURL);
    EXPECT_FALSE(f.client.revokeShareLink(id, f.credential).shareURL);
    EXPECT_EQ(f.last().method, "DELETE");
    EXPECT_EQ(f.last().target, "/v1/cloud/projects/" + id + "/share");

    // An empty body is not an empty list: the first is a decoding error, the second a valid answer
    // with no members.
    f.service.scriptNext({.status = 200, .body = ""});
    EXPECT_THROW(f.client.listMembers(id, f.credential), TarvikIDDecodingError);
    f.service.scriptNext({.status = 200, .body = "[]"});
    EXPECT_TRUE(f.client.listMembers(id, f.credential).empty());
}

TEST(TarvikIDClientCloudTest, VersionsPreviewsAndChanges) {
    Cloud f;
    const std::string id = f.client.createProject("Semafor", bytes("v1"), f.credential).id;
    // Each save names the revision before it: the first sends v2 on base 1, the last v12 on base
    // 11. With the created v1 that makes 12 versions, and the number of a version matches its
    // text.
    for (int i = 0; i < 11; ++i) {
        f.client.saveProject(id, bytes("v" + std::to_string(i + 2)), i + 1, f.credential);
    }
    const auto versions = f.client.listVersions(id, f.credential);
    EXPECT_EQ(versions.size(), 12u);
    const Client::CloudContent twelve = f.client.downloadVersion(id, 12, f.credential);
    EXPECT_EQ(f.last().target, "/v1/cloud/projects/" + id + "/versions/12");
    EXPECT_EQ(twelve.data(), bytes("v12"));

    // The PNG signature and a zero byte: the preview has to travel as raw bytes with its full
    // length, not as text that ends at a NUL.
    const std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0x00};
    f.client.uploadPreview(id, png, f.credential);
    EXPECT_EQ(f.last().method, "PUT");
    EXPECT_EQ(f.last().target, "/v1/cloud/projects/" + id + "/preview");
    EXPECT_EQ(f.last().header("Content-Type"), "image/png");
    EXPECT_FALSE(f.last().header("Accept"));
    EXPECT_EQ(f.last().body, std::string(png.begin(), png.end()));
    EXPECT_EQ(f.client.downloadPreview(id, f.credential), png);
    EXPECT_FALSE(f.last().header("Accept"));
    EXPECT_TRUE(f.last().header("Authorization"));
    // An upload is content with an empty 204 answer, and an empty preview comes back as no bytes,
    // not as an error.
    f.service.scriptNext({.status = 204, .body = ""});
    EXPECT_NO_THROW(f.client.uploadPreview(id, png, f.credential));
    f.service.scriptNext({.status = 200, .body = ""});
    EXPECT_TRUE(f.client.downloadPreview(id, f.credential).empty());

    // Without a cursor the answer reports no change, despite the saves above, and only gives the
    // cursor to start from. The rename is then seen against that same cursor.
    const Client::CloudChanges first = f.client.changesSince(std::nullopt, f.credential);
    EXPECT_EQ(f.last().target, "/v1/cloud/changes");
    EXPECT_FALSE(first.changed);
    EXPECT_FALSE(f.client.changesSince(first.cursor, f.credential).changed);
    f.client.renameProject(id, "Jinak", f.credential);
    EXPECT_TRUE(f.client.changesSince(first.cursor, f.credential).changed);
    EXPECT_EQ(f.last().target, "/v1/cloud/changes?since=" + first.cursor);
    // An empty cursor is not a missing one: the parameter is still sent, with no value.
    f.client.changesSince(std::string(), f.credential);
    EXPECT_EQ(f.last().target, "/v1/cloud/changes?since=");
    f.client.changesSince("a b/c", f.credential);
    EXPECT_EQ(f.last().target, "/v1/cloud/changes?since=a%20b%2Fc");
}

TEST(TarvikIDClientCloudTest, AnswersBeyondTheirCallsLimitAreRefusedWithoutBeingKept) {
    Cloud f;
    // The recorder notes the limit before it passes a request on, so even a call whose answer is
    // refused leaves its entry. The client shares the service and clock of the fixture, so its
    // credential works here too.
    const auto recorder = std::make_shared<test::LimitRecorder>();
    const Client client(f.service.baseURL(), recorder, "linux/0.1", f.clock);

    // A JSON answer a little over 16 MB is refused as too large, in Czech.
    f.service.scriptNext(
        {.status = 200, .body = R"({"projects":[],"pad":")" + std::string(16 << 20, 'x') + "\"}"});
    try {
        client.listProjects(false, std::nullopt, f.credential);
        ADD_FAILURE() << "a 16 MB answer was read";
    } catch (const TarvikIDError& error) {
        EXPECT_EQ(error, TarvikIDError(0, "too_large", "Odpověď serveru Tarvik ID je příliš velká."));
        EXPECT_STREQ(error.what(), "Odpověď serveru Tarvik ID je příliš velká.");
    }

    // Project content may be larger: 20 MB of content come whole, and so does a preview.
    const std::vector<std::uint8_t> large(20 << 20, 'y');
    const std::string id = f.service.addProject("zak@skola.cz", "Velký", large);
    EXPECT_EQ(client.downloadProject(id, f.credential).data(), large);
    EXPECT_EQ(client.downloadVersion(id, 1, f.credential).data(), large);
    f.service.scriptNext(
        {.status = 200, .body = std::string(large.begin(), large.end()), .contentType = "image/png"});
    EXPECT_EQ(client.downloadPreview(id, f.credential), large);

    // Every call carries its limit: content, previews and add-ons 256 MB (the content in
    // Base64 inside JSON), everything else 16 MB.
    client.listVersions(id, f.credential);
    // The limit concerns the answer and not what is sent, so uploading 20 MB still carries the 16
    // MB one.
    client.uploadPreview(id, large, f.credential);
    const std::string project = "/v1/cloud/projects/" + id;
    const std::int64_t json = 16 << 20;
    const std::int64_t content = std::int64_t(256) << 20;
    // Base64 turns 3 bytes into 4 characters, and the JSON around the content gets the ordinary 16
    // MB on top: 268435456 / 3 * 4 + 16777216 = 374691156. The division comes first and drops the
    // remainder, so the client has to count in the same order to match.
    const std::int64_t base64 = content / 3 * 4 + json;
    EXPECT_EQ(recorder->limits.at("GET /v1/cloud/projects"), json);
    EXPECT_EQ(recorder->limits.at("GET " + project), base64);
    EXPECT_EQ(recorder->limits.at("GET " + project + "/versions/1"), base64);
    EXPECT_EQ(recorder->limits.at("GET " + project + "/versions"), json);
    EXPECT_EQ(recorder->limits.at("GET " + project + "/preview"), content);
    EXPECT_EQ(recorder->limits.at("PUT " + project + "/preview"), json);
    EXPECT_EQ(Client::maxContentAnswerBytes, base64);
}

} // namespace
} // namespace tarvik
