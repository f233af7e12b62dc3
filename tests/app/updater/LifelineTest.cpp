/*
 * Checks the regular ping to the service: when it is sent, what it carries, which answers count
 * and how it ends without one. LifelineFixture joins a Lifeline to a local test service and to the
 * updater's fakes, whose timers run only when a test fires them. The exchange itself is
 * asynchronous, so the tests wait on a condition with the event loop running. checkedOnce(), the
 * updater's offered release and the questions in alerts show what an answer changed.
 */
#include "updater/Lifeline.h"
#include "app/updater/UpdaterFakes.h"
#include "service/CurlTransport.h"
#include "support/TarvikIDTestService.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using test::TarvikIDTestService;

/// A check against the test service (or a closed port), with the updater's fakes.
struct LifelineFixture : test::UpdaterFixture {
    // An empty baseURL means the fixture's own test service. The transport can be replaced for
    // tests that need other timeouts, and firstDelay is left empty so that the Lifeline picks the
    // first wait itself.
    explicit LifelineFixture(
        std::string baseURL = {},
        std::shared_ptr<const HttpTransport> transport = test::quickTransport())
        : lifeline({.transport = std::move(transport),
                    .baseURL = baseURL.empty() ? service.baseURL() : baseURL,
                    .installID = "INSTALL-1",
                    .version = "0.1",
                    .timers = timers,
                    .updater = &updater,
                    .firstDelay = {}}) {}

    /// Pings once and waits until the exchange has ended.
    void pingNow() {
        bool done = false;
        lifeline.ping([&] { done = true; });
        // A failed assertion here leaves only this helper, not the test that called it, so the
        // checks after it still run.
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 60'000));
    }

    // Must stay above lifeline: members are built in this order, and the lifeline's initializer
    // reads the service's address.
    TarvikIDTestService service;
    Lifeline lifeline;
};

// A well-formed release, with an https address and a hash of 64 hex digits, so only the version
// differs between uses.
nlohmann::json latest(const char* version) {
    return {{"version", version},
            {"url", std::string("https://example.org/t-") + version + ".tar.gz"},
            {"sha256", std::string(64, 'b')}};
}

TEST(LifelineTest, PingsFirstAfterThreeToTwentySecondsThenEveryFifteenMinutes) {
    LifelineFixture fixture;
    fixture.lifeline.start();
    // A second start must not set a second timer, which would double the pings.
    fixture.lifeline.start();
    ASSERT_EQ(fixture.timers->pending.size(), 1u);
    const auto first = fixture.timers->pending.front().first;
    // The first wait differs from run to run, so only its limits can be checked.
    EXPECT_GE(first, 3s);
    EXPECT_LE(first, 20s);
    EXPECT_TRUE(fixture.service.requests().empty());

    for (int turn = 1; turn <= 2; ++turn) {
        fixture.timers->fire();
        // The next wait is set only once the ping has ended.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.timers->pending.size() == 1u; }, 60'000));
        EXPECT_EQ(fixture.timers->pending.front().first, 900s);
        // One request per fired timer: the first ping gives 1, the second 2.
        EXPECT_EQ(fixture.service.requests().size(), std::size_t(turn));
    }
    const auto seen = fixture.service.lastRequest();
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.target, "/v1/app/ping");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    // The whole body is compared, so an added member would fail as much as a missing one.
    EXPECT_EQ(
        seen.json(),
        (nlohmann::json{{"installID", "INSTALL-1"}, {"platform", "linux"}, {"version", "0.1"}}));
    EXPECT_TRUE(fixture.lifeline.checkedOnce());
}

TEST(LifelineTest, OnlyA200WithAStatusCounts) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool counts;
    };
    // An answer counts as a whole or not at all: a message or latest of the wrong form spoils it
    // even where the status is "ok". Null and unknown members do no harm, and any code but 200 is
    // refused whatever the body says.
    const Case cases[] = {
        {"status only", 200, R"({"status": "ok"})", true},
        {"null members", 200, R"({"status": "ok", "message": null, "latest": null})", true},
        {"unknown members", 200, R"({"status": "ok", "other": [1]})", true},
        {"no status", 200, R"({"message": "ahoj"})", false},
        {"not JSON", 200, "<html></html>", false},
        {"message of the wrong type", 200, R"({"status": "ok", "message": 3})", false},
        {"latest of the wrong type", 200, R"({"status": "ok", "latest": "0.2"})", false},
        {"latest over plain http", 200,
         R"({"status": "ok", "latest": {"version": "0.2", "url": "http://example.org/t",
             "sha256": "aa"}})",
         false},
        {"latest with a path as version", 200,
         R"({"status": "ok", "latest": {"version": "../../x", "url": "https://e.org/t",
             "sha256": "aa"}})",
         false},
        {"204", 204, "", false},
        {"304", 304, R"({"status": "ok"})", false},
        {"500", 500, R"({"status": "ok"})", false},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so that neither checkedOnce() nor the offered release
        // carries over from the one before.
        LifelineFixture fixture;
        // A release on offer shows whether the updater was told: an answer without one
        // withdraws it.
        fixture.updater.offer(test::UpdaterFixture::release("0.9"));
        fixture.service.scriptNext({.status = c.status, .body = c.body});
        fixture.pingNow();
        EXPECT_EQ(fixture.lifeline.checkedOnce(), c.counts) << c.name;
        // The offered 0.9 is gone exactly when the answer counted; a refused answer must leave it
        // on offer.
        EXPECT_EQ(!fixture.updater.available().has_value(), c.counts) << c.name;
    }
}

TEST(LifelineTest, TheLatestReleaseGoesToTheUpdater) {
    LifelineFixture fixture;
    fixture.service.setLatestRelease(latest("0.2"));
    fixture.pingNow();
    ASSERT_TRUE(fixture.updater.available());
    EXPECT_EQ(fixture.updater.available()->version, "0.2");
    // The new release leads to one question to the user.
    EXPECT_EQ(fixture.alerts->asked.size(), 1u);
}

TEST(LifelineTest, OfflineChangesNothing) {
    // Nothing listens on the closed port, so the connection fails. pingNow() still returns,
    // because the callback also runs after a failed exchange.
    LifelineFixture fixture(
        "http://127.0.0.1:" + std::to_string(TarvikIDTestService::closedPort()) + "/");
    fixture.pingNow();
    EXPECT_FALSE(fixture.lifeline.checkedOnce());
    EXPECT_TRUE(fixture.alerts->asked.empty());
}

// A desktop logout quits the program while a ping may wait for a service that took it and never
// answers, and the program waits for the ping's thread at its end.
TEST(LifelineTest, QuittingEndsAPingTheServiceLeavesUnanswered) {
    // Far longer than the test waits: only quitting can end the ping in time.
    LifelineFixture fixture({}, std::make_shared<CurlTransport>(CurlTransport::Timeouts{
                                    .connect = 10min, .idle = 10min, .transfer = 10min}));
    // The service takes the request but sends nothing back, so the ping hangs in its wait for an
    // answer.
    fixture.service.holdResponses();
    bool done = false;
    fixture.lifeline.ping([&] { done = true; });
    // Quitting must hit a ping that is already under way; without this wait it could come before
    // the request was sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.service.received("/v1/app/ping"); }, 60'000));

    // The signal is private to Qt and cannot be emitted directly, so it is invoked by name. This
    // runs what is connected to it without ending the test's own application.
    ASSERT_TRUE(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 60'000));
    // An ended ping reports back through its callback but does not count as a check.
    EXPECT_FALSE(fixture.lifeline.checkedOnce());
}

} // namespace
} // namespace tarvik
