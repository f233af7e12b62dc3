/*
 * Drives the saved blocks model through its account service against a local test service, with
 * macro pages of real project documents as the blocks. A save links a page to the account by id
 * and revision attributes; later edits reach the account through scheduled link checks, which
 * upload on the linked revision, report a conflict or drop the link. The fixture signs in first
 * and shares one account, timer set and model within a test. Timers run when a test fires them, so
 * the usual order is edit, schedule, fire, then wait for the request and for the model to be idle.
 */
#include "account/AccountSavedBlockService.h"

#include "AccountFakes.h"
#include "AccountTestSupport.h"
#include "service/SavedBlockArchive.h"
#include "service/StoreRecords.h"
#include "shell/QvnDocument.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QUndoStack>

#include <fstream>

namespace tarvik {
namespace {

using namespace std::chrono_literals;
namespace Archive = SavedBlockArchive;

/// A project with the page "List 1" and an empty macro page for each name.
std::unique_ptr<QvnDocument> documentWith(const QTemporaryDir& folder,
                                          const std::vector<std::string>& macros) {
    std::string pages = R"(<PAGE CAPTION="List 1"/>)";
    for (const auto& name : macros) {
        pages += "<PAGE CAPTION=\"*" + name + "\"/>";
    }
    // The file is named after the number of macros, so documents with one and two macros get 1.qvn
    // and 2.qvn. A second document with the same number of macros in a test writes over the first
    // one's file.
    const QString path = folder.filePath(QString::number(macros.size()) + ".qvn");
    // The stream is a temporary that closes at the end of this statement, so the whole project is
    // on disk before open reads it.
    std::ofstream(path.toStdString())
        << R"(<QVN_PROJ PROFILE="Braxo-P"><PAGES>)" << pages
        << "</PAGES><MODULES/><CONSTANTS/><CONNECTIONS><IN_CONNECTIONS/><PARAM_CONNECTIONS/>"
           "</CONNECTIONS><PROJECT_GRAPHICS/></QVN_PROJ>";
    return std::unique_ptr<QvnDocument>(QvnDocument::open(path));
}

// Looks at the first page with this caption, which for a macro page includes the leading asterisk.
// A missing page gives nullopt just as a missing attribute does, so a check for nullopt alone
// doesn't prove that the page is still there.
std::optional<std::string> pageAttribute(QvnDocument& document, const std::string& caption,
                                         std::string_view attribute) {
    for (const QvnPage& page : document.project().pages()) {
        if (page.caption() == caption) {
            return page.node->attribute(attribute);
        }
    }
    return std::nullopt;
}

// Signs in before each test and offers blocking forms of the model's asynchronous calls. The model
// is a member while the account comes from a base class, so the model and the service it owns are
// destroyed before the account they work with.
struct OperationsFixture : ::testing::Test, test::AccountFixture {
    test::TemporaryDataHome home;
    QTemporaryDir folder;
    SavedBlocks model;

    OperationsFixture() {
        model.setService(std::make_unique<AccountSavedBlockService>(model, *account, timers));
        // A sign-in gives an error or nothing, so false means success. EXPECT is used because the
        // ASSERT macros return from the function, which a constructor doesn't allow.
        EXPECT_FALSE(test::signIn(*account, "zak@skola.cz", "heslo"));
    }
    // A test must not end with a block still marked busy, so one that starts work has to wait for
    // it.
    ~OperationsFixture() override { EXPECT_TRUE(model.busy().empty()); }

    // The optional tells a save that hasn't answered from one that answered false. A timeout also
    // returns false, but it fails the expectation first.
    bool save(QvnDocument& document, const QString& name) {
        std::optional<bool> saved;
        model.save(name, document, [&](bool ok) { saved = ok; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return saved.has_value(); }, 60'000));
        return saved.value_or(false);
    }
    // The outer optional says whether the callback ran, the inner one whether a macro was
    // installed. A failed insert therefore ends the wait with an outer value that holds nullopt,
    // and a good one yields the macro's name, such as "Zvonek 2".
    std::optional<QString> insert(const SavedBlock& block, QvnDocument& document) {
        std::optional<std::optional<QString>> result;
        model.insert(block, document, [&](std::optional<QString> name) { result = name; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 60'000));
        return result.value_or(std::nullopt);
    }
    bool waitIdle() {
        return QTest::qWaitFor([this] { return model.busy().empty(); }, 60'000);
    }
};

TEST_F(OperationsFixture, SaveLinksTheMacroAsOneUndoStep) {
    auto document = documentWith(folder, {"Zvonek"});
    ASSERT_TRUE(save(*document, "Zvonek"));
    ASSERT_EQ(model.blocks().size(), 1u);
    const SavedBlock& saved = model.blocks().front();
    EXPECT_EQ(saved.name, "Zvonek");
    // QUuid prints lower case, while the page holds the id in upper case without braces; the
    // expected text has to be converted to match.
    EXPECT_EQ(pageAttribute(*document, "*Zvonek", Archive::idAttribute),
              saved.id.toString(QUuid::WithoutBraces).toUpper().toStdString());
    EXPECT_EQ(pageAttribute(*document, "*Zvonek", Archive::revisionAttribute),
              std::to_string(saved.revision));
    EXPECT_EQ(model.message(), std::nullopt);

    QUndoStack& undo = *document->undoStack();
    // Both link attributes go in under one undo command, so a single undo takes the link off the
    // page again.
    ASSERT_EQ(undo.count(), 1);
    EXPECT_EQ(undo.undoText(), "Uložit Zvonek do Moje bloky");
    undo.undo();
    EXPECT_EQ(pageAttribute(*document, "*Zvonek", Archive::idAttribute), std::nullopt);
}

TEST_F(OperationsFixture, SaveFailuresSayWhyAndChangeNothing) {
    auto document = documentWith(folder, {"Zvonek"});
    // The document has no macro page named Nic, so this save fails for a reason other than the
    // connection and gets the general message with the name in it.
    EXPECT_FALSE(save(*document, "Nic"));
    EXPECT_TRUE(model.message()->startsWith("Blok Nic se nepodařilo uložit: "));

    stallNext();
    EXPECT_FALSE(save(*document, "Zvonek"));
    EXPECT_EQ(model.message(), "Bez připojení k internetu blok uložit nejde. Zatím zůstává jen v "
                               "tomto projektu.");
    EXPECT_EQ(document->undoStack()->count(), 0);
    EXPECT_EQ(pageAttribute(*document, "*Zvonek", Archive::idAttribute), std::nullopt);
}

TEST_F(OperationsFixture, InsertInstallsOnceUnderAFreeName) {
    auto source = documentWith(folder, {"Zvonek"});
    ASSERT_TRUE(save(*source, "Zvonek"));
    // A copy, not a reference into the model's list, so it stays valid whatever later calls do to
    // that list.
    const SavedBlock block = model.blocks().front();

    // The target already has a Zvonek of its own that isn't linked to the saved block. The insert
    // must leave it alone and take the next free name, Zvonek 2.
    auto target = documentWith(folder, {"Zvonek", "Jiný"});
    EXPECT_EQ(insert(block, *target), "Zvonek 2");
    ASSERT_EQ(target->undoStack()->count(), 1);
    EXPECT_EQ(target->undoStack()->undoText(), "Vložit Zvonek");

    // The linked copy is found again without asking the service.
    service.clearRequests();
    EXPECT_EQ(insert(block, *target), "Zvonek 2");
    EXPECT_TRUE(service.requests().empty());
    EXPECT_EQ(target->undoStack()->count(), 1);

    // Undoing the insert takes the linked copy away, so the next insert can't be answered from the
    // document and has to ask the service, where the stalled request makes it fail.
    target->undoStack()->undo();
    EXPECT_EQ(pageAttribute(*target, "*Zvonek 2", Archive::idAttribute), std::nullopt);

    stallNext();
    EXPECT_EQ(insert(block, *target), std::nullopt);
    EXPECT_EQ(model.message(), "Bez připojení k internetu blok z Moje bloky stáhnout nejde.");
}

TEST_F(OperationsFixture, RenameTrimsAndRenamesTheLinkedCopy) {
    auto document = documentWith(folder, {"Zvonek"});
    ASSERT_TRUE(save(*document, "Zvonek"));
    const SavedBlock block = model.blocks().front();
    service.clearRequests();
    // Three names that come to no change: blank after trimming, the same name, and the same name
    // once its blanks and line break are trimmed.
    for (const char* unchanged : {"  ", "Zvonek", " Zvonek\n"}) {
        model.rename(block, unchanged, *document);
    }
    EXPECT_TRUE(service.requests().empty());

    model.rename(block, "  Siréna\n", *document);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(model.blocks().size(), 1u);
    EXPECT_EQ(model.blocks().front().name, "Siréna");
    EXPECT_GT(model.blocks().front().revision, block.revision);
    // The linked page is renamed with the block, and the undo step is titled with the old name.
    // Undoing it brings back the old caption and keeps the page linked.
    EXPECT_TRUE(pageAttribute(*document, "*Siréna", Archive::idAttribute));
    EXPECT_EQ(document->undoStack()->undoText(), "Přejmenovat Zvonek");
    document->undoStack()->undo();
    EXPECT_TRUE(pageAttribute(*document, "*Zvonek", Archive::idAttribute));
}

TEST_F(OperationsFixture, DeletingAGoneBlockRemovesItQuietly) {
    auto document = documentWith(folder, {"Zvonek", "Siréna"});
    ASSERT_TRUE(save(*document, "Zvonek"));
    ASSERT_TRUE(save(*document, "Siréna"));
    // Copied because the first remove shortens the model's list, and the test needs the removed
    // entry again.
    const std::vector<SavedBlock> both = model.blocks();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both.front().name, "Siréna"); // sorted after a save

    model.remove(both[0]);
    ASSERT_TRUE(waitIdle());
    // Puts the removed block back in the local list, as if the list were out of date. The second
    // remove then gets a 404 from the service, which must count as success: the entry goes and no
    // message appears.
    model.setBlocks(both);
    model.remove(both[0]); // already gone: 404
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(model.blocks().size(), 1u);
    EXPECT_EQ(model.blocks().front().name, "Zvonek");
    EXPECT_EQ(model.message(), std::nullopt);
}

/// Sets an attribute of the page as an edit does, raising the document's revision.
void setPageAttribute(QvnDocument& document, const std::string& caption, const std::string& value,
                      const char* attribute) {
    for (const QvnPage& page : document.project().pages()) {
        if (page.caption() == caption) {
            page.node->setAttribute(value, attribute);
        }
    }
    // Runs even when no page has the caption, so a mistyped caption raises the revision without
    // changing any page.
    document.raiseRevision();
}

/// Changes the macro page so that its package, and so its hash, differs.
void edit(QvnDocument& document, const std::string& caption, const std::string& value) {
    // The caption here needs the asterisk, as in "*Zvonek", whereas save, isModified and
    // saveChanges take the bare name.
    setPageAttribute(document, caption, value, "COMMENT");
}

// Counts PUT requests on whatever path among those the service has recorded. Clear the recorded
// requests first if earlier ones must not count.
std::size_t uploads(const test::TarvikIDTestService& service) {
    std::size_t n = 0;
    for (const auto& seen : service.requests()) {
        n += seen.method == "PUT" ? 1 : 0;
    }
    return n;
}

TEST_F(OperationsFixture, EditsWithinSecondsGiveOneUploadOnTheLinkedRevision) {
    auto document = documentWith(folder, {"Zvonek"});
    ASSERT_TRUE(save(*document, "Zvonek"));
    const std::int64_t revision = model.blocks().front().revision;
    service.clearRequests();
    EXPECT_FALSE(model.isModified("Zvonek", *document)) << "as saved";
    // Three edits, each before the pass of the one before is due.
    for (const char* value : {"a", "b", "c"}) {
        edit(*document, "*Zvonek", value);
        model.scheduleLinkCheck(*document);
    }
    // Scheduling again doesn't withdraw the earlier timers: three edits leave three of two seconds
    // each. The first two find a later check scheduled and do nothing when fired.
    ASSERT_EQ(timers->pending.size(), 3u);
    for (const auto& [delay, callback] : timers->pending) {
        EXPECT_EQ(delay, 2s);
    }
    EXPECT_TRUE(model.isModified("Zvonek", *document));
    timers->fire();
    timers->fire();
    EXPECT_TRUE(model.busy().empty()) << "only the last edit's pass runs";
    timers->fire();
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploads(service) == 1; }, 60'000));
    ASSERT_TRUE(waitIdle());
    // The upload names the revision the page was linked to, so the service can tell whether the
    // block changed in between. Once accepted, the block stands one revision higher and the page
    // no longer counts as modified.
    EXPECT_EQ(service.lastRequest().json()["baseRevision"], revision);
    EXPECT_FALSE(model.isModified("Zvonek", *document));
    EXPECT_EQ(model.blocks().front().revision, revision + 1);
    // Writing the new revision into the page must not schedule another pass, or one edit would
    // lead to upload after upload.
    EXPECT_TRUE(timers->pending.empty());
    EXPECT_EQ(uploads(service), 1u);

    // A document closed before its pass sends nothing.
    edit(*document, "*Zvonek", "d");
    model.scheduleLinkCheck(*document);
    // The timer outlives the document here, so its callback has to notice that the document is
    // gone before using it.
    document.reset();
    timers->fire();
    EXPECT_TRUE(model.busy().empty());
    EXPECT_EQ(uploads(service), 1u);
}

TEST_F(OperationsFixture, ConflictIsReportedAndSavingChangesWins) {
    auto document = documentWith(folder, {"Zvonek"});
    ASSERT_TRUE(save(*document, "Zvonek"));
    const SavedBlock saved = model.blocks().front();
    // Another project saves a newer version.
    bool done = false;
    // Goes through the account directly, so neither the model nor the document learns of the new
    // version. With a link at revision 5, the service now holds 6 while the page still says 5.
    account->authorised<TarvikIDClient::SavedBlock>(
        [id = saved.id.toString(QUuid::WithoutBraces).toUpper().toStdString(),
         revision = saved.revision](const TarvikIDClient& client,
                                    const TarvikIDCredential& credential, std::stop_token) {
            return client.updateBlock(id, std::nullopt, "", "Braxo-P", "<jinde/>", revision,
                                      TarvikIDClient::Bearer{credential});
        },
        [&](Outcome<TarvikIDClient::SavedBlock>) { done = true; });
    ASSERT_TRUE(test::waitFor(done));

    edit(*document, "*Zvonek", "tady");
    model.scheduleLinkCheck(*document);
    timers->fire();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.message().has_value(); }, 60'000));
    EXPECT_EQ(model.message(), "Blok Zvonek se mezitím změnil v jiném projektu. Pravým tlačítkem "
                               "na něm vyber Aktualizovat (změny tady se ztratí), nebo Uložit "
                               "tuto verzi do Moje bloky.");
    ASSERT_TRUE(waitIdle());
    // A refused upload leaves the local change in place and still unsaved, so the user can choose
    // which version to keep.
    EXPECT_TRUE(model.isModified("Zvonek", *document));

    // Saving the changes on purpose overwrites the other version. It adds a revision on top of the
    // other project's, hence two more than the first save: 5, then 6 elsewhere, then 7 here.
    model.saveChanges("Zvonek", *document);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.message().has_value(); }, 60'000));
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(model.isModified("Zvonek", *document));
    EXPECT_EQ(model.blocks().front().revision, saved.revision + 2);
}

TEST_F(OperationsFixture, CopyOfABlockGoneFromTheAccountIsUnlinked) {
    auto document = documentWith(folder, {"Zvonek"});
    ASSERT_TRUE(save(*document, "Zvonek"));
    const SavedBlock saved = model.blocks().front();
    bool done = false;
    account->authorised<Done>(
        [id = saved.id.toString(QUuid::WithoutBraces).toUpper().toStdString()](
            const TarvikIDClient& client, const TarvikIDCredential& credential, std::stop_token) {
            // Deletes the block behind the model's back; the page keeps its link until the next
            // pass finds the block gone.
            client.deleteBlock(id, TarvikIDClient::Bearer{credential});
            return Done{};
        },
        [&](Outcome<Done>) { done = true; });
    ASSERT_TRUE(test::waitFor(done));

    edit(*document, "*Zvonek", "tady");
    const std::int64_t revision = document->revision();
    model.scheduleLinkCheck(*document);
    timers->fire();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !pageAttribute(*document, "*Zvonek", Archive::idAttribute); }, 60'000));
    // Dropping the link changes the page, so the document's revision must rise too. The user gets
    // no message, as the macro itself stays.
    EXPECT_GT(document->revision(), revision);
    EXPECT_EQ(model.message(), std::nullopt);
}

TEST_F(OperationsFixture, RenameOntoAnotherSavedNameKeepsTheSavedNameAndSaysSo) {
    auto other = documentWith(folder, {"Siréna"});
    ASSERT_TRUE(save(*other, "Siréna"));
    auto document = documentWith(folder, {"Zvonek"});
    ASSERT_TRUE(save(*document, "Zvonek"));
    // Found by the id on the page rather than by position, because the list is sorted by name and
    // holds two blocks. The copy keeps the old revision for the comparison at the end.
    const SavedBlock zvonek = *model.block(QUuid::fromString(
        QString::fromStdString(*pageAttribute(*document, "*Zvonek", Archive::idAttribute))));

    // Renamed here to the name of the other saved block.
    setPageAttribute(*document, "*Zvonek", "*Siréna", "CAPTION");
    const std::int64_t revision = document->revision();
    model.scheduleLinkCheck(*document);
    timers->fire();
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.message().has_value(); }, 60'000));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(model.message(), "V Moje bloky už je jiný blok Siréna. Tady se blok jmenuje "
                               "Siréna, v Moje bloky zůstává Zvonek.");
    // The pass records the local name it couldn't give the saved block. While the caption still
    // matches that record, later passes don't try the rename again, so the message isn't repeated.
    EXPECT_EQ(pageAttribute(*document, "*Siréna", Archive::savedAsAttribute), "Siréna");
    EXPECT_GT(document->revision(), revision);
    EXPECT_TRUE(model.isModified("Siréna", *document));

    // No longer renamed here: the next pass saves the copy under the saved block's name.
    model.setMessage(std::nullopt);
    service.clearRequests();
    model.scheduleLinkCheck(*document);
    timers->fire();
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploads(service) == 1; }, 60'000));
    ASSERT_TRUE(waitIdle());
    // The content goes up without a name, so the saved block stays Zvonek while its revision rises
    // by one.
    EXPECT_FALSE(service.lastRequest().json().contains("name"));
    EXPECT_EQ(model.message(), std::nullopt);
    EXPECT_FALSE(model.isModified("Siréna", *document));
    const SavedBlock* saved = model.block(zvonek.id);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "Zvonek");
    EXPECT_EQ(saved->revision, zvonek.revision + 1);
}

TEST_F(OperationsFixture, PassWithoutListListsOnceForAllCopies) {
    auto document = documentWith(folder, {"Zvonek", "Siréna"});
    ASSERT_TRUE(save(*document, "Zvonek"));
    ASSERT_TRUE(save(*document, "Siréna"));
    // With the list emptied, the model can't tell the current revisions of the linked copies. An
    // edit to an ordinary page must not make it fetch them; edits to two linked macros must fetch
    // the list once, not once per macro.
    model.setBlocks({});
    service.clearRequests();
    edit(*document, "List 1", "jen obyčejná stránka");
    model.scheduleLinkCheck(*document);
    timers->fire();
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(service.requests().empty());

    edit(*document, "*Zvonek", "a");
    edit(*document, "*Siréna", "b");
    model.scheduleLinkCheck(*document);
    timers->fire();
    ASSERT_TRUE(QTest::qWaitFor([&] { return uploads(service) == 2; }, 60'000));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(count("/v1/cloud/blocks"), 1u);
}

// Digits compare as numbers, so 9 comes before 10 although the character 1 sorts before 9. Case
// doesn't count, and Č follows C as a letter of its own, which puts cívka ahead of Čidlo.
TEST(SavedBlockSortTest, CzechNumericIgnoringCase) {
    std::vector<SavedBlock> blocks(5);
    const char* names[] = {"blikač 10", "Čidlo", "Blikač 9", "cívka", "Zvonek"};
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i].name = QString::fromUtf8(names[i]);
    }
    AccountSavedBlockService::sortByName(blocks);
    QStringList sorted;
    for (const auto& b : blocks) {
        sorted << b.name;
    }
    EXPECT_EQ(sorted, (QStringList{"Blikač 9", "blikač 10", "cívka", "Čidlo", "Zvonek"}));
}

} // namespace
} // namespace tarvik
