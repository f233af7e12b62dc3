/*
 * Checks how connection profiles and remembered hosts survive a trip through the settings store.
 * The tests fill a temporary store, either through UnitProfiles or with raw JSON under its keys,
 * and read it back through the same class. They pin the stored text as well as the loaded values:
 * passwords stay out of the JSON, one bad entry empties a list, and the host history keeps its
 * order and its limit.
 */
#include "connection/UnitProfiles.h"

#include "ConnectionTestSupport.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using connection_test::TemporarySettings;

// The fixed password gives the tests digits to search for in the stored text and a value to
// recognise after loading.
CommProfile named(const std::string& name) {
    CommProfile profile(name);
    profile.password = 1234;
    return profile;
}

TEST(UnitProfilesTest, ProfilesRoundTripWithoutPasswordsInFileBrowserOrder) {
    TemporarySettings settings;
    // With case ignored, comparing character by character would give 1, 10, 2. The expected 1, 2,
    // 10 needs the digits compared as a number.
    std::vector<CommProfile> profiles{named("Učebna 2"), named("učebna 10"), named("Učebna 1")};
    UnitProfiles::sortByName(profiles);
    ASSERT_EQ(profiles.size(), 3u);
    EXPECT_EQ(profiles[0].name, "Učebna 1");
    EXPECT_EQ(profiles[1].name, "Učebna 2");
    EXPECT_EQ(profiles[2].name, "učebna 10");

    ASSERT_TRUE(UnitProfiles::storeProfiles(settings.store, profiles));
    const std::string stored = *settings.store.stringValue(UnitProfiles::profilesKey);
    EXPECT_EQ(stored.find("password"), std::string::npos) << stored;
    EXPECT_EQ(stored.find("1234"), std::string::npos) << stored;

    const UnitProfiles::Loaded loaded = UnitProfiles::loadProfiles(settings.store);
    ASSERT_EQ(loaded.profiles.size(), 3u);
    EXPECT_TRUE(loaded.withPassword.empty());
    EXPECT_EQ(loaded.profiles[2].name, "učebna 10");
    // Nothing was stored for the password, so loading fills in the default instead of 1234.
    EXPECT_EQ(loaded.profiles[0].password, defaultBoardPassword) << "the store's, not the file's";
}

TEST(UnitProfilesTest, OneBrokenRecordEmptiesTheWholeList) {
    // toJson() writes the password too; erasing it gives the form that storeProfiles() leaves in
    // the store.
    nlohmann::json good = named("A").toJson();
    good.erase("password");
    const auto without = [&good](const char* key) {
        nlohmann::json record = good;
        record.erase(key);
        return record;
    };
    nlohmann::json wrongType = good;
    // A number is not taken as a boolean, even where 1 could pass for true.
    wrongType["evenParity"] = 1;
    nlohmann::json badKind = good;
    badKind["kind"] = 4;
    const struct {
        const char* what;
        std::string stored;
    } cases[] = {
        {"no evenParity", nlohmann::json::array({good, without("evenParity")}).dump()},
        {"no serialPort", nlohmann::json::array({without("serialPort")}).dump()},
        {"parity as number", nlohmann::json::array({wrongType}).dump()},
        {"kind 4", nlohmann::json::array({good, badKind}).dump()},
        {"not an array", good.dump()},
        {"not JSON", "[{"},
    };
    for (const auto& c : cases) {
        TemporarySettings settings;
        settings.store.set(UnitProfiles::profilesKey, c.stored);
        EXPECT_TRUE(UnitProfiles::loadProfiles(settings.store).profiles.empty()) << c.what;
    }
    // Control case: the unchanged record loads, so the failures above come from the single change
    // made in each of them.
    TemporarySettings settings;
    settings.store.set(UnitProfiles::profilesKey, nlohmann::json::array({good}).dump());
    EXPECT_EQ(UnitProfiles::loadProfiles(settings.store).profiles.size(), 1u);
}

TEST(UnitProfilesTest, RecordStillCarryingItsPasswordIsReadWithIt) {
    TemporarySettings settings;
    // Written past storeProfiles(), which would have dropped the password.
    settings.store.set(UnitProfiles::profilesKey,
                       nlohmann::json::array({named("Lab").toJson()}).dump());
    const UnitProfiles::Loaded loaded = UnitProfiles::loadProfiles(settings.store);
    ASSERT_EQ(loaded.profiles.size(), 1u);
    EXPECT_EQ(loaded.profiles[0].password, 1234u);
    EXPECT_EQ(loaded.withPassword, std::vector<std::string>{"Lab"});
}

TEST(UnitProfilesTest, HostHistoryNewestFirstWithoutDuplicatesAtMostSixteen) {
    TemporarySettings settings;
    for (int i = 1; i <= 17; ++i) {
        UnitProfiles::rememberHost(settings.store, "10.0.0." + std::to_string(i));
    }
    std::vector<std::string> hosts = UnitProfiles::hosts(settings.store);
    ASSERT_EQ(hosts.size(), 16u);
    EXPECT_EQ(hosts.front(), "10.0.0.17");
    EXPECT_EQ(hosts.back(), "10.0.0.2") << "the oldest went";

    // The known host moves to the front, the empty one is ignored, and the one with a leading
    // blank counts as new and pushes out 10.0.0.2. The size therefore stays 16.
    UnitProfiles::rememberHost(settings.store, "10.0.0.5");
    UnitProfiles::rememberHost(settings.store, "");
    UnitProfiles::rememberHost(settings.store, " 10.0.0.5");
    hosts = UnitProfiles::hosts(settings.store);
    EXPECT_EQ(hosts.size(), 16u);
    EXPECT_EQ(hosts[0], " 10.0.0.5") << "kept as typed, blanks count";
    EXPECT_EQ(hosts[1], "10.0.0.5");
    EXPECT_EQ(std::count(hosts.begin(), hosts.end(), "10.0.0.5"), 1);

    // One entry that is not a string empties the whole history, as a broken record does for
    // profiles.
    settings.store.set(UnitProfiles::hostsKey, std::string(R"(["a", 3])"));
    EXPECT_TRUE(UnitProfiles::hosts(settings.store).empty());
}

} // namespace
} // namespace tarvik
