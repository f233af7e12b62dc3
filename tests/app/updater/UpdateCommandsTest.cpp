/*
 * Runs the command that checks for updates against a local test service. checkNow() has the
 * Lifeline ping the service, a release in the answer reaches the Updater as an offer, and the
 * command then decides what the user is told: no connection, the latest version, a question, or
 * just the returning banner. The recorded alerts show which of these happened, so the tests count
 * questions and messages after each check.
 */
#include "updater/UpdateCommands.h"
#include "app/updater/UpdaterFakes.h"
#include "support/TarvikIDTestService.h"
#include "updater/Lifeline.h"

#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::TarvikIDTestService;
using test::UpdaterFixture;

// The service's answer for a newer release. The fake steps neither fetch the URL nor compare the
// digest, so both only need to look valid.
nlohmann::json offered() {
    return {{"version", "0.2"},
            {"url", "https://example.org/t.tar.gz"},
            {"sha256", std::string(64, 'c')}};
}

struct CommandFixture : UpdaterFixture {
    CommandFixture()
        : lifeline({.transport = test::quickTransport(),
                    .baseURL = service.baseURL(),
                    .installID = "INSTALL-1",
                    .version = "0.1",
                    .timers = timers,
                    .updater = &updater,
                    .firstDelay = {}}) {}

    /// Chooses the command and waits for its ping to end.
    void check() {
        bool done = false;
        // The callback marks the end of the whole check, so alerts can be counted as soon as this
        // returns.
        UpdateCommands::checkNow(lifeline, updater, *alerts, [&] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 60'000));
    }

    // Declared before the lifeline because members are built in this order and the lifeline's
    // options read the service's base URL.
    TarvikIDTestService service;
    Lifeline lifeline;
};

TEST(UpdateCommandsTest, ReportsTheLatestVersionOrNoConnection) {
    CommandFixture fixture;
    // The scripted answer serves one request only; the second check below gets the service's
    // normal answer. A status of 500 is reported to the user as no connection.
    fixture.service.scriptNext({.status = 500, .body = "{}"});
    fixture.check();
    ASSERT_EQ(fixture.alerts->informed.size(), 1u);
    EXPECT_EQ(fixture.alerts->informed[0],
              std::pair(QStringLiteral("Nepodařilo se spojit se serverem"),
                        QStringLiteral("Zkontroluj připojení k internetu a zkus to znovu.")));

    fixture.check();
    ASSERT_EQ(fixture.alerts->informed.size(), 2u);
    // Once answered in this run, a failed check still reports the running version as the
    // latest.
    fixture.service.scriptNext({.status = 500, .body = "{}"});
    fixture.check();
    ASSERT_EQ(fixture.alerts->informed.size(), 3u);
    // Message 0 is the connection failure; 1 comes from the answered check and 2 from the failed
    // one after it, and both must read the same.
    for (std::size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(fixture.alerts->informed[i],
                  std::pair(QStringLiteral("Máš nejnovější verzi"),
                            QStringLiteral("Tarvik ") + Updater::currentVersion() +
                                QStringLiteral(" je aktuální.")));
    }
}

TEST(UpdateCommandsTest, APostponedReleaseIsAskedAboutAtOnce) {
    CommandFixture fixture;
    fixture.service.setLatestRelease(offered());
    fixture.check();
    ASSERT_EQ(fixture.alerts->asked.size(), 1u); // the offer asked; the command adds no second
    fixture.alerts->answer(false);
    ASSERT_TRUE(fixture.updater.postponed());

    // The service offers the same release again, which alone would not ask. The command does,
    // taking the questions from 1 to 2 and ending the postponement.
    fixture.check();
    EXPECT_EQ(fixture.alerts->asked.size(), 2u);
    EXPECT_FALSE(fixture.updater.postponed());
    // The hour's wake-up was cancelled.
    fixture.alerts->answer(true);
    EXPECT_TRUE(fixture.alerts->informed.empty());
}

TEST(UpdateCommandsTest, DuringADownloadOnlyTheBannerComesBack) {
    CommandFixture fixture;
    fixture.service.setLatestRelease(offered());
    fixture.check();
    fixture.alerts->answer(true);
    ASSERT_EQ(fixture.updater.phase().kind, Updater::Phase::Kind::downloading);
    // Postponing during the download hides the banner without stopping the work. The check then
    // lifts the postponement, but asks nothing because the install was already accepted.
    fixture.updater.postpone();
    fixture.check();
    EXPECT_FALSE(fixture.updater.postponed());
    EXPECT_EQ(fixture.alerts->asked.size(), 1u);
    EXPECT_TRUE(fixture.alerts->informed.empty());
}

TEST(UpdateCommandsTest, TheHelpMenuItemHasNoShortcut) {
    QMenu menu;
    QAction* action = UpdateCommands::addTo(menu);
    EXPECT_EQ(action->text(), QStringLiteral("Zkontrolovat aktualizace…"));
    EXPECT_TRUE(action->shortcut().isEmpty());
}

} // namespace
} // namespace tarvik
