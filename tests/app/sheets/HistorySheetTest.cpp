/*
 * Runs a HistorySheet over a ProjectHistory kept in a temporary folder, so versions are really
 * written, listed, loaded and deleted on disk. The tests follow a version's life: recording with a
 * note, refusing an unchanged state, reporting a failed write, comparing, restoring with undo, and
 * deleting. What the user sees is read back from labels found by object name. versions() lists the
 * newest first, and the selection is an id, so it stays on the same version when a newer one is
 * put in front of it.
 */
#include "sheets/HistorySheet.h"

#include "SheetTestSupport.h"
#include "app/TextContrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QUndoStack>

namespace tarvik {
namespace {

using Version = ProjectHistory::Version;

// The folder must be declared before the history: members are built in order, and the history's
// path comes from the folder. In reverse order at the end, the history goes before its directory
// is removed.
struct HistoryFixture : test::SheetDocument {
    QTemporaryDir folder;
    ProjectHistory history{folder.filePath("History").toStdString()};

    /// The texts of the visible labels with that name, after replaced content has gone.
    static QStringList texts(QWidget& sheet, const char* name) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList found;
        for (QLabel* label : sheet.findChildren<QLabel*>(name)) {
            found.append(label->text());
        }
        return found;
    }
};

TEST_F(HistoryFixture, AnEmptyHistorySaysHowVersionsAreMade) {
    HistorySheet sheet(document, history);
    EXPECT_TRUE(sheet.versions().empty());
    EXPECT_EQ(texts(sheet, "placeholder"),
              QStringList({"Zatím žádná verze – vznikne při uložení projektu nebo tlačítkem "
                           "Zapamatovat teď."}));
}

TEST_F(HistoryFixture, RecordingStoresNotesAndSaysWhenNothingChanged) {
    HistorySheet sheet(document, history);
    // With the note field empty the version gets the note "ručně". As the first version it also
    // becomes the selected one.
    sheet.rememberNow();
    EXPECT_EQ(sheet.message(), "Verze uložena.");
    ASSERT_EQ(sheet.versions().size(), 1u);
    EXPECT_EQ(sheet.versions()[0].note, "ručně");
    EXPECT_EQ(texts(sheet, "note"), QStringList({"ručně"}));
    EXPECT_EQ(sheet.selected(), sheet.versions()[0].id);

    sheet.noteField()->setText("před změnou");
    // The project has not changed since the last version, so no version is made, and the typed
    // note stays in the field for the next attempt.
    sheet.rememberNow();
    EXPECT_EQ(sheet.message(), "Aktuální stav je stejný jako poslední verze.");
    EXPECT_EQ(sheet.noteField()->text(), "před změnou");
    EXPECT_EQ(sheet.versions().size(), 1u);

    // Copied as a string, because the next recording changes the list and the selection has to be
    // compared with its earlier value.
    const std::string first = *sheet.selected();
    add("Timer");
    sheet.rememberNow();
    EXPECT_EQ(sheet.message(), "Verze uložena.");
    EXPECT_TRUE(sheet.noteField()->text().isEmpty());
    ASSERT_EQ(sheet.versions().size(), 2u);
    // The note kept from the refused attempt is used now, and the new version stands at index 0,
    // ahead of the selected older one.
    EXPECT_EQ(sheet.versions()[0].note, "před změnou");
    EXPECT_EQ(sheet.selected(), first) << "recording keeps the selection";
}

TEST_F(HistoryFixture, AFailedWriteSaysSoAndKeepsTheNote) {
    // A plain file named "soubor" stands where the history path needs a directory, so
    // "soubor/History" cannot be created. This fails whatever rights the user has, unlike a
    // read-only folder.
    QFile blocker(folder.filePath("soubor"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ProjectHistory unwritable(folder.filePath("soubor/History").toStdString());
    HistorySheet sheet(document, unwritable);
    sheet.noteField()->setText("důležité");
    sheet.rememberNow();
    EXPECT_EQ(sheet.message(), "Verzi se nepodařilo uložit.");
    EXPECT_TRUE(sheet.findChild<QLabel*>("message")->styleSheet().contains("red"));
    EXPECT_EQ(sheet.noteField()->text(), "důležité");
    EXPECT_TRUE(sheet.versions().empty());
}

// Sizes are cut down to whole kilobytes of 1024 bytes: 2047 gives 1, 5000 gives 4 and 1023 gives
// 0. The page counts cover the three Czech plural forms: 1 list, 3 listy, and listů for 0, 5 and
// 7.
TEST(HistorySummary, PagesAndSizesReadAsCzech) {
    const struct {
        std::int64_t pages;
        std::int64_t size;
        const char* text;
    } cases[] = {
        {1, 2047, "4 bloky · 1 list · 1 kB"},  {3, 0, "4 bloky · 3 listy · 0 kB"},
        {0, 1024, "4 bloky · 0 listů · 1 kB"}, {7, 5000, "4 bloky · 7 listů · 4 kB"},
        {5, 1023, "4 bloky · 5 listů · 0 kB"},
    };
    for (const auto& c : cases) {
        Version version;
        version.blocks = 4;
        version.pages = c.pages;
        version.size = c.size;
        EXPECT_EQ(HistorySheet::summary(version), QString::fromUtf8(c.text));
    }
}

TEST_F(HistoryFixture, RestoreKeepsTheProjectIdentityAndUndoReturns) {
    const std::string id = project().projectID();
    HistorySheet sheet(document, history);
    sheet.rememberNow();
    // A copy, so it stays valid whatever the sheet does to its list later.
    const Version version = sheet.versions().at(0);
    const QvnModule timer = add("Timer");
    // Announces the change so that the open sheet compares the selected version with the present
    // project; the added Timer then shows as a line with "+".
    document.raiseRevision();
    EXPECT_NE(texts(sheet, "diffLine").join("\n").toStdString().find('+'), std::string::npos);

    std::optional<QvnProject> snapshot = history.load(version, id);
    ASSERT_TRUE(snapshot);
    // The snapshot gets a foreign id on purpose. If restore copied the root as it is, the project
    // would take over "JINY-ID"; the check below expects its own id instead.
    snapshot->root()->setAttribute(std::string("JINY-ID"), "TARVIK_ID");
    sheet.restore(*snapshot, version);
    EXPECT_EQ(project().root()->attribute("TARVIK_ID"), id);
    EXPECT_FALSE(project().module(timer.id()));
    EXPECT_EQ(sheet.message(), "Verze obnovena (Ctrl+Z vrátí).");
    // After the restore the sheet compares again and finds no difference in the program, so the
    // "+" lines have been replaced by this text.
    EXPECT_EQ(texts(sheet, "diffLine"),
              QStringList({"Beze změn v programu (jen grafika nebo nastavení)."}));
    EXPECT_TRUE(document.undoStack()->undoText().startsWith("Obnovit verzi z "));
    // Undo must bring back the Timer that the restore removed, again without touching the
    // project's id.
    document.undoStack()->undo();
    EXPECT_TRUE(project().module(timer.id()));
    EXPECT_EQ(project().root()->attribute("TARVIK_ID"), id);
}

TEST_F(HistoryFixture, DeletingTheSelectedVersionShowsChooseAVersion) {
    HistorySheet sheet(document, history);
    sheet.rememberNow();
    add("Timer");
    sheet.rememberNow();
    ASSERT_EQ(sheet.versions().size(), 2u);
    // The older version, at index 1, is still selected, since recording the second one did not
    // move the selection. It is copied because the deletion removes it from the list.
    const Version selected = sheet.versions().at(1);
    ASSERT_EQ(sheet.selected(), selected.id);
    test::button(sheet, "Smazat verzi")->click();
    EXPECT_EQ(sheet.versions().size(), 1u);
    EXPECT_EQ(sheet.list()->count(), 1);
    // One version remains, but the sheet does not jump to it; it asks the user to choose.
    EXPECT_EQ(texts(sheet, "placeholder"), QStringList({"Vyber verzi"}));
}

TEST_F(HistoryFixture, TheDeleteButtonReadsInTheDarkAppearance) {
    HistorySheet sheet(document, history);
    sheet.rememberNow();
    sheet.resize(800, 600);
    sheet.show();
    QApplication::processEvents();
    // Dark appearance starts only after the first sheet has been built and shown, so a colour
    // fixed at construction would fail the check. It lasts as long as this object, which covers
    // the second sheet too.
    const test::DarkAppearance dark;
    QAbstractButton* remove = test::button(sheet, "Smazat verzi");
    ASSERT_NE(remove, nullptr);
    EXPECT_GE(test::textContrast(*remove), 4.5);
    // Made while dark, too.
    HistorySheet again(document, history);
    again.resize(800, 600);
    again.show();
    QApplication::processEvents();
    EXPECT_GE(test::textContrast(*test::button(again, "Smazat verzi")), 4.5);
}

} // namespace
} // namespace tarvik
