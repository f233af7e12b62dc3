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

enum class Who { viewer, operator_, technician, admin, noSession, offUnlocked, offLocked };

struct Row {
    const char* name;
    Who who;
    // write, press, release, alarmShelf, recipes, auditQuery, audit, historyQuery
    bool allowed[8];
};

// Every command of a viewer through the hub of a SCADA runner, for every kind of viewer: only
// what the role (or, without users, the unlocked PIN) allows reaches the source, the recipe
// store or the alarms, or gets a reply.
class HubRoles : public testing::VisualisationTest {};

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
        auto server = std::make_shared<OrvaneScadaServer>(
            fixture.host, nullptr, std::make_shared<OrvaneAudit>(freshProjectID(), m_folder),
            std::nullopt);
        std::vector<nlohmann::json> recipes;
        server->setOnRecipes([&](const nlohmann::json& list) { recipes.push_back(list); });
        Hub hub(server);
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
        const auto replied = [&](const char* type) {
            const Hub::PollResult result = hub.poll(id, seq, 100);
            seq = result.seq;
            return std::ranges::count(types(result), type) > 0;
        };
        replied("");

        const auto& source = fixture.host->source();
        source->write({1, 0}, 5);
        post({{"t", "write"}, {"key", "1.0"}, {"value", 7}});
        const bool wrote = fixture.shown() == 7;
        source->write({1, 0}, 5);
        post({{"t", "press"}, {"key", "1.0"}});
        const bool pressed = fixture.shown() == 1;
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

        const bool seen[8] = {wrote, pressed, released, shelved, stored, auditLog, audited,
                              history};
        const char* const columns[8] = {"write", "press", "release", "alarmShelf",
                                        "recipes", "auditQuery", "audit", "historyQuery"};
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(seen[c], row.allowed[c]) << columns[c];
        }
    }
}

} // namespace
} // namespace tarvik
