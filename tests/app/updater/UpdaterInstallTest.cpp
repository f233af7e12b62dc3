/*
 * Runs the Updater with its real download, verification and install steps against a local release
 * server and a temporary install of 0.1. Only the outer effects are replaced: alerts, timers,
 * opening a folder, starting the helper and quitting are recorded. Each test offers a release,
 * answers yes and waits on the event loop for a quit or a failure. It then checks which release
 * the install points to and, where it matters, what stayed in the cache.
 */
#include "app/updater/UpdaterFakes.h"
#include "service/CurlTransport.h"
#include "service/SHA256Digest.h"
#include "support/UpdateTestRelease.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Kind = Updater::Phase::Kind;

/// The updater with its real steps, against a release server and a release install of 0.1.
struct InstallFixture {
    InstallFixture() {
        // The digest and the signature come from the same bytes that are served, so an offer with
        // this digest passes verification.
        const std::string archive = test::tarGz(test::releaseMembers("0.2"));
        server.put("/tarvik-0.2.tar.gz", archive);
        server.put("/tarvik-0.2.tar.gz.sig", key.signatureFile(archive));
        digest = SHA256Digest::hex(archive);
    }
    ~InstallFixture() {
        // A worker may still be writing to the cache, so it has to end before the folder is
        // removed.
        QThreadPool::globalInstance()->waitForDone();
        // The overload with an error code does not throw, which matters in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(cache, ignored);
    }

    // The executable's path decides the outcome: inside the release install the update is put in
    // place, elsewhere the archive is only shown.
    Updater::Steps steps(const std::filesystem::path& executable,
                         CurlTransport::Timeouts timeouts = {}) {
        Updater::Steps made = Updater::releaseSteps(
            {.transport = std::make_shared<CurlTransport>(timeouts),
             .cacheFolder = cache,
             .keys = key.keys(),
             .executable = executable,
             .openFolder = [this](const std::filesystem::path& folder) { opened = folder; },
             .startHelper =
                 [this](const std::vector<std::string>& arguments) {
                     // No process is started; the arguments are kept for the test and a made-up
                     // process id reports success.
                     helper = arguments;
                     return pid_t(4242);
                 },
             .relaunchSwitch = "1"});
        // Replaces the real quit, which would end the test program, with a counter the tests can
        // wait for.
        made.quit = [this] { ++quits; };
        return made;
    }
    // The digest is a parameter so that a test can offer one that does not belong to the archive.
    Updater::Release release(const std::string& sha256) const {
        return {.version = "0.2",
                .url = server.url("/tarvik-0.2.tar.gz"),
                .sha256 = sha256,
                .notes = std::nullopt};
    }

    test::TestReleaseInstall install{{"0.1"}};
    // Built from the install's root, so it must be declared after it; a root "/tmp/x" gives
    // "/tmp/x-cache", beside the install and not in it.
    std::filesystem::path cache = install.root().string() + "-cache";
    test::TestReleaseKey key;
    test::TestReleaseServer server;
    std::string digest;
    std::shared_ptr<test::FakeAlerts> alerts = std::make_shared<test::FakeAlerts>();
    std::shared_ptr<test::FakeTimers> timers = std::make_shared<test::FakeTimers>();
    std::optional<std::filesystem::path> opened;
    std::vector<std::string> helper;
    int quits = 0;
};

TEST(UpdaterInstallTest, TheUsersYesInstallsTheReleaseAndQuits) {
    InstallFixture fixture;
    Updater updater(fixture.alerts, fixture.timers, fixture.steps(fixture.install.executable()));
    updater.offer(fixture.release(fixture.digest));
    fixture.alerts->answer(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.quits == 1; }, 60'000));
    EXPECT_EQ(updater.phase().kind, Kind::installing);
    // The current release moves to 0.2 while the former one stays reachable as the previous
    // release.
    EXPECT_EQ(fixture.install.currentTarget(), "releases/0.2");
    EXPECT_EQ(fixture.install.previousTarget(), "releases/0.1");
    ASSERT_FALSE(fixture.helper.empty());
    // The relaunch switch from the options is the last argument handed to the helper.
    EXPECT_EQ(fixture.helper.back(), "1");
}

TEST(UpdaterInstallTest, FailuresLeaveTheInstallAndOfferAnotherTry) {
    InstallFixture fixture;
    Updater updater(fixture.alerts, fixture.timers, fixture.steps(fixture.install.executable()));
    // A digest of the right length that is not the archive's, so the download succeeds and the
    // comparison after it fails.
    updater.offer(fixture.release(std::string(64, '0')));
    fixture.alerts->answer(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updater.phase().kind == Kind::failed; }, 60'000));
    EXPECT_EQ(updater.phase().message,
              QStringLiteral("Stažený soubor nesouhlasí s kontrolním součtem – aktualizace se "
                             "neinstaluje."));
    EXPECT_EQ(fixture.install.currentTarget(), "releases/0.1");
    // The refused release must not leave a folder of its own among the releases.
    EXPECT_EQ(fixture.install.releases(), std::vector<std::string>{"0.1"});
    EXPECT_EQ(fixture.quits, 0);
}

// The program waits for the download's thread at its end: quitting must end the download
// instead of waiting out a stalled transfer.
TEST(UpdaterInstallTest, QuittingEndsAStalledDownload) {
    using namespace std::chrono_literals;
    InstallFixture fixture;
    // Takes the place of the complete archive that the fixture's constructor put at this path.
    fixture.server.put("/tarvik-0.2.tar.gz", test::tarGz(test::releaseMembers("0.2")),
                       test::TestReleaseServer::Delivery::stall);
    // Left alone, the transfer would wait far longer than the test does.
    Updater updater(fixture.alerts, fixture.timers,
                    fixture.steps(fixture.install.executable(),
                                  {.connect = 2min, .idle = 2min, .transfer = 2h}));
    updater.offer(fixture.release(fixture.digest));
    fixture.alerts->answer(true);
    // Waiting for the stall makes sure the quit hits a transfer in progress and not one that has
    // yet to start.
    ASSERT_TRUE(fixture.server.waitForStall(60s));
    ASSERT_EQ(updater.phase().kind, Kind::downloading);

    // Emits the application's signal by name, so the updater sees a quit while the test's event
    // loop keeps running.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    // The wait is 60 seconds and the shortest timeout is 2 minutes, so a failure in time comes
    // from the stop and not from a timeout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return updater.phase().kind == Kind::failed; }, 60'000));
    EXPECT_EQ(updater.phase().message,
              QStringLiteral("Aktualizace se nepodařila: Stahování bylo zastaveno."));
    // The partly downloaded file is removed as well.
    EXPECT_EQ(test::folderNames(fixture.cache), std::vector<std::string>{});
    EXPECT_EQ(fixture.install.currentTarget(), "releases/0.1");
}

TEST(UpdaterInstallTest, ABuildFromSourceShowsTheArchiveInstead) {
    InstallFixture fixture;
    // A path under build/app instead of a release folder; the message names its parent folder.
    const std::filesystem::path source = fixture.install.root() / "build/app/tarvik";
    Updater updater(fixture.alerts, fixture.timers, fixture.steps(source));
    updater.offer(fixture.release(fixture.digest));
    fixture.alerts->answer(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return updater.phase().kind == Kind::failed; }, 60'000));
    EXPECT_TRUE(
        updater.phase().message.startsWith(QStringLiteral("Tarvik ve složce ") +
                                           QString::fromStdString(source.parent_path().string())));
    // Opening the folder may come after the phase changes, so it gets a wait of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.opened.has_value(); }, 60'000));
    EXPECT_EQ(*fixture.opened, fixture.cache);
    // The verified archive is kept for the user, while nothing else, such as the signature,
    // remains beside it.
    EXPECT_EQ(test::folderNames(fixture.cache), std::vector<std::string>{"Tarvik-0.2.tar.gz"});
    EXPECT_EQ(fixture.install.currentTarget(), "releases/0.1");
}

} // namespace
} // namespace tarvik
