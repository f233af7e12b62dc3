#include "visualisation/OrvaneRemoteHub.h"

#include "RemoteHubProject.h"
#include "RemoteHubTestSupport.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using namespace testing_support;
using Hub = OrvaneRemoteHub;

// The hub of a project window: the users of the document sign in on the hub itself.
struct HubUsers : ::testing::Test {
    RemoteHubProject fixture;
    Hub hub{fixture.host};
    const std::string id = viewerID(1);
    std::int64_t seq = 0;

    // The LAN server's timer has ticked once: the hub read the document's users.
    HubUsers() { hub.tick(99); }

    bool post(const nlohmann::json& message, double now = 100) {
        return hub.handleClientMessage(id, message.dump(), now);
    }
    bool login(const std::string& name, const std::string& pin, double now = 100) {
        return post({{"t", "login"}, {"name", name}, {"pin", pin}}, now);
    }
    std::vector<nlohmann::json> drained(double now = 100) {
        std::vector<nlohmann::json> all;
        for (const std::string& text : texts(drain(hub, id, seq, now))) {
            all.push_back(nlohmann::json::parse(text));
        }
        return all;
    }
};

TEST_F(HubUsers, SignInGivesTheRolesWritesAndSignOutTakesThem) {
    EXPECT_EQ(drained()[3], nlohmann::json::parse(
                                R"({"t":"remote","control":false,"unlocked":false,"user":null})"));
    const nlohmann::json write{{"t", "write"}, {"key", "1.0"}, {"value", 7}};
    EXPECT_FALSE(post(write)) << "nobody signed in";

    EXPECT_TRUE(login("operator", "1234"));
    const std::vector<nlohmann::json> signedIn = drained();
    ASSERT_EQ(signedIn.size(), 2u);
    EXPECT_EQ(signedIn[0], nlohmann::json::parse(fixture.host->writableKeysMessage()));
    EXPECT_EQ(signedIn[1]["user"], (nlohmann::json{{"name", "operator"}, {"role", "operator"}}));
    EXPECT_TRUE(post(write));
    EXPECT_EQ(fixture.shown(), 7);

    // A viewer's role holds no "ovladat": its write leaves the simulator as it is.
    EXPECT_TRUE(login("viewer", "1234"));
    EXPECT_EQ(drained()[0]["keys"], nlohmann::json::array());
    EXPECT_FALSE(post({{"t", "write"}, {"key", "1.0"}, {"value", 9}}));
    EXPECT_EQ(fixture.shown(), 7);

    EXPECT_TRUE(post({{"t", "logout"}}));
    EXPECT_EQ(drained()[1]["user"], nullptr);
}

TEST_F(HubUsers, WrongSignInsAnswerAndOverlongFieldsAreRefusedSilently) {
    drained();
    EXPECT_FALSE(login("operator", "0000"));
    std::vector<nlohmann::json> answer = drained();
    EXPECT_EQ(answer[1]["message"], "špatný PIN");
    EXPECT_FALSE(login("nikdo", "1234"));
    EXPECT_EQ(drained()[1]["message"], "špatný PIN");
    EXPECT_FALSE(login("Operator", "1234")) << "the name's letter case counts";
    drained();

    // A PIN of 65 or a name of 121 characters is refused without a reply or a failure.
    EXPECT_FALSE(login("operator", std::string(65, '1')));
    EXPECT_FALSE(login(std::string(121, 'n'), "1234"));
    EXPECT_FALSE(post({{"t", "login"}, {"name", "operator"}}));
    EXPECT_FALSE(post({{"t", "login"}, {"name", "operator"}, {"pin", 1234}}));
    EXPECT_TRUE(drained().empty());
    // Three failures so far: two more are allowed, then the limit answers.
    EXPECT_FALSE(login("operator", "0000"));
    EXPECT_FALSE(login("operator", "0000"));
    drained();
    EXPECT_FALSE(login("operator", "1234"));
    EXPECT_EQ(drained().back()["message"], "příliš mnoho pokusů, zkus to za minutu");
    EXPECT_TRUE(login("operator", "1234", 161));
}

TEST_F(HubUsers, TurningUsersOffInTheDocumentSignsEveryoneOut) {
    ASSERT_TRUE(login("admin", "1234"));
    drained();
    fixture.setUsers(false);
    hub.tick(100.5);
    const std::vector<nlohmann::json> after = drained(100.5);
    // The users change signs out first; the new document then goes out whole.
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0]["keys"], nlohmann::json::array());
    EXPECT_EQ(after[1], nlohmann::json::parse(R"({"t":"remote","control":false,"unlocked":false})"));
    EXPECT_FALSE(post({{"t", "write"}, {"key", "1.0"}, {"value", 3}}));
    EXPECT_FALSE(login("admin", "1234"));
    EXPECT_EQ(drained().back()["message"],
              "přihlášení tady není k dispozici – ovládání povolí vlastník vizualizace PINem "
              "(Ovládat)");
}

TEST_F(HubUsers, SourceAndStationsGoToTheOwnHost) {
    drained();
    hub.setSource(nullptr);
    EXPECT_EQ(hub.source(), nullptr);
    EXPECT_EQ(fixture.host->source(), nullptr);
    const std::vector<nlohmann::json> resent = drained();
    ASSERT_EQ(resent.size(), 2u);
    EXPECT_EQ(resent[0]["t"], "connection");
    EXPECT_EQ(resent[0]["state"], "disconnected");
    EXPECT_EQ(resent[1]["t"], "writable");
    ASSERT_TRUE(login("admin", "1234"));
    EXPECT_FALSE(post({{"t", "write"}, {"key", "1.0"}, {"value", 3}})) << "no data source";

    Hub::Stations stations{{"A", nullptr}};
    hub.setStations(stations);
    EXPECT_EQ(fixture.host->stations().size(), 1u);
    EXPECT_EQ(hub.stations().size(), 1u);
    // A hub made for a project has a host of its own, without a source until one is set.
    Hub own(fixture.project);
    EXPECT_EQ(own.source(), nullptr);
    EXPECT_EQ(types(own.poll(id, 0, 100)).front(), "load");
    Hub foreign{std::make_shared<FakeProvider>()};
    foreign.setStations(stations);
    EXPECT_TRUE(foreign.stations().empty()) << "no own host, no stations";
    EXPECT_EQ(foreign.source(), nullptr);
}

} // namespace
} // namespace tarvik
