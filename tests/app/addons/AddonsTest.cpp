/*
 * Drives the add-on manager through a test account and service: a test offers packages, lists
 * names for the account, signs in and waits for the load task to end. The account's hook hands its
 * snapshot to Addons::update, and some tests call that directly with a changed snapshot, clock or
 * manager. The outcome is read from the loaded names, the problem text, the questions asked, the
 * requests sent and the files in the cache. A replacement of readdir, steered by two thread-local
 * variables, lets one test break a folder listing midway.
 */
#include "addons/Addons.h"

#include "AddonsFixture.h"
#include "addons/AddonConsent.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>

namespace {

/// While set on a thread, a folder listing on it fails after its first real entry, as a read
/// error of the disk would.
thread_local bool failListingMidway = false;
// Counts only while failListingMidway is set and is not reset by readdir, so a test zeroes it
// along with setting the flag.
thread_local int listedEntries = 0;

} // namespace

// Stands in for the system's call, which the listing of the standard library goes through.
extern "C" dirent* readdir(DIR* folder) {
    using Call = dirent* (*)(DIR*);
    // RTLD_NEXT looks past this program's own definition to the next one; a plain lookup could
    // find this function again and recurse without end. The static makes it a single lookup.
    static const Call system = reinterpret_cast<Call>(::dlsym(RTLD_NEXT, "readdir"));
    // A null result alone means the end of the folder; errno set beside it is what marks a read
    // error.
    if (failListingMidway && listedEntries > 0) {
        errno = EIO;
        return nullptr;
    }
    dirent* entry = system(folder);
    // The entries "." and ".." come at no fixed place and the standard iterator skips them.
    // Counting them could end the listing before a file was seen.
    if (failListingMidway && entry != nullptr && std::strcmp(entry->d_name, ".") != 0 &&
        std::strcmp(entry->d_name, "..") != 0) {
        ++listedEntries;
    }
    return entry;
}

namespace tarvik::test {
namespace {

// Gives the permission bits without the file type, or -1 when stat fails, which equals no real
// mode.
int rights(const std::filesystem::path& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

TEST(AddonsTest, FollowsTheAccountLoadingDroppingAndPruning) {
    AddonsFixture f;
    f.offer("vzor", "good");
    f.offer("druhy", "second");
    f.listAddons({"vzor", "druhy"});
    f.signIn();
    f.settle();
    EXPECT_EQ(f.loadedNames(), (std::set<std::string>{"druhy", "vzor"}));
    // Two loads bring the generation to 2; below, dropping one add-on makes it 3 and signing out
    // makes it 4.
    EXPECT_EQ(f.addons->generation(), 2);
    EXPECT_FALSE(f.addons->problem());
    // The questions come in name order, though the account lists "vzor" first.
    EXPECT_EQ(f.asked, (std::vector<std::string>{"druhy", "vzor"}));
    // Folder and package are open to their owner alone.
    EXPECT_EQ(rights(f.cache()), 0700);
    EXPECT_EQ(rights(f.cache() / "vzor.pkg"), 0600);
    // A file without the package ending, there to show that pruning passes over what is not a
    // package.
    f.putInCache("poznamka.txt", "jen poznámka");

    // The account stops listing one: it goes, and so does its package (the list is fresh).
    const int released = releasedAddons()["vzor"];
    f.listAddons({"druhy"});
    EXPECT_EQ(f.loadedNames(), std::set<std::string>{"druhy"});
    EXPECT_EQ(f.addons->generation(), 3);
    EXPECT_EQ(releasedAddons()["vzor"], released + 1);
    EXPECT_EQ(f.cached(), (std::set<std::string>{"druhy.pkg", "poznamka.txt"}));

    // Signing out drops every add-on, every package and what the user allowed.
    f.signOut();
    EXPECT_TRUE(f.addons->loaded().empty());
    EXPECT_EQ(f.addons->generation(), 4);
    EXPECT_EQ(f.cached(), std::set<std::string>{"poznamka.txt"});
    EXPECT_FALSE(f.settings.value(Addons::kAllowedKey));
    EXPECT_FALSE(f.addons->running());
}

TEST(AddonsTest, OnlyNamesOfTheAccountsFormAreUsed) {
    const std::string longest(32, 'a');
    // Names turn into file names in the cache and into request paths, so a slash must not get
    // through. Of the six, the capital letter, the slash, the empty name and the 33 letters drop
    // out; 32 letters is still allowed.
    EXPECT_EQ(Addons::validNames({"Vzor", "a/b", "", std::string(33, 'a'), longest, "vzor"}),
              (std::vector<std::string>{longest, "vzor"}));
}

TEST(AddonsTest, AnOldOrUnknownSyncLeavesTheCacheAlone) {
    AddonsFixture f;
    f.signIn();
    f.settle();
    // Written after signing in, because the sync of the sign-in is itself fresh and could prune
    // it. The account lists no add-ons, so a pruning would take this package.
    f.putInCache("stary.pkg", "balíček");
    TarvikAccount::Snapshot snapshot = f.account->snapshot();
    ASSERT_TRUE(snapshot.lastSync);
    // An age of exactly 60 seconds is already too old for pruning; the 59 seconds at the end of
    // the test are still fresh.
    f.timers->clock = *snapshot.lastSync + std::chrono::seconds(60);
    f.addons->update(snapshot);
    // Without a sync time the list may be out of date, so nothing may be deleted on its word.
    snapshot.lastSync.reset();
    f.addons->update(snapshot);
    EXPECT_EQ(f.cached(), std::set<std::string>{"stary.pkg"});
    // A sync stamped after now (a clock set back) is no fresh one either.
    f.timers->clock = *f.account->snapshot().lastSync - std::chrono::seconds(1);
    f.addons->update(f.account->snapshot());
    EXPECT_EQ(f.cached(), std::set<std::string>{"stary.pkg"});
    f.timers->clock = *f.account->snapshot().lastSync + std::chrono::seconds(59);
    f.addons->update(f.account->snapshot());
    EXPECT_TRUE(f.cached().empty());
}

TEST(AddonsTest, AListingThatFailsHalfwayEndsThePruningQuietly) {
    AddonsFixture f;
    f.putInCache("a.pkg", "balíček");
    f.putInCache("b.pkg", "balíček");
    // The flag is set around this one call only, since cached() lists through the same readdir and
    // would be cut short too.
    failListingMidway = true;
    listedEntries = 0;
    EXPECT_NO_THROW(f.addons->prune({}));
    failListingMidway = false;
    // Folder order is not fixed, so the test checks that one package is left and not which one.
    EXPECT_EQ(f.cached().size(), 1u) << "the listing ended after its first entry";
    // With the listing whole again, the next pruning removes what the broken one left.
    f.addons->prune({});
    EXPECT_TRUE(f.cached().empty());
}

// A change while a task runs is taken up once it ends, with the account's snapshot of then.
TEST(AddonsTest, AChangeDuringATaskRunsOneMoreUpdateAfterIt) {
    AddonsFixture f;
    f.offer("vzor", "good");
    f.offer("druhy", "second");
    // With no answer ready the question waits in pending, which keeps the task running while the
    // account changes.
    f.answer.reset();
    f.listAddons({"vzor"});
    f.signIn();
    ASSERT_TRUE(f.pending);
    EXPECT_TRUE(f.addons->running());

    TarvikAccount::Snapshot nothingMissing = f.account->snapshot();
    // With nothing left to load, an update during the task asks for no further run.
    nothingMissing.addons.clear();
    f.addons->update(nothingMissing);
    EXPECT_FALSE(f.addons->again());

    f.listAddons({"vzor", "druhy"});
    EXPECT_TRUE(f.addons->again());
    // The new name is not asked about yet: one task runs at a time, and "druhy" waits for the
    // next.
    EXPECT_EQ(f.asked, std::vector<std::string>{"vzor"});

    f.answer = true;
    // The reply is moved out before it is called, so a new question could be stored in pending
    // without destroying the function that is running.
    std::exchange(f.pending, {})(true);
    f.settle();
    EXPECT_EQ(f.asked, (std::vector<std::string>{"vzor", "druhy"}));
    EXPECT_EQ(f.loadedNames(), (std::set<std::string>{"druhy", "vzor"}));
    EXPECT_FALSE(f.addons->again());
}

TEST(AddonsTest, AnAddonTheServiceLacksLeavesItsMessageAndTheCache) {
    AddonsFixture f;
    f.offer("vzor", "good");
    f.listAddons({"vzor", "zadny"});
    f.signIn();
    f.settle();
    // "zadny" comes after "vzor" in name order, so its failure is the last result and no later
    // success clears the text.
    EXPECT_EQ(f.addons->problem(), QStringLiteral("Doplněk na serveru Tarvik ID není."));
    EXPECT_EQ(f.cached(), std::set<std::string>{"vzor.pkg"});
    EXPECT_EQ(f.loadedNames(), std::set<std::string>{"vzor"});
}

// An add-on the account lets go of while its question waits never runs, whatever the answer.
TEST(AddonsTest, NoAddonRunsOnceTheAccountLetsGoOfIt) {
    AddonsFixture f;
    f.offer("vzor", "good");
    f.answer.reset();
    f.listAddons({"vzor"});
    f.signIn();
    ASSERT_TRUE(f.pending);
    // The question is still open here; the yes that follows comes too late and must neither load,
    // download nor store anything.
    f.signOut();
    std::exchange(f.pending, {})(true);
    f.settle();
    EXPECT_TRUE(f.addons->loaded().empty());
    EXPECT_EQ(f.downloads(), 0u);
    EXPECT_FALSE(f.settings.value(Addons::kAllowedKey));
}

TEST(AddonsTest, OfflineTheCachedPackagesLoadWithoutARequest) {
    AddonsFixture f;
    f.offer("vzor", "good");
    f.listAddons({"vzor", "zadny"});
    f.signIn();
    f.settle();
    ASSERT_EQ(f.loadedNames(), std::set<std::string>{"vzor"});

    // The next run, without the service: the cached one loads, the other waits for it.
    f.goOffline();
    // The new manager has nothing loaded and has refused nothing; it knows only the stored
    // settings and the cached packages.
    f.remakeManager();
    f.asked.clear();
    f.service.clearRequests();
    // Called by hand, since offline no sync comes to trigger the hook.
    f.addons->update(f.account->snapshot());
    f.settle();
    EXPECT_EQ(f.loadedNames(), std::set<std::string>{"vzor"});
    EXPECT_TRUE(f.asked.empty()) << "allowed in an earlier run";
    EXPECT_TRUE(f.service.requests().empty());
    EXPECT_EQ(f.addons->problem(), QString::fromStdString(TarvikIDError::offline().message));
}

TEST(AddonsTest, OnlyAnAllowedAddonRuns) {
    AddonsFixture f;
    f.offer("vzor", "good");
    f.answer = false;
    f.listAddons({"vzor"});
    f.signIn();
    f.settle();
    EXPECT_EQ(f.asked, std::vector<std::string>{"vzor"});
    EXPECT_TRUE(f.addons->loaded().empty());
    // Consent comes before the download, so a refused add-on causes no request for its package.
    EXPECT_EQ(f.downloads(), 0u);
    // The refusal holds for this run.
    f.addons->update(f.account->snapshot());
    f.settle();
    EXPECT_EQ(f.asked.size(), 1u);

    // The next run asks again; allowed, the name is kept for the runs after it.
    f.remakeManager();
    f.answer = true;
    f.addons->update(f.account->snapshot());
    f.settle();
    EXPECT_EQ(f.asked.size(), 2u);
    EXPECT_EQ(f.loadedNames(), std::set<std::string>{"vzor"});
    // The allowed names are stored as the text of a JSON array.
    EXPECT_EQ(f.settings.stringValue(Addons::kAllowedKey),
              std::optional<std::string>(R"(["vzor"])"));
    f.remakeManager();
    f.addons->update(f.account->snapshot());
    f.settle();
    // One refusal and one yes make two questions; the third manager finds the name in the settings
    // and adds none.
    EXPECT_EQ(f.asked.size(), 2u);
    EXPECT_EQ(f.loadedNames(), std::set<std::string>{"vzor"});
}

TEST(AddonsTest, TheConsentQuestionNamesTheAddonAndWaitsForTheUser) {
    EXPECT_EQ(AddonConsent::question("vzor"),
              QStringLiteral("Účet nabízí doplněk „vzor“. Doplněk je program, který poběží "
                             "uvnitř Tarviku. Povolit ho?"));
    for (const auto& [button, allowed] : {std::pair{"Povolit", true}, {"Nepovolit", false}}) {
        std::optional<bool> answer;
        // ask returns while the box is still open, and the reply writes to a local of this round,
        // so the round must not end before the answer has come.
        AddonConsent::ask("vzor", [&](bool value) { answer = value; });
        QMessageBox* box = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // A box of the previous round may still exist after its click, so only a visible one
            // counts.
            if (auto* found = qobject_cast<QMessageBox*>(widget); found && found->isVisible()) {
                box = found;
            }
        }
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), AddonConsent::question("vzor"));
        EXPECT_FALSE(answer);
        for (QAbstractButton* candidate : box->buttons()) {
            if (candidate->text() == QString::fromUtf8(button)) {
                candidate->click();
            }
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 60'000));
        EXPECT_EQ(*answer, allowed);
    }
}

// What each bad package does: the failure's text in problem(), and the package deleted only
// when the package itself is at fault.
TEST(AddonsTest, ABadPackageIsRefusedAndOnlyAFaultyOneDeleted) {
    struct Case {
        const char* what;
        std::function<void(AddonsFixture&)> arrange;
        std::string problem;
        bool cacheKept;
    } const cases[] = {
        {"cached library tampered with",
         [](AddonsFixture& f) {
             std::string bytes = f.package("vzor", "good");
             // Flips the lowest bit of the last byte. That byte belongs to the library, so the
             // header still reads and its signature holds, and the damage shows only when the
             // library is checked.
             bytes.back() ^= 0x01;
             f.putInCache("vzor.pkg", bytes);
         },
         "Doplněk vzor se nepodařilo načíst: Knihovna v balíčku doplňku je poškozená.", false},
        {"downloaded package signed by another key",
         [](AddonsFixture& f) {
             // Bears the same key name as the fixture's key, so the refusal rests on the signature
             // and not on an unknown name.
             const TestReleaseKey stranger("sluzba-test");
             const std::string library = fixtureLibrary("good");
             f.service.setAddonPackage(
                 "vzor", signedAddonPackage(addonHeader("vzor", library, "2.0", stranger), library,
                                            stranger));
         },
         "Doplněk vzor se nepodařilo načíst: Podpis balíčku doplňku neplatí.", false},
        {"downloaded bytes that are no package",
         [](AddonsFixture& f) { f.service.setAddonPackage("vzor", "<html>chyba</html>"); },
         "Doplněk vzor se nepodařilo načíst: Balíček doplňku nejde přečíst.", false},
        {"a good package of a library without the entry",
         [](AddonsFixture& f) { f.offer("vzor", "no_entry"); },
         "Doplněk vzor se nepodařilo načíst: doplněk nemá vstupní bod", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so that no cached package or problem text carries over.
        AddonsFixture f;
        c.arrange(f);
        f.listAddons({"vzor"});
        f.signIn();
        f.settle();
        EXPECT_TRUE(f.addons->loaded().empty());
        EXPECT_EQ(f.addons->problem(), QString::fromStdString(c.problem));
        // The last case keeps its file: the package is sound and only its library can't be used.
        EXPECT_EQ(f.cached().contains("vzor.pkg"), c.cacheKept);
    }
}

TEST(AddonsTest, APackageOfAnotherVersionIsFetchedAgain) {
    AddonsFixture f;
    // Properly signed, but made for 1.9 while the manager runs as 2.0, so the cached copy must not
    // be used.
    f.putInCache("vzor.pkg", f.package("vzor", "good", "1.9"));
    f.offer("vzor", "good");
    f.listAddons({"vzor"});
    f.signIn();
    f.settle();
    EXPECT_EQ(f.loadedNames(), std::set<std::string>{"vzor"});
    // One download shows that the old copy was passed over and that its replacement was fetched
    // only once.
    EXPECT_EQ(f.downloads(), 1u);
    std::string cached;
    std::ifstream in(f.cache() / "vzor.pkg", std::ios::binary);
    cached.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The new package took the old one's place under the same file name.
    EXPECT_EQ(AddonPackage::read(cached).header.appVersion, "2.0");
    // The request names what the package is for.
    const auto request = f.service.requests();
    for (const auto& seen : request) {
        if (seen.target == "/v1/addons/vzor") {
            EXPECT_EQ(seen.method, "POST");
            EXPECT_EQ(seen.json()["platform"], AddonPackage::platform());
        }
    }
}

TEST(AddonsTest, TwoFailuresLeaveTheSecondAndASuccessClearsIt) {
    AddonsFixture f;
    f.service.setAddonPackage("aaa", "zlé bajty");
    f.service.setAddonPackage("bbb", "také zlé");
    f.listAddons({"aaa", "bbb"});
    f.signIn();
    f.settle();
    // There is room for one text only: the failure of "bbb" replaces that of "aaa".
    EXPECT_EQ(f.addons->problem(),
              QStringLiteral("Doplněk bbb se nepodařilo načíst: Balíček doplňku nejde přečíst."));
    f.offer("vzor", "good");
    f.listAddons({"aaa", "bbb", "vzor"});
    f.settle();
    // aaa and bbb fail again before vzor loads, and its success clears the text.
    EXPECT_FALSE(f.addons->problem());
    EXPECT_EQ(f.loadedNames(), std::set<std::string>{"vzor"});
}

} // namespace
} // namespace tarvik::test
