/*
 * Drives a hub whose provider is a SCADA server, posting viewer messages as JSON and judging the
 * outcome by the data source, the recipe callback, the return values and the replies a poll hands
 * back. Each test builds the project first, then a server on the project's host and last the hub
 * on that server. One test sweeps the commands over the kinds of viewer, the other follows
 * sign-in, size limits and the end of a session. Time is a number given with the calls, so expiry
 * is tested without waiting, and a sequence number carried from poll to poll keeps messages
 * already read out of later checks.
 */
#include "visualisation/OrvaneRemoteHub.h"

#include "visualisation/OrvaneAudit.h"
#include "visualisation/OrvaneScadaServer.h"

#include "RemoteHubProject.h"
#include "RemoteHubTestSupport.h"
#include "VisualisationTestSupport.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using namespace testing_support;
using Hub = OrvaneRemoteHub;

// The order matters: the first four values index the role names and pass the "<= admin" check that
// leads to a sign-in. A kind that does not sign in by role has to come after admin.
enum class Who { viewer, operator_, technician, admin, noSession, offUnlocked, offLocked };

// One kind of viewer with the outcome expected for each command. The flags go by position and must
// keep the order of seen and columns in the test.
struct Row {
    const char* name;
    Who who;
    // write, press, release, alarmShelf, recipes, auditQuery, audit, historyQuery
    bool allowed[8];
};

class HubRoles : public testing::VisualisationTest {
protected:
    /// The project's SCADA server, with an audit log of its own, handing saved recipes to the
    /// list.
    std::shared_ptr<OrvaneScadaServer> serverFor(RemoteHubProject& fixture,
                                                 std::vector<nlohmann::json>& recipes) {
        auto server = std::make_shared<OrvaneScadaServer>(
            fixture.host, nullptr, std::make_shared<OrvaneAudit>(freshProjectID(), m_folder),
            std::nullopt);
        // The callback holds a reference, so the vector must outlive the server; both tests
        // declare it before the server.
        server->setOnRecipes([&recipes](const nlohmann::json& list) { recipes.push_back(list); });
        return server;
    }
};

// Every command of a viewer through the hub of a SCADA runner, for every kind of viewer: only
// what the role (or, without users, the unlocked PIN) allows reaches the source, the recipe
// store or the alarms, or gets a reply.
TEST_F(HubRoles, EveryCommandReachesOnlyWhatTheViewerMayUse) {
    const Row rows[] = {
        {"viewer", Who::viewer, {false, false, false, false, false, false, true, true}},
        {"operator", Who::operator_, {true, true, true, false, false, false, true, true}},
        {"technician", Who::technician, {true, true, true, true, true, false, true, true}},
        {"admin", Who::admin, {true, true, true, true, true, true, true, true}},
        {"no session", Who::noSession, {false, false, false, false, false, false, false, false}},
        {"users off, unlocked", Who::offUnlocked, {true, true, true, true, true, true, true, true}},
        {"users off, locked", Who::offLocked,
         {false, false, false, false, false, false, false, true}},
    };
    const char* const roles[] = {"viewer", "operator", "technician", "admin"};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool usersOn = row.who != Who::offUnlocked && row.who != Who::offLocked;
        RemoteHubProject fixture(usersOn);
        std::vector<nlohmann::json> recipes;
        const auto server = serverFor(fixture, recipes);
        Hub hub(server);
        // The PIN is set in every row. With users off only the unlock tells the last two rows
        // apart, and with users on its mere presence must open nothing.
        hub.setControl(Hub::Control::forPin("9876"));
        const std::string id = viewerID(1);
        std::int64_t seq = hub.poll(id, 0, 100).seq;
        const auto post = [&](const nlohmann::json& message) {
            return hub.handleClientMessage(id, message.dump(), 100);
        };
        if (row.who <= Who::admin) {
            const char* role = roles[static_cast<int>(row.who)];
            ASSERT_TRUE(post({{"t", "login"}, {"name", role}, {"pin", "1234"}}));
        }
        if (row.who == Who::offUnlocked) {
            ASSERT_TRUE(post({{"t", "unlock"}, {"pin", "9876"}}));
        }
        // Polls from the last number seen and moves it on, so each call looks only at what was
        // queued since the one before.
        const auto replied = [&](const char* type) {
            const Hub::PollResult result = hub.poll(id, seq, 100);
            seq = result.seq;
            return std::ranges::count(types(result), type) > 0;
        };
        // Called only for its side effect: it passes over the answer to the sign-in or unlock.
        replied("");

        const auto& source = fixture.host->source();
        // Starting from 5 makes a refusal visible: the value stays 5 unless the write turns it
        // into 7 or, after the next reset, the press turns it into 1.
        source->write({1, 0}, 5);
        post({{"t", "write"}, {"key", "1.0"}, {"value", 7}});
        const bool wrote = fixture.shown() == 7;
        source->write({1, 0}, 5);
        post({{"t", "press"}, {"key", "1.0"}});
        const bool pressed = fixture.shown() == 1;
        // The release has to start from a held 1 in every row, also where the viewer's press was
        // refused, so the source is released and pressed directly. Only an allowed release then
        // brings 0.
        source->release({1, 0});
        source->press({1, 0});
        post({{"t", "release"}, {"key", "1.0"}});
        const bool released = fixture.shown() == 0;
        const bool shelved = post({{"t", "alarmShelf"}, {"id", "kotel"}, {"until", 2e9}});
        post({{"t", "recipes"}, {"recipes", {{{"name", "léto"}}}}});
        const bool stored = !recipes.empty();
        post({{"t", "auditQuery"}, {"id", "q1"}});
        const bool auditLog = replied("auditLog");
        const bool audited = post({{"t", "audit"}, {"action", "zapis"}, {"key", "1.0"}});
        post({{"t", "historyQuery"}, {"id", "h1"}, {"keys", {"1.0"}}, {"from", 0}, {"to", 1}});
        const bool history = replied("history");

        // Shelving and audit entries are judged by the return value alone, the others by an effect
        // at the source, in the recipe list or in the viewer's queue.
        const bool seen[8] = {wrote, pressed, released, shelved, stored, auditLog, audited,
                              history};
        const char* const columns[8] = {"write", "press", "release", "alarmShelf",
                                        "recipes", "auditQuery", "audit", "historyQuery"};
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(seen[c], row.allowed[c]) << columns[c];
        }
    }
}

// With a server attached it owns sign-in and sessions: the viewer's state shows the server's
// user, the server's refusals are what the viewer hears, and sessions go with their viewers.
TEST_F(HubRoles, TheServerAnswersSignInsAndItsSessionsFollowTheViewers) {
    RemoteHubProject fixture;
    std::vector<nlohmann::json> recipes;
    const auto server = serverFor(fixture, recipes);
    Hub hub(server);
    EXPECT_EQ(hub.scada(), server);
    const std::string id = viewerID(1);
    std::int64_t seq = 0;
    const auto drained = [&](double now) {
        std::vector<nlohmann::json> all;
        for (const std::string& text : texts(drain(hub, id, seq, now))) {
            all.push_back(nlohmann::json::parse(text));
        }
        return all;
    };
    const auto post = [&](const nlohmann::json& message, double now) {
        return hub.handleClientMessage(id, message.dump(), now);
    };
    // Index 3 is the remote state, after load, connection and writable.
    EXPECT_EQ(drained(100)[3]["user"], nullptr);

    EXPECT_FALSE(post({{"t", "login"}, {"name", "admin"}, {"pin", "0000"}}, 100));
    EXPECT_EQ(drained(100).back()["message"], "špatný PIN");
    ASSERT_TRUE(post({{"t", "login"}, {"name", "admin"}, {"pin", "1234"}}, 100));
    const std::vector<nlohmann::json> signedIn = drained(100);
    ASSERT_EQ(signedIn.size(), 2u);
    EXPECT_EQ(signedIn[0], nlohmann::json::parse(server->writableKeysMessage(id)));
    EXPECT_EQ(signedIn[0]["keys"], nlohmann::json::array({"1.0"}));
    EXPECT_EQ(signedIn[1]["user"], (nlohmann::json{{"name", "admin"}, {"role", "admin"}}));
    // No PIN control was set on this hub, so control stays false although the admin may write.
    EXPECT_EQ(signedIn[1]["control"], false);

    // Recipes may be large with a server, up to the body limit.
    nlohmann::json large{{"t", "recipes"},
                         {"recipes", {{{"name", "zima"}, {"note", std::string(5000, 'x')}}}}};
    EXPECT_TRUE(post(large, 100));
    EXPECT_EQ(recipes.size(), 1u);
    // Pads a recipes message to an exact size: opening, filler and 2 closing characters add up to
    // bytes. The limit is exclusive, so 262143 passes and 262144 does not.
    const auto sized = [](std::size_t bytes) {
        const std::string head = R"({"t":"recipes","recipes":[],"pad":")";
        return head + std::string(bytes - head.size() - 2, 'x') + "\"}";
    };
    EXPECT_TRUE(hub.handleClientMessage(id, sized(262143), 100));
    EXPECT_FALSE(hub.handleClientMessage(id, sized(262144), 100));
    // One call came from the large list and one from the body of 262143 bytes; the refused body
    // did not reach the callback.
    EXPECT_EQ(recipes.size(), 2u);

    // Viewer 1 was last heard at 100, viewer 2 at 110. At 129.9 the first has been silent for 29.9
    // s and stays; at 130 it reaches 30 s and goes, while the second is only at 20 s.
    hub.poll(viewerID(2), 0, 110);
    hub.tick(129.9);
    EXPECT_EQ(server->sessionCount(), 1u);
    hub.tick(130);
    EXPECT_EQ(hub.viewerCount(), 1u);
    EXPECT_EQ(server->sessionCount(), 0u) << "the session went with its viewer";

    // Without users, a sign-in is the server's to refuse: no text about the owner's PIN.
    fixture.setUsers(false);
    const std::string other = viewerID(3);
    std::int64_t otherSeq = hub.poll(other, 0, 131).seq;
    EXPECT_FALSE(hub.handleClientMessage(
        other, nlohmann::json{{"t", "login"}, {"name", "admin"}, {"pin", "1234"}}.dump(), 131));
    EXPECT_TRUE(hub.poll(other, otherSeq, 131).messages.empty());
}

} // namespace
} // namespace tarvik
