/*
 * Checks how the client fetches an add-on package: a POST names the platform and the app version,
 * and the answer comes back as raw bytes. A name of the wrong form fails in the client before a
 * request is made.
 */
#include "service/TarvikIDClient.h"

#include "ServiceTestSupport.h"
#include "Version.h"
#include "extensions/AddonPackage.h"
#include "service/AccountRecords.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Client = TarvikIDClient;

struct Addons : test::ServiceFixture {
    Client::Auth auth;
    Addons() { auth = newAccountBearer("zak@skola.cz", "Žák"); }
};

TEST(TarvikIDClientAddonsTest, ThePackageComesAsItsBytesForThisMachineAndVersion) {
    Addons f;
    // The length is given because the text holds a NUL, at which the string would otherwise end;
    // 19 is the 18 written bytes and the closing NUL.
    const std::string bytes("TVKADDON\0\x01\xff binary", 19);
    f.service.setAddonPackage("vzor", bytes);
    EXPECT_EQ(f.client.addonPackage("vzor", f.auth), bytes);
    const auto seen = f.service.lastRequest();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/v1/addons/vzor");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    EXPECT_EQ(seen.json(), (nlohmann::json{{"platform", AddonPackage::platform()},
                                           {"appVersion", kAppShortVersion}}));

    try {
        f.client.addonPackage("jiny", f.auth);
        ADD_FAILURE();
    } catch (const TarvikIDError& error) {
        EXPECT_EQ(error.status, 404);
        EXPECT_EQ(error.code, "addon_missing");
    }
}

TEST(TarvikIDClientAddonsTest, NamesOutsideTheirFormAreNeverSent) {
    Addons f;
    for (const char* name : {"../store/x", "Vzor", "a/b", "a?b=1", "", "x y"}) {
        try {
            f.client.addonPackage(name, f.auth);
            ADD_FAILURE() << name;
        } catch (const TarvikIDError& error) {
            // Status 0 marks an error of the client itself, with no HTTP answer behind it.
            EXPECT_EQ(error, TarvikIDError(0, "invalid_name", "Neplatný název doplňku.")) << name;
        }
    }
    // newAccountBearer() has cleared the sign-in from the log, so a name that was sent would show
    // here.
    EXPECT_TRUE(f.service.requests().empty());
}

} // namespace
} // namespace tarvik
