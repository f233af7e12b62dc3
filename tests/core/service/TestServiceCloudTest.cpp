// The cloud behaviour of the test service that the library's tests rely on.
#include "ServiceTestSupport.h"
#include "service/AccountRecords.h"
#include "service/CloudRecords.h"
#include "service/PlatformDeviceKey.h"

#include <gtest/gtest.h>

#include <thread>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using Service = test::TarvikIDTestService;

// Turns text into project contents one byte per char, so bytes("v2") has size 2.
std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

struct Library : test::ServiceFixture {
    // Adds the account and logs it in with a key of its own. The credential keeps that same key
    // beside the token, because bearer calls are also signed with it.
    TarvikIDCredential signIn(const std::string& email) {
        service.addAccount(email, "heslo", email);
        const DeviceKeyPtr key = PlatformDeviceKey::make();
        return {
            client.login(email, "heslo", {"i", "n", "linux", "0.1", std::nullopt}, key).accessToken,
            key};
    }
    // Puts the status and the code into one string, such as "403 forbidden", or "none" when the
    // call succeeds. Other kinds of exception pass through and fail the test.
    std::string failure(const std::function<void()>& call) {
        try {
            call();
        } catch (const TarvikIDError& error) {
            return std::to_string(error.status) + " " + error.code;
        }
        return "none";
    }
};

TEST(TestServiceCloudTest, MembersReachASharedProjectByTheirRole) {
    Library f;
    const TarvikIDCredential owner = f.signIn("ucitel@skola.cz");
    const TarvikIDCredential editor = f.signIn("zak@skola.cz");
    const TarvikIDCredential reader = f.signIn("host@skola.cz");
    const TarvikIDCredential stranger = f.signIn("cizi@skola.cz");
    const std::string id = f.client.createProject("Semafor", bytes("v1"), owner).id;
    f.client.addMember(id, "zak@skola.cz", "read", owner);
    f.client.addMember(id, "host@skola.cz", "read", owner);
    // Inviting again changes the role instead of adding a second member.
    EXPECT_EQ(f.client.addMember(id, "zak@skola.cz", "edit", owner).size(), 2u);

    const auto shared = f.client.listShared(editor);
    ASSERT_EQ(shared.size(), 1u);
    EXPECT_EQ(shared[0].role, "edit");
    EXPECT_EQ(f.client.downloadProject(id, reader).project.role, "read");
    // Based on revision 1, the one made by createProject, so this save creates revision 2.
    EXPECT_EQ(f.client.saveProject(id, bytes("v2"), 1, editor).role, "edit");
    // Revision 2 is the current one, so the refusal comes from the reader's role and not from a
    // conflict.
    EXPECT_EQ(f.failure([&] { f.client.saveProject(id, bytes("v3"), 2, reader); }),
              "403 forbidden");
    // Someone who is not a member is told that the project does not exist, while a member who
    // lacks a right gets 403. The editor meets the latter when listing the members.
    EXPECT_EQ(f.failure([&] { f.client.downloadProject(id, stranger); }), "404 not_found");
    EXPECT_EQ(f.failure([&] { f.client.listMembers(id, editor); }), "403 forbidden");

    const auto versions = f.client.listVersions(id, reader);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(versions[0].revision, 2); // the newest first
    EXPECT_EQ(versions[0].size, 2);
    EXPECT_EQ(f.service.project(id)->revisions, (std::vector<std::int64_t>{2, 1}));

    // A trashed project refuses saves and leaves the members' shared lists.
    f.service.trashFromElsewhere(id);
    // Even the owner with the current revision is refused once the project is in the trash.
    EXPECT_EQ(f.failure([&] { f.client.saveProject(id, bytes("v3"), 2, owner); }), "409 deleted");
    EXPECT_TRUE(f.client.listShared(editor).empty());
}

TEST(TestServiceCloudTest, RulesFailOrSlowTheMatchingRequests) {
    Library f;
    const TarvikIDCredential credential = f.signIn("zak@skola.cz");
    const std::string id = f.service.addProject("zak@skola.cz", "Semafor", bytes("obsah"));
    const std::string other = f.service.addProject("zak@skola.cz", "Světla", bytes("jiný"));

    // The second download fails, whichever project it asks for; other calls pass.
    f.service.failRequests({.method = "GET", .path = Service::anyProject, .skip = 1, .times = 1},
                           500, "server_error", "Server má potíže.");
    // An empty path matches any target, so both saves below are refused.
    f.service.failRequests({.method = "PUT", .path = "", .skip = 0, .times = 2}, 426,
                           "version_unsupported", "Aktualizuj aplikaci.");
    EXPECT_EQ(f.failure([&] { f.client.downloadProject(id, credential); }), "none");
    EXPECT_EQ(f.failure([&] { f.client.listVersions(id, credential); }), "none");
    EXPECT_EQ(f.failure([&] { f.client.downloadProject(other, credential); }), "500 server_error");
    EXPECT_EQ(f.failure([&] { f.client.downloadProject(id, credential); }), "none");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(f.failure([&] { f.client.saveProject(id, bytes("x"), 1, credential); }),
                  "426 version_unsupported");
    }
    // A refused save leaves the project as it was, still at its first revision.
    EXPECT_EQ(f.service.project(id)->revision, 1);

    // Here the method is left empty, so the path alone decides.
    f.service.failRequests({.method = "", .path = "/v1/cloud/shared", .skip = 0, .times = 1}, 401,
                           "unauthorized", "Přihlášení neplatí.");
    EXPECT_EQ(f.failure([&] { f.client.listShared(credential); }), "401 unauthorized");

    // A held answer arrives whole once the test lets it go on.
    f.service.holdAnswers({.method = "GET", .path = Service::anyProject, .skip = 0, .times = 1}, 3);
    // The download below blocks this thread until the answer is released, so the release needs a
    // thread of its own.
    std::thread release([&] {
        while (!f.service.received("/v1/cloud/projects/" + id)) {
            std::this_thread::sleep_for(1ms);
        }
        f.service.releaseHeld();
    });
    EXPECT_EQ(f.client.downloadProject(id, credential).data(), bytes("obsah"));
    release.join();
}

TEST(TestServiceCloudTest, TheFeedAnswersWhenSomethingChanges) {
    Library f;
    const TarvikIDCredential credential = f.signIn("zak@skola.cz");
    const std::string id = f.service.addProject("zak@skola.cz", "Semafor", bytes("v1"));
    f.service.setFeedWait(100ms);
    const std::string cursor = f.client.changesSince(std::nullopt, credential).cursor;
    // Nothing has changed since the cursor, so the service answers after its 100 ms wait with
    // changed unset.
    EXPECT_FALSE(f.client.changesSince(cursor, credential).changed);

    // A change made while the request waits answers it.
    f.service.setFeedWait(30s);
    // The thread below takes any recorded request as the sign that the feed call has arrived, so
    // the earlier ones must be gone.
    f.service.clearRequests();
    std::thread elsewhere([&] {
        while (f.service.requests().empty()) {
            std::this_thread::sleep_for(1ms);
        }
        f.service.saveFromElsewhere(id, bytes("v2"));
    });
    const TarvikIDClient::CloudChanges answer = f.client.changesSince(cursor, credential);
    elsewhere.join();
    EXPECT_TRUE(answer.changed);
    // The cursor is the service's change counter written as text, so the answer already covers the
    // save made during the wait.
    EXPECT_EQ(answer.cursor, std::to_string(f.service.changeCounter()));
}

} // namespace
} // namespace tarvik
