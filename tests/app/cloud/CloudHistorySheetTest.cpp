/*
 * Drives the version history sheet through its whole life: listing, comparing, restoring and
 * opening a copy. The sheet sends its requests to the fake operations, and the tests play the
 * server by calling the stored callbacks one at a time, checking the selection, texts and buttons
 * in between. Loading takes two answers, the list of versions and the current content, after which
 * the sheet asks for the version it selected. Version requests are addressed by their position in
 * the list of pending ones, not by revision number.
 */
#include "cloud/CloudHistorySheet.h"
#include "CloudFakeOperations.h"
#include "Error.h"
#include "project/QvnProject.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using test::answer;
using test::FakeCloudOperations;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

// Gives the same bytes on each call, which the restore test relies on when it compares the
// restored content with a new copy.
Bytes emptyProject() {
    const std::string data =
        QvnProject(QvnProject::newProjectRoot("Tarvik")).data(QvnProject::FileFormat::tarvik);
    return {data.begin(), data.end()};
}

CloudLibrary::Version version(std::int64_t revision, std::optional<std::string> device = {}) {
    // The date moves one hour per revision, so a higher revision is also a later one.
    return {revision, ServiceDate(1'800'000'000s) + std::chrono::hours(revision), 2048, device};
}

struct HistoryFixture : ::testing::Test {
    FakeCloudOperations operations;
    TarvikIDClient::CloudProject project;
    // Declared last so that it is destroyed before the operations it was built with.
    std::unique_ptr<CloudHistorySheet> sheet;

    HistoryFixture() {
        project.id = "P";
        project.name = "Semafor";
        sheet = std::make_unique<CloudHistorySheet>(project, operations);
    }
    /// Loads with the versions listed and the current content answered.
    void loadWith(std::vector<CloudLibrary::Version> versions) {
        sheet->load();
        operations.pendingVersions(answer(std::move(versions)));
        operations.pendingCurrent(answer(emptyProject()));
    }
    // The index counts requests since the fixture was made: with revisions 2 and then 1 requested,
    // call 0 is revision 2. at() throws when there was no such request.
    void answerVersion(std::size_t call, Bytes bytes = emptyProject()) {
        operations.pendingVersionData.at(call).second(answer(std::move(bytes)));
    }
    QString shownText(const char* name) const {
        for (auto* label : sheet->findChildren<QLabel*>()) {
            // isVisibleTo() tells whether the label would show if the sheet did, so it works
            // although most tests do not show the sheet. A hidden or missing label gives an empty
            // string, which makes the caller's comparison fail.
            if (label->isVisibleTo(sheet.get()) && label->text() == name) {
                return label->text();
            }
        }
        return {};
    }
    QPushButton* button(const QString& text) const {
        for (auto* b : sheet->findChildren<QPushButton*>()) {
            if (b->text() == text) {
                return b;
            }
        }
        return nullptr;
    }
};

TEST_F(HistoryFixture, AfterLoadingTheVersionBeforeTheCurrentIsComparedWithIt) {
    // The list runs from the newest, so 3 is the current version and 2 the one before it. The
    // current content has its own request, which leaves a single version request, for revision 2.
    loadWith({version(3, "PC-ucebna"), version(2), version(1)});
    EXPECT_EQ(sheet->selected(), 2);
    EXPECT_FALSE(sheet->changes());
    ASSERT_EQ(operations.pendingVersionData.size(), 1u);
    EXPECT_EQ(operations.pendingVersionData[0].first, 2);
    answerVersion(0);
    ASSERT_TRUE(sheet->changes());
    // Both sides of the comparison are the same empty project, so the result is the one sentence
    // that says nothing in the program changed.
    EXPECT_EQ(*sheet->changes(),
              std::vector<std::string>{"Beze změn v programu (jen grafika nebo nastavení)."});
    EXPECT_EQ(shownText("Co se od této verze změnilo do aktuální"),
              "Co se od této verze změnilo do aktuální");
    const auto lines = sheet->findChildren<QLabel*>("diffLine");
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(button("Obnovit tuto verzi")->isEnabled());
}

TEST_F(HistoryFixture, NoVersionsKeepsLoadingTextAndOneVersionIsTheCurrent) {
    loadWith({});
    EXPECT_FALSE(sheet->selected());
    EXPECT_EQ(shownText("Načítám verze…"), "Načítám verze…");

    // A new sheet on the same operations. The empty list led to no version request, so the request
    // of this sheet is still number 0.
    sheet = std::make_unique<CloudHistorySheet>(project, operations);
    loadWith({version(1)});
    // With nothing before it, the current version itself is selected. Restoring it would change
    // nothing, so that button is off while opening a copy stays possible.
    EXPECT_EQ(sheet->selected(), 1);
    answerVersion(0);
    EXPECT_EQ(shownText("Aktuální verze"), "Aktuální verze");
    EXPECT_FALSE(button("Obnovit tuto verzi")->isEnabled());
    EXPECT_TRUE(button("Otevřít jako kopii")->isEnabled());
}

TEST_F(HistoryFixture, OnlyTheComparisonOfTheLastChoiceIsShownAndFetchedVersionsAreKept) {
    loadWith({version(3), version(2), version(1)});
    // Chosen while revision 2 is still on its way, which leaves two open requests: call 0 for
    // revision 2 and call 1 for revision 1.
    sheet->select(1);
    // The answer for revision 2 arrives after the choice moved on: it is dropped.
    answerVersion(0);
    EXPECT_FALSE(sheet->changes());
    answerVersion(1);
    EXPECT_TRUE(sheet->changes());
    // Going back to revision 2 needs no second request.
    sheet->select(2);
    // The late answer was kept out of the view but not thrown away: its content is used now, so
    // the count stays at two.
    EXPECT_EQ(operations.pendingVersionData.size(), 2u);
    EXPECT_TRUE(sheet->changes());
}

TEST_F(HistoryFixture, ContentThatIsNoProjectShowsTheProblemAndSelectsNothing) {
    sheet->load();
    // The list itself is valid, so the problem comes from the current content, which cannot be
    // read as a project.
    operations.pendingVersions(answer(std::vector{version(2), version(1)}));
    const std::string junk = "not a project";
    operations.pendingCurrent(answer(Bytes(junk.begin(), junk.end())));
    EXPECT_FALSE(sheet->selected());
    EXPECT_TRUE(sheet->problem());
    EXPECT_EQ(shownText("Vyber verzi"), "Vyber verzi");
}

TEST_F(HistoryFixture, RestoreMakesTheVersionCurrentAndEmptiesTheCache) {
    loadWith({version(3), version(2), version(1)});
    // Puts revision 2 in the cache, so that the restore below can send its content at once.
    answerVersion(0);
    sheet->restore(2);
    EXPECT_TRUE(sheet->working());
    EXPECT_FALSE(button("Otevřít jako kopii")->isEnabled());
    // Revision 2 is in the cache: no second request before the restore.
    EXPECT_EQ(operations.pendingVersionData.size(), 1u);
    ASSERT_TRUE(operations.pendingRestore);
    EXPECT_EQ(operations.restoredContent, emptyProject());
    // An empty optional means success. The sheet then waits for a new list, in which the restored
    // content is revision 4.
    operations.pendingRestore(std::nullopt);
    EXPECT_EQ(sheet->message(), "Verze 2 je teď aktuální.");
    operations.pendingVersions(answer(std::vector{version(4), version(3), version(2)}));
    // After a restore the new current version is selected, where a first load would pick the one
    // before it, here 3.
    EXPECT_EQ(sheet->selected(), 4);
    ASSERT_EQ(operations.pendingVersionData.size(), 2u);
    EXPECT_EQ(operations.pendingVersionData[1].first, 4);
    answerVersion(1);
    EXPECT_FALSE(sheet->working());
    EXPECT_EQ(shownText("Aktuální verze"), "Aktuální verze");
    // The cache was emptied: revision 2 is fetched again.
    sheet->select(2);
    EXPECT_EQ(operations.pendingVersionData.size(), 3u);
}

TEST_F(HistoryFixture, RefusedRestoreShowsTheLibrarysMessageAndChangesNothing) {
    loadWith({version(3), version(2)});
    answerVersion(0);
    sheet->restore(2);
    const QString refusal =
        "Projekt je otevřený a má neuložené změny. Ulož ho nebo zavři a zkus to znovu.";
    // A text in the answer means the restore was refused. It is shown word for word, and the list
    // and the selection stay as they were.
    operations.pendingRestore(refusal);
    EXPECT_EQ(sheet->problem(), refusal);
    EXPECT_FALSE(sheet->message());
    EXPECT_FALSE(sheet->working());
    EXPECT_EQ(sheet->selected(), 2);
    EXPECT_EQ(sheet->versions().size(), 2u);
}

TEST_F(HistoryFixture, OpenAsCopyCreatesANamedProjectOrShowsTheLibrarysError) {
    // The whole name is limited to 120 characters and cut at the end: 118 letters leave room for
    // just " (" of the added date.
    EXPECT_EQ(CloudHistorySheet::copyName(QString(118, 'x'), "1. 1. 2027 8:00").size(), 120);
    EXPECT_TRUE(CloudHistorySheet::copyName(QString(118, 'x'), "1. 1. 2027 8:00").endsWith(" ("));
    loadWith({version(3), version(2)});
    answerVersion(0);
    // A revision that is not listed is stamped with its number.
    sheet->openAsCopy(7);
    EXPECT_TRUE(sheet->working());
    operations.pendingVersionData.back().second(answer(emptyProject()));
    EXPECT_EQ(operations.createdName, "Semafor (verze z 7)");
    // Set before the callback reports failure, because false carries no reason and the sheet takes
    // the text from errorText().
    operations.error = "Přihlas se k Tarvik ID.";
    operations.pendingCreate(false);
    EXPECT_EQ(sheet->problem(), "Přihlas se k Tarvik ID.");
    EXPECT_FALSE(sheet->working());
    // Shown first, as otherwise the final check that the sheet is hidden would pass without the
    // sheet having closed itself.
    sheet->show();
    // Revision 2 is cached from the load, so the create request follows at once. Its name carries
    // a date instead of the number, and just the part before that date is compared.
    sheet->openAsCopy(2);
    ASSERT_TRUE(operations.calls.back().starts_with("create+open:Semafor (verze z "));
    operations.pendingCreate(true);
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(HistoryFixture, AFailedListingShowsItsMessage) {
    sheet->load();
    // The listing fails before any version is known, so the message appears as the problem while
    // the loading text stays in place.
    operations.pendingVersions(test::failure<std::vector<CloudLibrary::Version>>(
        std::make_exception_ptr(Error("Server Tarvik ID je nedostupný."))));
    EXPECT_EQ(sheet->problem(), "Server Tarvik ID je nedostupný.");
    EXPECT_TRUE(sheet->versions().empty());
    EXPECT_EQ(shownText("Načítám verze…"), "Načítám verze…");
}

} // namespace
} // namespace tarvik
