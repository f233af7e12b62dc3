/*
 * Imports a page from a project file written to a temporary folder into the fixture's document
 * through an ImportPageSheet. The source holds one ordinary page that depends on a macro page and
 * a constant, so an import has to bring these along or match them with what the project already
 * has. The sheet gets its file from a chooser function instead of a dialog, and reports the
 * caption of each imported page through a callback. The tests cover free captions, repeated
 * imports, unreadable files and a source with nothing to offer.
 */
#include "sheets/ImportPageSheet.h"

#include "SheetTestSupport.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUndoStack>

namespace tarvik {
namespace {

/// A source project file with the page "Řízení" (two wired blocks, one calling the macro
/// "Pomoc", a pin bound to a constant) and the macro page itself.
struct ImportFixture : test::SheetDocument {
    QTemporaryDir folder;
    // Captions reported by the sheet's callback, in the order of the imports.
    QStringList imported;
    QString sourcePath;

    void SetUp() override {
        // A document of its own, so that building the source leaves the fixture's project and undo
        // stack untouched.
        QvnDocument source;
        QvnProject& project = source.project();
        const BlockCatalog& catalog = BlockCatalog::shared();
        // Removes the pages a new document starts with; the list then offers exactly what is added
        // here.
        project.pagesElement()->children.clear();
        project.addPage(std::string("Řízení"));
        project.addPage(std::string("*Pomoc"));
        project.addMacroIOBlock("*Pomoc", {20, 20}, catalog);
        project.addMacroIOBlock("*Pomoc", {20, 100}, catalog);
        project.addMacroIOBlock("*Pomoc", {200, 20}, catalog);
        const QvnModule timer =
            project.addModule(*catalog.blockOfType("Timer"), "Řízení", {40, 40});
        const QvnModule macro = *project.addMacroBlock("Pomoc", "Řízení", {200, 40}, catalog);
        project.addConnection({timer.id(), PinRef::Side::output, 0},
                              {macro.id(), PinRef::Side::input, 0});
        const QvnConstant limit = project.addConstant("Limit", 2, "5");
        // Binds the constant to a pin of a block on the page, which makes it something the import
        // has to carry over.
        project.setPinConstant(timer.id(), PinRef::Side::input, 3, limit.id());
        sourcePath = write("zdroj.jzt", project.data(QvnProject::FileFormat::tarvik));
    }
    // The file is closed, and so flushed, when the QFile goes out of scope on return; a sheet can
    // read the complete content at once.
    QString write(const char* name, const std::string& bytes) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return file.fileName();
    }
    std::unique_ptr<ImportPageSheet> sheet(const QString& path) {
        auto made = std::make_unique<ImportPageSheet>(
            document, [this](const QString& caption) { imported.append(caption); },
            [path](QWidget*) { return std::optional(path); });
        made->chooseFile();
        return made;
    }
    // Counts matches instead of looking for one, since a duplicate page is just what the tests
    // have to notice.
    int pagesCaptioned(const std::string& caption) {
        int count = 0;
        for (const QvnPage& page : project().pages()) {
            count += page.node->attribute("CAPTION") == caption ? 1 : 0;
        }
        return count;
    }
};

TEST_F(ImportFixture, ThePageComesUnderAFreeCaptionWithItsMacroAndConstant) {
    // "Řízení" and "Řízení 2" are both taken, so the imported page must come in as "Řízení 3".
    project().addPage(std::string("Řízení"));
    project().addPage(std::string("Řízení 2"));
    const std::string before = project().data(QvnProject::FileFormat::tarvikXML);
    const auto shown = sheet(sourcePath);
    EXPECT_EQ(shown->selected(), "Řízení");
    // The source has two pages, but the macro page is not offered for import; it only follows the
    // page that calls it.
    EXPECT_EQ(shown->list()->count(), 1);
    test::button(*shown, "Importovat")->click();
    EXPECT_EQ(imported, QStringList({"Řízení 3"}));
    // The undo text names the page as it is called in the source, not by its new caption.
    EXPECT_EQ(document.undoStack()->undoText(), "Importovat list Řízení");
    EXPECT_EQ(pagesCaptioned("*Pomoc"), 1);
    std::size_t onPage = 0;
    for (const QvnModule& module : project().modules()) {
        onPage += module.page() == "Řízení 3" ? 1 : 0;
    }
    EXPECT_EQ(onPage, 2u);
    EXPECT_EQ(project().constantNodes().size(), 1u);

    // Page, macro page, blocks and constant must all go with one undo, back to identical XML.
    document.undoStack()->undo();
    EXPECT_EQ(project().data(QvnProject::FileFormat::tarvikXML), before);
}

TEST_F(ImportFixture, ASecondImportAddsNoSecondMacroPage) {
    // Each pass uses a new sheet on the same file, so the macro page and the constant can be
    // matched only through what the project already holds.
    for (const char* expected : {"Řízení", "Řízení 2"}) {
        const auto shown = sheet(sourcePath);
        shown->import();
        EXPECT_EQ(imported.back(), expected);
    }
    EXPECT_EQ(pagesCaptioned("*Pomoc"), 1);
    EXPECT_EQ(project().constantNodes().size(), 1u) << "the constant is matched by name";
}

TEST_F(ImportFixture, AnUnreadableFileKeepsTheGoodSource) {
    const auto shown = sheet(sourcePath);
    // Both a broken file and a missing one set the error but leave the list, the selection and the
    // import button as the last good file made them.
    shown->readFile(write("rozbity.qvn", "<QVN_PROJ><nedokončeno"));
    ASSERT_TRUE(shown->error());
    EXPECT_TRUE(shown->error()->startsWith("Soubor nejde načíst: "));
    EXPECT_EQ(shown->list()->count(), 1);
    EXPECT_EQ(shown->selected(), "Řízení");
    shown->readFile(folder.filePath("chybi.jzt"));
    EXPECT_TRUE(shown->error()->startsWith("Soubor nejde načíst: "));
    EXPECT_TRUE(test::button(*shown, "Importovat")->isEnabled());
    // A successful read clears the error left by the failed ones.
    shown->readFile(sourcePath);
    EXPECT_FALSE(shown->error());
}

TEST_F(ImportFixture, WithoutOrdinaryPagesNothingCanBeImported) {
    QvnDocument macrosOnly;
    macrosOnly.project().pagesElement()->children.clear();
    macrosOnly.project().addPage(std::string("*Jen"));
    const auto shown =
        sheet(write("makra.jzt", macrosOnly.project().data(QvnProject::FileFormat::tarvik)));
    EXPECT_EQ(shown->list()->count(), 0);
    EXPECT_FALSE(shown->selected());
    EXPECT_FALSE(test::button(*shown, "Importovat")->isEnabled());
    // Calling import() directly goes past the disabled button. With nothing selected it must do
    // nothing: no callback and no undo step.
    shown->import();
    EXPECT_TRUE(imported.isEmpty());
    EXPECT_EQ(document.undoStack()->count(), 0);
}

} // namespace
} // namespace tarvik
