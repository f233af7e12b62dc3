/*
 * Tests the service that fills the saved block list from the signed-in account, with a cache file
 * per account. The fixture joins a real account on the test service to the model, and blocks are
 * added at the service behind the model's back, so they show up only after a refresh. Time comes
 * from the fake clock, which moves only when a test moves it. Tests that need a certain moment
 * hold the service's answers and release them later.
 */
#include "account/AccountSavedBlockService.h"

#include "AccountFakes.h"
#include "AccountTestSupport.h"
#include "account/SavedBlockRecords.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QThreadPool>

#include <fstream>
#include <sys/stat.h>

namespace tarvik {
namespace {

using namespace std::chrono_literals;

struct SavedBlocksFixture : ::testing::Test, test::AccountFixture {
    test::TemporaryDataHome home;
    SavedBlocks model;
    // The model owns the service; this pointer only lets the tests ask which account the cache is
    // for, and it is valid as long as the model keeps that service.
    AccountSavedBlockService* blocksService = nullptr;

    SavedBlocksFixture() {
        auto made = std::make_unique<AccountSavedBlockService>(model, *account, timers);
        blocksService = made.get();
        model.setService(std::move(made));
    }
    // A call that a timer or a last refresh started may still run on the pool: it uses the
    // account and the model, so they stay until it is back.
    ~SavedBlocksFixture() override { QThreadPool::globalInstance()->waitForDone(); }

    /// Saves a block under the signed-in account straight at the service.
    void addBlock(const std::string& name) {
        // The callback writes to this local flag, so the method must not return before it has run;
        // the wait below sees to that.
        bool done = false;
        account->authorised<TarvikIDClient::SavedBlock>(
            [name](const TarvikIDClient& client, const TarvikIDCredential& credential,
                   std::stop_token) {
                return client.createBlock(name, "macro", "A → Q", "Braxo",
                                          "PHGco1sjL4TtPr==", TarvikIDClient::Bearer{credential});
            },
            [&](Outcome<TarvikIDClient::SavedBlock> outcome) {
                EXPECT_TRUE(outcome.ok());
                done = true;
            });
        ASSERT_TRUE(test::waitFor(done));
    }
    void refreshAndWait(bool force) {
        model.refresh(force);
        // A refresh that starts nothing leaves loading false, and the wait ends at once.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !model.loading(); }, 60'000));
    }
    QStringList names() const {
        QStringList list;
        for (const SavedBlock& block : model.blocks()) {
            list << block.name;
        }
        return list;
    }
};

TEST_F(SavedBlocksFixture, SignedOutListsNothingAndSaysWhy) {
    // A block is put in by hand, so the empty list below proves that the refresh cleared it.
    SavedBlock left;
    left.name = "Zbytek";
    model.setBlocks({left});
    model.refresh(true);
    EXPECT_TRUE(model.blocks().empty());
    EXPECT_FALSE(blocksService->cachedFor());
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(model.unavailableReason(),
              "Bloky pro všechny projekty se ukládají do Tarvik Cloudu pod tvým účtem. Přihlas "
              "se k Tarvik ID (účet je zdarma).");
}

TEST_F(SavedBlocksFixture, ListingFillsListAndPrivateCacheAndWaitsThirtySeconds) {
    QSignalSpy signedIn(&model, &SavedBlocks::signedInChanged);
    // signIn returns the error, so the null pointer that counts as false here means success.
    ASSERT_FALSE(test::signIn(*account, "zak@skola.cz", "heslo"));
    EXPECT_EQ(signedIn.count(), 1);
    EXPECT_EQ(model.unavailableReason(), std::nullopt);
    addBlock("Zvonek");
    addBlock("Blikač 10");
    addBlock("blikač 9");

    service.clearRequests();
    refreshAndWait(false);
    // In the service's order, not sorted.
    EXPECT_EQ(names(), (QStringList{"Zvonek", "Blikač 10", "blikač 9"}));
    const QString accountId = QString::fromStdString(account->snapshot().profile->id);
    EXPECT_EQ(blocksService->cachedFor(), accountId);
    const auto cache = SavedBlockRecords::cacheURL(accountId);
    EXPECT_EQ(cache.filename().string(), "SavedBlocks-" + accountId.toStdString() + ".json");
    struct stat info {};
    ASSERT_EQ(::stat(cache.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The cache has to give back the same blocks in the same order as the model holds them.
    EXPECT_EQ(SavedBlockRecords::readCache(accountId), model.blocks());

    // Ten seconds are within the thirty, so the plain refresh does not even begin loading, while
    // the forced one below asks again.
    timers->clock += 10s;
    QSignalSpy loading(&model, &SavedBlocks::loadingChanged);
    model.refresh(false);
    EXPECT_EQ(loading.count(), 0);
    refreshAndWait(true);
    // The first listing and the forced one; the blocks were added before the requests were
    // cleared.
    EXPECT_EQ(count("/v1/cloud/blocks"), 2u);
}

TEST_F(SavedBlocksFixture, OtherAccountShowsItsOwnCacheAndIsListedAtOnce) {
    ASSERT_FALSE(test::signIn(*account, "zak@skola.cz", "heslo"));
    addBlock("Zvonek");
    refreshAndWait(false);
    signOut();
    EXPECT_FALSE(blocksService->cachedFor());
    ASSERT_FALSE(test::signIn(*account, "ucitel@skola.cz", "heslo2"));
    const QString teacher = QString::fromStdString(account->snapshot().profile->id);
    // The service has no such block for the teacher, so while its answer is held the name can come
    // only from the cache.
    SavedBlock cached;
    cached.id = QUuid::createUuid();
    cached.name = "Z mezipaměti";
    cached.createdAt = cached.updatedAt = QDateTime::fromSecsSinceEpoch(0, Qt::UTC);
    SavedBlockRecords::writeCache(teacher, {cached});
    service.holdResponses();
    // Not forced, and the clock has not moved since the pupil's listing: the thirty seconds must
    // not hold back another account.
    model.refresh(false);
    EXPECT_EQ(names(), QStringList{"Z mezipaměti"});
    EXPECT_TRUE(model.loading());
    service.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model.loading(); }, 60'000));
    // The service's empty listing replaces what the cache showed.
    EXPECT_TRUE(model.blocks().empty());
}

TEST_F(SavedBlocksFixture, ListingOfAnAccountThatSignedOutMeanwhileIsDropped) {
    ASSERT_FALSE(test::signIn(*account, "zak@skola.cz", "heslo"));
    // The pupil's listing arrives only after the teacher signed in.
    const nlohmann::json record = {{"id", "0B8F4C8E-8E4B-4C2A-9B7B-1F0E4E4D2C11"},
                                   {"name", "Žákův blok"},
                                   {"kind", "macro"},
                                   {"summary", ""},
                                   {"profile", "Braxo"},
                                   {"revision", 1},
                                   {"size", 1},
                                   {"createdAt", "2027-01-01T00:00:00Z"},
                                   {"updatedAt", "2027-01-01T00:00:00Z"}};
    service.scriptNext(
        {.status = 200, .body = nlohmann::json{{"blocks", {record}}}.dump(), .held = true});
    model.refresh(true);
    // The request has to be at the service before the sign-out, so that the held answer belongs to
    // the pupil's listing and not to a later request.
    ASSERT_TRUE(QTest::qWaitFor([this] { return service.received("/v1/cloud/blocks"); }, 60'000))
        << "the listing is under way";
    signOut();
    ASSERT_FALSE(test::signIn(*account, "ucitel@skola.cz", "heslo2"));
    // The teacher has no blocks, so a block in the list at the end could only be the pupil's.
    model.refresh(true);
    service.releaseHeld();
    // Both listings have come back, in whatever order.
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60'000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !model.loading(); }, 60'000));
    // A finished pool does not mean that its results were handled: those still queued for this
    // thread run here, so a late listing would show before the checks.
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.blocks().empty());
    EXPECT_FALSE(model.loading());
}

TEST_F(SavedBlocksFixture, FailuresKeepTheListAndOfflineSaysNothing) {
    ASSERT_FALSE(test::signIn(*account, "zak@skola.cz", "heslo"));
    addBlock("Zvonek");
    refreshAndWait(true);
    // An answer with an error shows the service's own message and leaves the blocks listed before.
    service.scriptNext({.status = 500, .body = R"({"error":"unknown","message":"Porucha."})"});
    refreshAndWait(true);
    EXPECT_EQ(model.message(), "Porucha.");
    EXPECT_EQ(names(), QStringList{"Zvonek"});

    // The old message is removed first, so that none afterwards means the refresh without a
    // connection set none.
    model.setMessage(std::nullopt);
    // An answer later than the client waits counts as no connection.
    stallNext();
    refreshAndWait(true);
    EXPECT_EQ(model.message(), std::nullopt);
    EXPECT_EQ(names(), QStringList{"Zvonek"});
}

TEST(SavedBlockCacheTest, UnreadableCachesAreEmpty) {
    test::TemporaryDataHome home;
    const QString id = QStringLiteral("0B8F4C8E-8E4B-4C2A-9B7B-1F0E4E4D2C11");
    // No file yet, not even its folder: that counts as an empty cache too.
    EXPECT_TRUE(SavedBlockRecords::readCache(id).empty());
    std::filesystem::create_directories(SavedBlockRecords::cacheURL(id).parent_path());
    // Valid JSON that is no list, a list whose entry is no proper block, and text that is no JSON
    // at all.
    for (const char* bytes : {"{\"blocks\":[]}", "[{\"id\":1}]", "nic"}) {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before readCache opens it.
        std::ofstream(SavedBlockRecords::cacheURL(id)) << bytes;
        EXPECT_TRUE(SavedBlockRecords::readCache(id).empty()) << bytes;
    }
}

} // namespace
} // namespace tarvik
