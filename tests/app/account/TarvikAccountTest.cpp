/*
 * Checks the life of a signed-in account against a local test service: restoring it from the
 * store, refreshing, refusals, sign-out and the timed checks. Each test builds its own fixture
 * with a service, a store, and timers whose clock moves when the test moves it. Account calls
 * answer through callbacks, which the helpers at the top turn into blocking calls. Counting
 * requests to the refresh path shows whether a check really went out.
 */
#include "account/TarvikAccount.h"

#include "AccountFakes.h"
#include "account/DeviceModelName.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using test::AccountFixture;
using test::waitFor;

// Returns a null pointer on success, so EXPECT_FALSE on the result means no error.
std::exception_ptr refresh(TarvikAccount& account) {
    bool done = false;
    std::exception_ptr error;
    account.refresh([&](Outcome<Done> outcome) {
        error = outcome.error;
        done = true;
    });
    EXPECT_TRUE(waitFor(done));
    return error;
}

// The callback comes whether or not a refresh was needed, so it says nothing about which happened;
// callers count requests instead. The age is in seconds.
void refreshIfStale(TarvikAccount& account, double maxAge) {
    bool done = false;
    account.refreshIfStale(maxAge, [&] { done = true; });
    EXPECT_TRUE(waitFor(done));
}

void signOut(TarvikAccount& account) {
    bool done = false;
    account.signOut([&] { done = true; });
    EXPECT_TRUE(waitFor(done));
}

TEST(TarvikAccountTest, RestoredSnapshotIsShownAtOnceWithoutARequest) {
    AccountFixture f;
    ASSERT_FALSE(test::signIn(*f.account, "zak@skola.cz", "heslo"));
    f.service.clearRequests();
    // The account is made anew over the same store, so what it shows now comes from the stored
    // bytes. The cleared request list proves that the service wasn't asked.
    f.remake();
    ASSERT_TRUE(f.account->signedIn());
    EXPECT_EQ(f.account->snapshot().profile->email, "zak@skola.cz");
    EXPECT_TRUE(f.service.requests().empty());
}

TEST(TarvikAccountTest, RefreshSignedOutOrWhileOneRunsReturnsAtOnce) {
    AccountFixture f;
    EXPECT_FALSE(refresh(*f.account));
    EXPECT_TRUE(f.service.requests().empty());

    ASSERT_FALSE(test::signIn(*f.account, "zak@skola.cz", "heslo"));
    // Holding the answers keeps the first refresh running for as long as the test needs to start a
    // second.
    f.service.holdResponses();
    bool first = false;
    f.account->refresh([&](Outcome<Done>) { first = true; });
    EXPECT_TRUE(f.account->syncing());
    bool second = false;
    f.account->refresh([&](Outcome<Done> outcome) {
        // A refresh that finds another one running reports success at once. Its callback therefore
        // doesn't mean that the data is up to date; the one request belongs to the first call.
        EXPECT_TRUE(outcome.ok());
        second = true;
    });
    EXPECT_TRUE(second); // without waiting for the first
    EXPECT_FALSE(first);
    f.service.releaseHeld();
    EXPECT_TRUE(waitFor(first));
    EXPECT_FALSE(f.account->syncing());
    EXPECT_EQ(f.count("/v1/auth/refresh"), 1u);
}

TEST(TarvikAccountTest, StaleCheckRefreshesOnlyAnOldEnoughCheck) {
    // A refresh is due once the time since the last check reaches the asked age: 0 against 0 and
    // 3600 against 3600 refresh, 10 against 3600 doesn't. After the clock goes back by 100 seconds
    // the age is -100, below even 0, so nothing is sent.
    struct Case {
        const char* what;
        std::chrono::seconds clockMove;
        double maxAge;
        bool refreshes;
    } cases[] = {
        {"just checked, any age", 0s, 0, true},
        {"ten seconds, an hour asked", 10s, 3600, false},
        {"an hour, an hour asked", 3600s, 3600, true},
        {"check in the future", -100s, 0, false},
    };
    for (const Case& c : cases) {
        AccountFixture f;
        ASSERT_FALSE(test::signIn(*f.account, "zak@skola.cz", "heslo"));
        f.timers->clock += c.clockMove;
        refreshIfStale(*f.account, c.maxAge);
        EXPECT_EQ(f.count("/v1/auth/refresh"), c.refreshes ? 1u : 0u) << c.what;
    }

    // A stored session without a check date counts as checked long ago.
    AccountFixture f;
    ASSERT_FALSE(test::signIn(*f.account, "zak@skola.cz", "heslo"));
    auto record = nlohmann::json::parse(*f.store->bytes);
    record.erase("lastSync");
    f.store->bytes = record.dump();
    f.remake();
    ASSERT_TRUE(f.account->signedIn());
    ASSERT_FALSE(f.account->snapshot().lastSync);
    // A thousand million seconds is over 31 years, so a refresh here shows that a missing date
    // outweighs even a very large allowed age.
    refreshIfStale(*f.account, 1e9);
    EXPECT_EQ(f.count("/v1/auth/refresh"), 1u);
}

TEST(TarvikAccountTest, EmailLosesBlanksButKeepsLineBreaks) {
    AccountFixture f;
    // Spaces, tabs and the no-break space go from both ends. A line break stays, is sent as typed
    // and makes the service refuse the sign-in.
    EXPECT_FALSE(test::signIn(*f.account, QStringLiteral(" \t\u00a0zak@skola.cz\t "), "heslo"));
    EXPECT_TRUE(f.account->signedIn());
    signOut(*f.account);
    EXPECT_TRUE(test::signIn(*f.account, "zak@skola.cz\n", "heslo"));
    EXPECT_EQ(f.service.lastRequest().json()["email"], "zak@skola.cz\n");
    EXPECT_FALSE(f.account->signedIn());
}

TEST(TarvikAccountTest, HooksRunOnChangesOnly) {
    AccountFixture f;
    int addons = 0;
    int accountChanges = 0;
    f.account->hooks().updateAddons = [&](const TarvikAccount::Snapshot&) { ++addons; };
    f.account->hooks().accountDidChange = [&] { ++accountChanges; };

    // Setting an equal snapshot counts as no change, so the hook must stay quiet.
    f.account->setSnapshot(f.account->snapshot());
    EXPECT_EQ(addons, 0);

    ASSERT_FALSE(test::signIn(*f.account, "zak@skola.cz", "heslo"));
    signOut(*f.account);
    ASSERT_FALSE(test::signIn(*f.account, "ucitel@skola.cz", "heslo2"));
    // Signing in, signing out and signing in as someone else make three changes of account, and
    // each of them updates the add-ons once as well.
    EXPECT_EQ(accountChanges, 3);
    EXPECT_EQ(addons, 3);

    // New data of the same account is no change of account.
    f.timers->clock += 60s;
    EXPECT_FALSE(refresh(*f.account));
    EXPECT_EQ(accountChanges, 3);
    EXPECT_EQ(addons, 4);
}

TEST(TarvikAccountTest, RefusalsSignOutWithTheirNotice) {
    AccountFixture f;
    bool done = false;
    f.account->credential([&](Outcome<TarvikIDCredential> outcome) {
        const auto error = TarvikAccount::serviceError(outcome.error);
        // A failed ASSERT leaves just this lambda, so done stays false and the wait below fails
        // the test.
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status, 401);
        done = true;
    });
    ASSERT_TRUE(waitFor(done));
    EXPECT_EQ(f.account->notice(), QString::fromUtf8(TarvikAccount::kRefusedCredential));

    ASSERT_FALSE(test::signIn(*f.account, "zak@skola.cz", "heslo"));
    // A successful sign-in clears the notice left by the earlier refusal.
    EXPECT_FALSE(f.account->notice());
    f.service.scriptNext(
        {.status = 401, .body = R"({"error":"invalid_token","message":"Přihlášení vypršelo."})"});
    const auto error = TarvikAccount::serviceError(refresh(*f.account));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, "invalid_token");
    // A 401 on renewal ends the session. The syncing flag must fall on this path too, or later
    // refreshes would return at once as if one were still running.
    EXPECT_FALSE(f.account->signedIn());
    EXPECT_EQ(f.account->notice(), QString::fromUtf8(TarvikAccount::kRefusedRenewal));
    EXPECT_FALSE(f.account->syncing());
}

TEST(TarvikAccountTest, FailedAIUsagePassesItsErrorWithoutNotice) {
    AccountFixture f;
    ASSERT_FALSE(test::signIn(*f.account, "zak@skola.cz", "heslo"));
    f.service.scriptNext({.status = 500, .body = R"({"error":"unknown","message":"Chyba."})"});
    bool done = false;
    f.account->aiUsage([&](Outcome<TarvikIDClient::AIUsage> outcome) {
        const auto error = TarvikAccount::serviceError(outcome.error);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->status, 500);
        EXPECT_EQ(error->message, "Chyba.");
        done = true;
    });
    ASSERT_TRUE(waitFor(done));
    // A server error on a side request is handed to the caller and must not sign the user out,
    // unlike a refused renewal.
    EXPECT_FALSE(f.account->notice());
    EXPECT_TRUE(f.account->signedIn());
}

TEST(TarvikAccountTest, SignOutNamesTheUnsentFolderAndASecondOneJoinsIt) {
    AccountFixture f;
    ASSERT_FALSE(test::signIn(*f.account, "zak@skola.cz", "heslo"));
    f.account->setNotice(QStringLiteral("staré"));
    signOut(*f.account); // nothing unsent: the old notice goes
    EXPECT_FALSE(f.account->notice());

    ASSERT_FALSE(test::signIn(*f.account, "zak@skola.cz", "heslo"));
    std::function<void()> flushed;
    int moves = 0;
    std::vector<std::string> order;
    f.account->hooks().flushPending = [&](std::function<void()> done) {
        order.push_back("flush");
        // Keeps the callback so that the sign-out stays open until the test calls it, which leaves
        // room for the second sign-out to join.
        flushed = std::move(done);
    };
    f.account->hooks().moveUnsentAside = [&]() -> std::optional<QString> {
        order.push_back("move");
        // Names the folder on the first call only. Were the second sign-out to run the steps
        // again, the order below would hold them twice.
        return moves++ == 0 ? std::optional<QString>("/tmp/neodeslane") : std::nullopt;
    };
    f.account->hooks().resetCloud = [&] { order.push_back("reset"); };
    int finished = 0;
    f.account->signOut([&] { ++finished; });
    f.account->signOut([&] { ++finished; });
    ASSERT_TRUE(flushed);
    flushed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 2; }, 60'000));
    // Pending changes are flushed first, what remains is moved aside, and the cloud state is reset
    // last; resetting earlier could lose the unsent changes. Both callbacks run although the steps
    // ran once.
    EXPECT_EQ(order, (std::vector<std::string>{"flush", "move", "reset"}));
    EXPECT_FALSE(f.account->signedIn());
    EXPECT_EQ(f.account->notice(),
              QStringLiteral("Některé změny cloudových projektů se nestihly odeslat – jsou ve "
                             "složce /tmp/neodeslane."));
}

TEST(TarvikAccountTest, ChecksAfterStartHourlyAndOnWake) {
    AccountFixture f;
    ASSERT_FALSE(test::signIn(*f.account, "zak@skola.cz", "heslo"));
    f.service.clearRequests();
    f.account->start();
    f.account->start(); // once only
    ASSERT_EQ(f.timers->pending.size(), 1u);
    ASSERT_EQ(f.timers->wake.size(), 1u);
    const auto first = f.timers->fire();
    EXPECT_GE(first, 2000ms);
    EXPECT_LE(first, 6000ms);
    // The next timer appears once the check has ended, so a single pending timer again marks its
    // end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.timers->pending.size() == 1; }, 60'000));
    EXPECT_EQ(f.count("/v1/auth/refresh"), 1u);

    // Woken ten minutes after the check: nothing; an hour after it: a check.
    f.timers->clock += 10min;
    f.timers->wake.front()();
    // Runs the event loop for a moment, so that a request sent by mistake has time to show in the
    // count.
    QTest::qWait(50);
    EXPECT_EQ(f.count("/v1/auth/refresh"), 1u);
    f.timers->clock += 50min;
    f.timers->wake.front()();
    // Also waits for syncing to end, because a refresh asked for while one runs sends nothing and
    // the timer's check below would be lost.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return f.count("/v1/auth/refresh") == 2 && !f.account->syncing(); }, 60'000));

    // The hourly timer set after the first check still stands after both wakes, and firing it
    // brings the third refresh.
    EXPECT_EQ(f.timers->fire(), 3600s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.timers->pending.size() == 1; }, 60'000));
    EXPECT_EQ(f.count("/v1/auth/refresh"), 3u);
}

TEST(DeviceModelNameTest, TrimsFirmwarePaddingAndFallsBack) {
    QTemporaryDir folder;
    const std::filesystem::path file = folder.filePath("product_name").toStdString();
    // The lengths 17 and 3 keep the zero bytes that would otherwise end the strings. Blanks and
    // zeros go from the ends; a name left empty or not valid UTF-8 becomes Linux as a whole, so
    // the readable "Po" isn't kept.
    const struct {
        std::string bytes;
        std::string name;
    } cases[] = {
        {std::string("  ThinkPad T14\0\0\n", 17), "ThinkPad T14"},
        {std::string("\0 \n", 3), "Linux"},
        {"Po\xff\xfe", "Linux"},
        {"Počítač školy\n", "Počítač školy"},
    };
    for (const auto& c : cases) {
        std::ofstream(file, std::ios::binary) << c.bytes;
        EXPECT_EQ(deviceModelName(file), c.name) << c.bytes;
    }
    EXPECT_EQ(deviceModelName(folder.filePath("missing").toStdString()), "Linux");
}

} // namespace
} // namespace tarvik
