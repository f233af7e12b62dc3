/*
 * Runs the library's share link and member operations against the test service and compares their
 * results with what the service holds. The fixture turns the callback methods into calls that wait
 * for a result. The two groups report failure differently: creating a link gives no value and sets
 * the library's error, while a member operation hands the error to its caller and leaves the
 * library's alone.
 */
#include "cloud/CloudLibrary.h"

#include "CloudOperationsSupport.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::OperationsFixture;
using Members = Outcome<std::vector<CloudLibrary::Member>>;

// The base is built first, so the project can be added in the initializer. It is a snapshot: a
// link made later is seen through listed, not here.
struct SharingFixture : OperationsFixture {
    CloudLibrary::Project project = addListed("Semafor", "v1");

    std::optional<QString> createLink() {
        return awaitValue<std::optional<QString>>(
            [&](auto done) { library->createShareLink(project.id, done); });
    }
    Members add(const char* email, bool edit) {
        return awaitValue<Members>([&](auto done) {
            library->addMember(project.id, QString::fromUtf8(email), edit, done);
        });
    }
};

TEST(CloudSharingTest, TheLinkComesFromTheServiceAndGoesIntoTheList) {
    SharingFixture f;
    ASSERT_FALSE(f.project.shareURL);
    const std::optional<QString> link = f.createLink();
    ASSERT_TRUE(link);
    EXPECT_EQ(link->toStdString(), f.service.project(f.project.id)->shareURL);
    EXPECT_EQ(f.listed(f.project.id).shareURL, link->toStdString());

    f.await([&](auto done) { f.library->revokeShareLink(f.project.id, done); });
    EXPECT_FALSE(f.listed(f.project.id).shareURL);

    const auto before = f.library->projects();
    // An earlier error is set so that the check below proves it was replaced.
    f.library->setError(QStringLiteral("dřívější"));
    f.service.failRequests({.method = "POST", .path = ".*/share"}, 500, "server_error",
                           "Server má potíže.");
    EXPECT_EQ(f.createLink(), std::nullopt);
    EXPECT_EQ(f.library->error(), QStringLiteral("Server má potíže."));
    EXPECT_EQ(f.library->projects(), before);
}

TEST(CloudSharingTest, MemberOperationsHandTheServicesListToTheCaller) {
    SharingFixture f;
    const Members none =
        f.awaitValue<Members>([&](auto done) { f.library->members(f.project.id, done); });
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none.value->empty());

    struct Case {
        const char* email;
        bool edit;
        const char* role;
        std::size_t members;
    } const cases[] = {{"ucitel@skola.cz", false, "read", 1},
                       {"host@skola.cz", true, "edit", 2},
                       // Inviting again changes the role.
                       {"ucitel@skola.cz", true, "edit", 2}};
    // The rows build on one another and must keep their order: the member counts run 1, 2, 2
    // because the third row finds its address already there.
    for (const Case& c : cases) {
        const Members members = f.add(c.email, c.edit);
        ASSERT_TRUE(members.ok()) << c.email;
        EXPECT_EQ(f.service.lastRequest().json(),
                  nlohmann::json({{"email", c.email}, {"role", c.role}}));
        EXPECT_EQ(members.value->size(), c.members);
    }
    const Members removed = f.awaitValue<Members>([&](auto done) {
        f.library->removeMember(f.project.id, QStringLiteral("host@skola.cz"), done);
    });
    ASSERT_TRUE(removed.ok());
    ASSERT_EQ(removed.value->size(), 1u);
    // The member left is the one the third row raised from read to edit.
    EXPECT_EQ(removed.value->front().role, "edit");

    // Signed out: the account's error comes back, and the library's error stays.
    f.library->setError(std::nullopt);
    f.account->signOut();
    // Signing out finishes later; without the wait the next call could still run signed in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.account->signedIn(); }, 60'000));
    const Members refused = f.add("host@skola.cz", false);
    EXPECT_EQ(TarvikAccount::errorMessage(refused.error),
              QStringLiteral("Přihlas se k Tarvik ID."));
    EXPECT_EQ(f.library->error(), std::nullopt);
}

} // namespace
} // namespace tarvik
