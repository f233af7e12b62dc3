/*
 * Runs the store model against the test service: listing, update checks, installing, uninstalling,
 * loading from disk and the timed loop. Most of the work is in arranging three places that can
 * disagree, the service's store, the account's extension list and the local library, before one
 * operation is run and its versions, notices and errors are compared. Operations finish
 * asynchronously, so run() or a wait with a time limit comes before the results are read. Cases
 * that write the automatic update setting directly call remakeStore() next, so that the model is
 * built with it.
 */
#include "addons/Extensions.h"

#include "ExtensionsFixture.h"

#include <gtest/gtest.h>

#include <fstream>

namespace tarvik::test {
namespace {

using Notice = Extensions::Notice;

TEST(ExtensionsTest, SignedOutTheModelDoesNothing) {
    ExtensionsFixture f;
    f.service.addStorePackage(asJson(motorPackage("autičko", "1.0.0")));
    f.run([&](auto done) { f.model->refresh(done); });
    f.run([&](auto done) { f.model->checkUpdates(true, done); });
    f.model->accountDidChange();
    // Gives work queued by accountDidChange() a chance to run, or the request count below would be
    // read too early to prove anything.
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.model->installed().empty());
    EXPECT_TRUE(f.model->items().empty());
    EXPECT_FALSE(f.model->loading());
    EXPECT_FALSE(f.model->error());
    EXPECT_TRUE(f.service.requests().empty());
    // Titles resolve without a listing: this id has a known title, while an unknown one comes back
    // as the id itself.
    EXPECT_EQ(f.model->title("cutebot-pro"), QStringLiteral("Cutebot Pro"));
    EXPECT_EQ(f.model->title("jine"), QStringLiteral("jine"));
}

// What a check does with each installed entry of the listing, by the local package, the listed
// version, its minimum program version (the program is 2.0) and the automatic updates.
TEST(ExtensionsTest, CheckUpdatesActsOnEachDifference) {
    // Versions are compared as text for equality: "1.0" and "1.0.0" count as different, so the
    // package is replaced and a notice appears. The minimum is inclusive: program 2.0 accepts
    // minApp "2.0" but not "3.0". A missing package is fetched without a notice, since for the
    // user nothing was updated.
    struct Case {
        const char* what;
        // No value means that the library holds no such package before the check.
        std::optional<std::string> local;
        std::string listed;
        std::string minApp;
        bool autoUpdate;
        std::optional<std::string> localAfter;
        // True when the newer version waits in available() for the user instead of being
        // installed.
        bool offered;
        // The minimum program version that keeps the listed package from being installed, or no
        // value if nothing stands in the way.
        std::optional<std::string> needsApp;
        bool notice;
    } const cases[] = {
        {"current", "1.0.0", "1.0.0", "1.0", true, "1.0.0", false, std::nullopt, false},
        {"outdated", "1.0.0", "1.1.0", "1.0", true, "1.1.0", false, std::nullopt, true},
        {"texts differ", "1.0", "1.0.0", "1.0", true, "1.0.0", false, std::nullopt, true},
        {"missing", std::nullopt, "1.1.0", "1.0", true, "1.1.0", false, std::nullopt, false},
        {"app too old", "1.0.0", "2.0.0", "3.0", true, "1.0.0", false, "3.0", false},
        {"app equal to minApp", "1.0.0", "2.0.0", "2.0", true, "2.0.0", false, std::nullopt, true},
        {"automatic updates off", "1.0.0", "1.1.0", "1.0", false, "1.0.0", true, std::nullopt,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExtensionsFixture f;
        f.signIn();
        f.settings.set(Extensions::kAutoUpdateKey, c.autoUpdate);
        // The model is rebuilt after the setting is written and before the check, so the check
        // runs under the case's choice.
        f.remakeStore();
        f.service.addStorePackage(asJson(motorPackage("auticko", c.listed, c.minApp)));
        // The check acts on entries the account lists. This helper talks to the service directly,
        // so the local version is still up to the case.
        f.installOnService("auticko");
        if (c.local) {
            f.library.install({motorPackage("auticko", *c.local)}, testing::shippedCatalog());
        }
        f.run([&](auto done) { f.model->checkUpdates(true, done); });
        EXPECT_EQ(f.localVersion("auticko"), c.localAfter);
        EXPECT_EQ(f.model->available().contains("auticko"), c.offered);
        // at() throws for an unknown id, so contains() is asked first and a missing entry becomes
        // an empty optional.
        EXPECT_EQ(f.model->needsApp().contains("auticko")
                      ? std::optional(f.model->needsApp().at("auticko"))
                      : std::nullopt,
                  c.needsApp);
        EXPECT_EQ(f.model->notices().size(), c.notice ? 1u : 0u);
        EXPECT_FALSE(f.model->error());
    }
}

TEST(ExtensionsTest, ACurrentPackageClearsWhatWasOffered) {
    ExtensionsFixture f;
    f.signIn();
    // With automatic updates off, the check may only offer 1.1.0 over the local 1.0.0; with them
    // on it would install it and leave nothing to clear.
    f.settings.set(Extensions::kAutoUpdateKey, false);
    f.remakeStore();
    f.service.addStorePackage(asJson(motorPackage("auticko", "1.1.0")));
    f.installOnService("auticko");
    f.library.install({motorPackage("auticko", "1.0.0")}, testing::shippedCatalog());
    f.run([&](auto done) { f.model->checkUpdates(true, done); });
    ASSERT_TRUE(f.model->available().contains("auticko"));

    // The offered update by hand, as the sheet's button does it.
    f.run([&](auto done) { f.model->fetchAndInstall("auticko", true, done); });
    // Installing by hand works although automatic updates are off, and it withdraws the offer as
    // well as writing the file.
    EXPECT_EQ(f.localVersion("auticko"), "1.1.0");
    EXPECT_FALSE(f.model->available().contains("auticko"));
    EXPECT_TRUE(std::filesystem::exists(f.packageFile("auticko")));

    // Switched on again, a check starts; off, none.
    f.service.clearRequests();
    f.model->setAutoUpdate(false);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.count("/v1/store"), 0u);
    f.model->setAutoUpdate(true);
    // setAutoUpdate() takes no callback, so the request it causes is polled for, at most five
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.count("/v1/store") == 1; }, 5000));
    EXPECT_TRUE(f.settings.boolValue(Extensions::kAutoUpdateKey));
}

TEST(ExtensionsTest, NoticesAreReplacedNeverDoubled) {
    ExtensionsFixture f;
    f.signIn();
    f.service.addStorePackage(asJson(motorPackage("auticko", "1.0.0")));
    f.installOnService("auticko");
    f.run([&](auto done) { f.model->fetchAndInstall("auticko", true, done); });
    ASSERT_EQ(f.model->notices().size(), 1u);
    // The version already registered: no new notice.
    f.run([&](auto done) { f.model->fetchAndInstall("auticko", true, done); });
    EXPECT_EQ(f.model->notices().size(), 1u);

    // The same id now has a newer version in the store. Its notice takes the place of the one for
    // 1.0.0, so the count stays at 1 and only the contents change.
    f.service.addStorePackage(asJson(motorPackage("auticko", "1.1.0")));
    f.run([&](auto done) { f.model->fetchAndInstall("auticko", true, done); });
    ASSERT_EQ(f.model->notices().size(), 1u);
    EXPECT_EQ(
        f.model->notices()[0],
        (Notice{
            .id = "auticko", .title = "Autíčko", .version = "1.1.0", .changes = {"Verze 1.1.0"}}));
    f.model->dismissNotice(f.model->notices()[0]);
    EXPECT_TRUE(f.model->notices().empty());
}

TEST(ExtensionsTest, InstallAndUninstallBridgeTheAccountAndKeepTheFile) {
    ExtensionsFixture f;
    f.signIn();
    f.service.addStorePackage(asJson(motorPackage("auticko", "1.0.0")));
    // Read before the install, so the check below measures the one step that the install adds,
    // whatever the starting value.
    const std::int64_t generation = f.model->generation();
    f.run([&](auto done) { f.model->install("auticko", done); });
    EXPECT_EQ(f.model->installed(), std::set<std::string>{"auticko"});
    // The account's renewed snapshot lists it, so nothing is pending any more.
    EXPECT_TRUE(f.model->pendingOn().empty());
    EXPECT_EQ(f.account->snapshot().extensions, std::vector<std::string>{"auticko"});
    EXPECT_EQ(f.model->generation(), generation + 1);
    EXPECT_FALSE(f.model->busy());
    ASSERT_EQ(f.model->items().size(), 1u);
    EXPECT_TRUE(f.model->items()[0].installed);

    // While the account cannot be renewed, the pending uninstall stands for the account.
    f.service.failRequests({.method = "POST", .path = "/v1/auth/refresh", .times = 5}, 500,
                           "server_error", "Chyba serveru.");
    f.run([&](auto done) { f.model->uninstall("auticko", done); });
    // The service has accepted the uninstall but the account's snapshot still lists the extension.
    // installed() leaves out what is in pendingOff(), so the user sees the result at once, and the
    // failed renewal is not reported as an error.
    EXPECT_EQ(f.model->pendingOff(), std::set<std::string>{"auticko"});
    EXPECT_TRUE(f.model->installed().empty());
    EXPECT_FALSE(f.model->error());

    // The package stays on disk and in the library; the next start registers it again.
    EXPECT_TRUE(std::filesystem::exists(f.packageFile("auticko")));
    EXPECT_NE(f.library.package("auticko"), nullptr);
    // remakeStore() replaces only the model, and the library object lives on in the fixture. That
    // is why the library is handled separately here before the new model loads from the folder.
    f.library.install({}, testing::shippedCatalog());
    f.remakeStore();
    f.model->loadInstalled();
    EXPECT_NE(f.library.package("auticko"), nullptr);
    EXPECT_NE(f.library.definition(testing::testGuid(1)), nullptr);
}

TEST(ExtensionsTest, OfflineOperationsSayWhyAndChangeNothing) {
    ExtensionsFixture f;
    f.signIn();
    f.service.addStorePackage(asJson(motorPackage("auticko", "1.0.0")));
    f.run([&](auto done) { f.model->refresh(done); });
    ASSERT_EQ(f.model->items().size(), 1u);

    // The same session on a computer without the service.
    f.goOffline();
    // goOffline() has replaced the model, so it must be reached through f.model again; a pointer
    // kept from before would dangle.
    f.run([&](auto done) { f.model->install("auticko", done); });
    EXPECT_EQ(f.model->error(), QStringLiteral("Bez připojení k internetu rozšíření nainstalovat "
                                               "ani odinstalovat nejde."));
    // A failed install must leave neither a pending entry nor a busy mark, or the extension would
    // look installed or stay locked.
    EXPECT_TRUE(f.model->pendingOn().empty());
    EXPECT_FALSE(f.model->busy());
    f.run([&](auto done) { f.model->refresh(done); });
    // The refresh puts its own message in place of the one the install left.
    EXPECT_EQ(f.model->error(), QStringLiteral("Obchod s rozšířeními je dostupný jen online."));
    EXPECT_FALSE(f.model->loading());
}

TEST(ExtensionsTest, APackageOfAnotherIdInstallsNothingAndSaysNothing) {
    ExtensionsFixture f;
    f.signIn();
    f.service.addStorePackage(asJson(motorPackage("auticko", "1.0.0")));
    f.installOnService("auticko");
    // Scripted after installOnService(), whose own requests could otherwise use up the answer. The
    // fetch for "auticko" then receives a package that calls itself "cizi", and neither name may
    // reach the disk.
    f.service.scriptNext({.status = 200, .body = asJson(motorPackage("cizi", "9.0")).dump()});
    f.run([&](auto done) { f.model->fetchAndInstall("auticko", true, done); });
    EXPECT_TRUE(f.library.allPackages().empty());
    EXPECT_FALSE(std::filesystem::exists(f.packageFile("cizi")));
    EXPECT_FALSE(std::filesystem::exists(f.packageFile("auticko")));
    EXPECT_FALSE(f.model->error());
    EXPECT_TRUE(f.model->notices().empty());
}

// A package whose blocks cannot be registered is no silent success: it stays, the user is told.
TEST(ExtensionsTest, APackageWhoseBlocksFailIsKeptAndReported) {
    ExtensionsFixture f;
    f.signIn();
    // A category of a single space makes the registration of the block fail while the package
    // itself still parses.
    ExtensionPackage broken = motorPackage("auticko", "1.0.0");
    (*broken.macros)[0].category = " ";
    f.service.addStorePackage(asJson(broken));
    f.run([&](auto done) { f.model->install("auticko", done); });
    EXPECT_NE(f.library.package("auticko"), nullptr);
    // Package and block definitions are looked up separately: the package is present although its
    // block is not.
    EXPECT_EQ(f.library.definition(testing::testGuid(1)), nullptr);
    EXPECT_EQ(f.model->error(), QStringLiteral("Bloky rozšíření Autíčko se nepodařilo načíst."));
    // installed() follows the account and not the outcome of the registration, so the user can
    // still uninstall it.
    EXPECT_TRUE(f.model->installed().contains("auticko"));
}

TEST(ExtensionsTest, LoadingSkipsForeignDamagedAndMisnamedFiles) {
    ExtensionsFixture f;
    // Takes the folder from packageFile(), so its name stays in one place. It is created here
    // because no package has been saved yet.
    const std::filesystem::path folder = f.packageFile("x").parent_path();
    std::filesystem::create_directories(folder);
    const auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    };
    // Only this file is accepted. "jine.json" carries the id "auticko", "Velke.json" has a capital
    // letter in its id, "rozbite.json" breaks off in the middle, and "auticko.txt" has the wrong
    // extension.
    write("auticko.json", motorPackage("auticko", "1.0.0").toJson().dump());
    write("jine.json", motorPackage("auticko", "1.0.0").toJson().dump());
    write("Velke.json", motorPackage("Velke", "1.0.0").toJson().dump());
    write("rozbite.json", "{\"manifest\":");
    write("auticko.txt", motorPackage("auticko", "1.0.0").toJson().dump());
    f.model->loadInstalled();
    ASSERT_EQ(f.library.allPackages().size(), 1u);
    EXPECT_EQ(f.library.allPackages()[0]->manifest.id, "auticko");
    // The four skipped files add nothing to the generation.
    EXPECT_EQ(f.model->generation(), 1);
}

TEST(ExtensionsTest, TheLoopStartsOnceAndChecksSixHoursAfterEachCheck) {
    ExtensionsFixture f;
    f.signIn();
    f.service.addStorePackage(asJson(motorPackage("auticko", "1.0.0")));
    f.installOnService("auticko");
    // Drops timers left from signing in and installing, so that the count below covers the loop
    // alone.
    f.timers->pending.clear();
    f.model->startLoop();
    f.model->startLoop();
    ASSERT_EQ(f.timers->pending.size(), 1u);
    // The fixture's firstDelay returns 9.5 seconds, which makes 9500 milliseconds.
    EXPECT_EQ(f.timers->pending[0].first, std::chrono::milliseconds(9500));
    f.service.clearRequests();
    f.timers->fire();
    // The next timer is set only when the check has ended, so its arrival also tells that the
    // listing and the package have been handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.timers->pending.size() == 1; }, 5000));
    EXPECT_EQ(f.timers->pending[0].first, std::chrono::hours(6));
    EXPECT_EQ(f.count("/v1/store"), 1u);
    EXPECT_EQ(f.localVersion("auticko"), "1.0.0");
}

TEST(ExtensionsTest, AChangedExtensionListReachesTheModelOnce) {
    ExtensionsFixture f;
    int changes = 0;
    // Set before signing in, because the sign-in is the first change to be counted. The hook only
    // counts and does not pass the change on to the model.
    f.account->hooks().accountDidChange = [&] { ++changes; };
    f.signIn();
    EXPECT_EQ(changes, 1);
    f.service.addStorePackage(asJson(motorPackage("auticko", "1.0.0")));
    f.installOnService("auticko");
    EXPECT_EQ(changes, 2);
    // A renewal that brings the same list changes nothing.
    bool done = false;
    f.account->refresh([&](Outcome<Done>) { done = true; });
    ASSERT_TRUE(waitFor(done));
    EXPECT_EQ(changes, 2);

    // The model's reaction fetches the package the account lists and this computer lacks.
    f.model->accountDidChange();
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.localVersion("auticko").has_value(); }, 5000));
}

} // namespace
} // namespace tarvik::test
