/*
 * Checks the Updater's decisions with fake alerts, timers and steps: when it asks, what a
 * postponement holds back, and which release an install uses. Offers, answers and fired timers
 * take effect at once, so most checks follow them directly. The download and install steps are
 * held until release() is called, and tests that go beyond the downloading phase wait on the event
 * loop for a quit or a failure. A question belongs to the release it named, even if another is
 * offered before the answer.
 */
#include "app/updater/UpdaterFakes.h"

#include <QTest>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::UpdaterFixture;
using Kind = Updater::Phase::Kind;

/// What the updater shows after a script of offers, answers and timers.
struct Case {
    const char* name;
    // Runs on a fresh fixture; the fields below describe the state once it has returned.
    std::function<void(UpdaterFixture&)> script;
    /// The versions of the questions asked, in order.
    std::vector<QString> asked;
    // The version on offer at the end, or empty when the release was withdrawn or none came.
    std::optional<std::string> available;
    bool postponed;
};

TEST(UpdaterTest, OffersPostponementsAndWakeUps) {
    const auto offer = [](UpdaterFixture& f, const char* version) {
        f.updater.offer(UpdaterFixture::release(version));
    };
    const QString v2 = QStringLiteral("Je dostupný Tarvik 0.2");
    const QString v3 = QStringLiteral("Je dostupný Tarvik 0.3");
    const Case cases[] = {
        {"a new release asks once",
         [&](UpdaterFixture& f) { offer(f, "0.2"); },
         {v2},
         "0.2",
         false},
        {"the same release again asks no more and the postponement holds",
         [&](UpdaterFixture& f) {
             offer(f, "0.2");
             f.alerts->answer(false);
             // Repeated pings bring the same release again and again; neither repeat may ask or
             // end the postponement.
             offer(f, "0.2");
             offer(f, "0.2");
         },
         {v2},
         "0.2",
         true},
        {"the hour after a postponement asks again",
         [&](UpdaterFixture& f) {
             offer(f, "0.2");
             f.alerts->answer(false);
             // Each pending timer is kept with its delay first, so this checks that a postponement
             // lasts one hour.
             EXPECT_EQ(f.timers->pending.front().first, std::chrono::hours(1));
             // Stands for the hour passing: the question returns, giving two for 0.2, and the
             // postponement is over.
             f.timers->fire();
         },
         {v2, v2},
         "0.2",
         false},
        {"a different release while postponed asks at once and cancels the wake-up",
         [&](UpdaterFixture& f) {
             offer(f, "0.2");
             f.alerts->answer(false);
             // A new version overrides the postponement of 0.2. The second no then postpones 0.3,
             // so were the first hour still active, firing it would add a third question and clear
             // the flag.
             offer(f, "0.3");
             f.alerts->answer(false);
             // The first postponement's hour has no effect of its own any more.
             f.timers->fire();
         },
         {v2, v3},
         "0.3",
         true},
        {"no release withdraws it without a question",
         [&](UpdaterFixture& f) {
             offer(f, "0.2");
             f.alerts->answer(false);
             // Withdrawing also ends the postponement, so the timer fired next finds nothing to
             // ask about and the list stays at one question.
             f.updater.offer(std::nullopt);
             f.timers->fire();
         },
         {v2},
         std::nullopt,
         false},
        {"nothing offered twice stays nothing",
         [&](UpdaterFixture& f) {
             f.updater.offer(std::nullopt);
             f.updater.offer(std::nullopt);
         },
         {},
         std::nullopt,
         false},
        {"a second question while one is open is not asked",
         [&](UpdaterFixture& f) {
             offer(f, "0.2");
             // The question from the offer is still unanswered, so this call must not stack a
             // second one on it.
             f.updater.presentAlert();
         },
         {v2},
         "0.2",
         false},
    };
    for (const Case& c : cases) {
        UpdaterFixture fixture;
        c.script(fixture);
        // Only the texts are compared; each contains the version, which shows both the number and
        // the order of questions.
        std::vector<QString> asked;
        for (const auto& question : fixture.alerts->asked) {
            asked.push_back(question.text);
        }
        EXPECT_EQ(asked, c.asked) << c.name;
        // Reduced to the version so that a missing release and a wrong one both show up in a
        // single comparison.
        EXPECT_EQ(fixture.updater.available() ? std::optional(fixture.updater.available()->version)
                                              : std::nullopt,
                  c.available)
            << c.name;
        EXPECT_EQ(fixture.updater.postponed(), c.postponed) << c.name;
    }
}

TEST(UpdaterTest, TheQuestionShowsTheNotesOrTheDefaultSentence) {
    UpdaterFixture fixture;
    // Only this offer opens a question. The next two change the release on offer while it is open,
    // so its text stays that of 0.2, which has no notes and gets the default sentence.
    fixture.updater.offer(UpdaterFixture::release("0.2"));
    fixture.updater.offer(UpdaterFixture::release("0.3", ""));
    fixture.updater.offer(UpdaterFixture::release("0.4", "Rychlejší simulace"));
    // Each offer replaced the open question's release; answer them in turn.
    ASSERT_EQ(fixture.alerts->asked.size(), 1u);
    EXPECT_EQ(fixture.alerts->asked[0].informative,
              QStringLiteral("Doporučujeme aktualizovat. Tvoje projekty zůstanou, jak jsou."));
    fixture.alerts->answer(false);
    // With the old question closed, the one now open is about the latest offer, 0.4, and shows its
    // notes; those of 0.3 are skipped.
    fixture.updater.presentAlert();
    EXPECT_EQ(fixture.alerts->asked.back().informative, QStringLiteral("Rychlejší simulace"));
    fixture.alerts->answer(false);
    fixture.updater.offer(UpdaterFixture::release("0.5", ""));
    EXPECT_EQ(fixture.alerts->asked.back().informative, QString());
}

TEST(UpdaterTest, InstallRunsWithTheReleaseItStartedWithAndQuits) {
    UpdaterFixture fixture;
    fixture.updater.offer(UpdaterFixture::release("0.2"));
    fixture.alerts->answer(true);
    // The held download keeps the phase here while the next offer and the second start are tried.
    EXPECT_EQ(fixture.updater.phase().kind, Kind::downloading);

    // Offered during the download: shown, not asked about, and not what is installed.
    fixture.updater.offer(UpdaterFixture::release("0.3"));
    EXPECT_EQ(fixture.updater.available()->version, "0.3");
    EXPECT_EQ(fixture.alerts->asked.size(), 1u);
    fixture.updater.install(); // a second start while one runs does nothing

    fixture.work.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.work.quits == 1; }, 60'000));
    // A single entry proves two things: the run kept 0.2 although 0.3 was offered meanwhile, and
    // the second install() started no download.
    EXPECT_EQ(fixture.work.downloadedVersions, std::vector<std::string>{"0.2"});
    // A quit the user cancels leaves the progress showing.
    EXPECT_EQ(fixture.updater.phase().kind, Kind::installing);
}

// A release offered while the question is open waits for its own question: the yes goes to
// the release that the question named.
TEST(UpdaterTest, TheQuestionAndTheInstallNameTheSameRelease) {
    UpdaterFixture fixture;
    // Released in advance, so a wrongly started install of 0.2 would run through and show in the
    // downloaded versions.
    fixture.work.release();
    fixture.updater.offer(UpdaterFixture::release("0.2"));
    fixture.updater.offer(UpdaterFixture::release("0.3"));
    ASSERT_EQ(fixture.alerts->asked.size(), 1u);
    EXPECT_EQ(fixture.alerts->asked[0].text, QStringLiteral("Je dostupný Tarvik 0.2"));

    // The yes was given to 0.2, but 0.3 is on offer by now. Nothing is installed, the phase stays
    // idle and a question for 0.3 follows at once.
    fixture.alerts->answer(true);
    EXPECT_EQ(fixture.updater.phase().kind, Kind::idle);
    ASSERT_EQ(fixture.alerts->asked.size(), 2u);
    EXPECT_EQ(fixture.alerts->asked[1].text, QStringLiteral("Je dostupný Tarvik 0.3"));
    fixture.alerts->answer(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.work.quits == 1; }, 60'000));
    EXPECT_EQ(fixture.work.downloadedVersions, std::vector<std::string>{"0.3"});
}

TEST(UpdaterTest, FailuresShowTheirMessageUntilAnotherReleaseComes) {
    // One step that throws and the message shown for it. An UpdateError is shown word for word,
    // while another Error gets a sentence in front of its text.
    struct Failure {
        std::function<void()> download;
        std::function<void()> install;
        QString message;
    };
    const auto none = [] {};
    const Failure failures[] = {
        {[] { throw UpdateError("Stažení se nepodařilo, zkus to později."); }, none,
         QStringLiteral("Stažení se nepodařilo, zkus to později.")},
        {none, [] { throw UpdateError("Novou verzi se nepodařilo zkopírovat."); },
         QStringLiteral("Novou verzi se nepodařilo zkopírovat.")},
        {[] { throw Error("Stahování se přerušilo."); }, none,
         QStringLiteral("Aktualizace se nepodařila: Stahování se přerušilo.")},
    };
    for (const Failure& failure : failures) {
        UpdaterFixture fixture;
        // The outcomes are set before the yes starts the work, so the steps cannot read them half
        // changed.
        fixture.work.downloadOutcome = failure.download;
        fixture.work.installOutcome = failure.install;
        fixture.work.release();
        fixture.updater.offer(UpdaterFixture::release("0.2"));
        fixture.alerts->answer(true);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return fixture.updater.phase().kind == Kind::failed; }, 60'000));
        EXPECT_EQ(fixture.updater.phase().message, failure.message);
        EXPECT_EQ(fixture.work.quits, 0);

        // The same release again keeps the failure on show and asks nothing. Only a different
        // version, 0.3, resets the phase to idle and asks, taking the questions from 1 to 2.
        fixture.updater.offer(UpdaterFixture::release("0.2"));
        EXPECT_EQ(fixture.updater.phase().kind, Kind::failed);
        EXPECT_EQ(fixture.alerts->asked.size(), 1u);
        fixture.updater.offer(UpdaterFixture::release("0.3"));
        EXPECT_EQ(fixture.updater.phase().kind, Kind::idle);
        EXPECT_EQ(fixture.alerts->asked.size(), 2u);
    }
}

TEST(UpdaterTest, AnswerToAWithdrawnReleaseDoesNothing) {
    UpdaterFixture fixture;
    fixture.updater.offer(UpdaterFixture::release("0.2"));
    // Withdrawing does not close the open question, so a late yes is still possible and must find
    // nothing to install.
    fixture.updater.offer(std::nullopt);
    fixture.alerts->answer(true);
    EXPECT_EQ(fixture.updater.phase().kind, Kind::idle);
    EXPECT_FALSE(fixture.updater.available());
}

} // namespace
} // namespace tarvik
