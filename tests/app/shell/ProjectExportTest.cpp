/*
 * Drives the export command from the proposed file name to the files on disk and the alert that
 * follows. The fixture swaps the dialogs for functions that answer from its own fields and record
 * what they were given, so a test sets the answers, calls run and then reads the records. The
 * writer for Kalmet is replaced the same way, by a function that returns a prepared report and
 * writes nothing. The last two tests call the real writer instead, on a small program with one
 * adder and a visualisation.
 */
#include "shell/ProjectExport.h"

#include "catalog/BlockCatalog.h"
#include "compiler/VariableExport.h"
#include "shell/ProgramCompile.h"
#include "shell/QvnDocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

namespace tarvik {
namespace {

// One wired boolean variable on the school board: a program without errors.
const char* const goodXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<QVN_PROJ NAME="Export" PROFILE="Braxo-P">
  <PAGES><PAGE CAPTION="List 1"/></PAGES>
  <MODULES>
    <MODULE ID="1" NAME="Stav" PAGE="List 1" GUID="{F54D48D5-5FFB-5661-8B19-C23C6B14BF2A}"/>
  </MODULES>
  <TARVIK_BREADBOARD VERSION="1">{}</TARVIK_BREADBOARD>
</QVN_PROJ>
)";

// A block of the own firmware on the school board: the compiler refuses it.
const char* const badXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<QVN_PROJ NAME="Chyba" PROFILE="Braxo-P">
  <PAGES><PAGE CAPTION="List 1"/></PAGES>
  <MODULES>
    <MODULE ID="1" NAME="Teploměr" PAGE="List 1" GUID="{4800EB32-7125-5AF7-B7FA-3C9AB90AA745}"/>
  </MODULES>
  <TARVIK_ORVANE>{"pages":[]}</TARVIK_ORVANE>
</QVN_PROJ>
)";

/// A program of one adder on the school board, whose output the board keeps in memory.
std::string adderXml() {
    // The GUID comes from the catalogue, so the program follows the block's definition. If the
    // type is not found, the attribute stays empty instead of a null pointer being read.
    const BlockDef* adder = BlockCatalog::shared().blockOfType("IAdd");
    return std::string(
               R"(<QVN_PROJ NAME="Kalmet" PROFILE="Braxo-P"><PAGES><PAGE CAPTION="List 1"/></PAGES>)"
               R"(<MODULES><MODULE ID="1" NAME="Soucet" PAGE="List 1" THREAD_ID="1" GUID=")") +
           (adder ? adder->guid : "") +
           R"("><IN_PINS><IN_PIN/><IN_PIN/></IN_PINS><OUT_PINS><OUT_PIN/></OUT_PINS></MODULE>)"
           "</MODULES></QVN_PROJ>";
}

/// A visualisation of one page with a value and `charts` elements Kalmet has no class for.
std::vector<std::uint8_t> visualisation(int charts = 1) {
    // The value is bound to pin 0 of module 1, which is the adder in adderXml, so the two helpers
    // belong together.
    std::string elements = R"({"type":"value","id":"v","binding":{"module":1,"pin":0}})";
    for (int i = 0; i < charts; ++i) {
        // The comma leads each chart, so the list is valid JSON even with no chart at all. The ids
        // count from zero: charts = 25 gives g0 to g24.
        elements += R"(,{"type":"chart","id":"g)" + std::to_string(i) + "\"}";
    }
    const std::string text = R"({"pages":[{"name":"Hlavní","elements":[)" + elements + "]}]}";
    // The iterators select the vector's range constructor, which copies the text byte by byte,
    // with the accented page name as UTF-8.
    return {text.begin(), text.end()};
}

// A file that cannot be opened reads as empty, so a missing file fails a comparison with real
// content but cannot be told from an empty one.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The arguments of one call of the alert dialog, kept so that a test can count the alerts and
// compare their texts.
struct Alert {
    QString title;
    QString text;
    QString details;
};

// The order of the fields matters: the exporter is built from the document and the window, so both
// must be declared before it, and they outlive it when the fixture is destroyed. The writer
// function captures the fixture and reads kalmetReport when an export runs, so a test can change
// the report between two runs.
struct ExportFixture : ::testing::Test {
    QTemporaryDir dir;
    QWidget window;
    QvnDocument document;
    // What the replaced writer returns. An empty optional stands for files that could not be
    // written, which is different from a report saying that nothing was written.
    std::optional<OrvaneImportReport> kalmetReport;
    QStringList kalmetCalls;
    ProjectExport exporter{document, &window, [this](QvnProject&, const QString& path) {
                               kalmetCalls.append(path);
                               return kalmetReport;
                           }};
    // The answer of the file dialog. It starts empty, and an empty path means the user cancelled.
    QString chosen;
    // The name and the explanation passed to the latest file dialog. They are overwritten by the
    // next one, so they must be checked before another run.
    std::optional<QString> proposed;
    std::optional<QString> message;
    std::vector<Alert> alerts;
    QStringList askedToReplace;
    bool replace = true;
    int beeps = 0;

    // dialogs() gives a reference into the exporter, so the assignments below take effect for the
    // runs that follow. The functions capture the fixture, and a copy of them still records here.
    void SetUp() override {
        ProjectExport::Dialogs& dialogs = exporter.dialogs();
        dialogs.chooseTarget = [this](QWidget*, const QString& name,
                                      const std::optional<QString>& text) {
            proposed = name;
            message = text;
            return chosen;
        };
        dialogs.alert = [this](QWidget*, const QString& title, const QString& text,
                               const QString& details) {
            alerts.push_back({title, text, details});
        };
        dialogs.confirmReplace = [this](QWidget*, const QStringList& files) {
            askedToReplace = files;
            return replace;
        };
        dialogs.beep = [this] { ++beeps; };
    }

    // Fills the existing document instead of making a new one, because the exporter was built with
    // this document. The project read from the text is a temporary that lives until the end of the
    // statement, long enough for its tree to be taken over.
    void load(const char* xml) {
        document.project().replaceContents(*QvnProject::read(xml).root());
    }
    CompiledProgram compiled() { return compileProject(document.project()); }
};

// The folder and the last extension are dropped and the extension of the kind is added. For
// v1.2.jzt only .jzt goes, which gives v1.2.kvp and not v1.kvp. A document without a file is
// called projekt.
TEST(ProjectExportTest, ProposesTheDocumentsNameWithTheKindsExtension) {
    struct Case {
        std::optional<QString> file;
        ExportKind kind;
        const char* name;
    } const cases[] = {
        {std::nullopt, ExportKind::variables, "projekt.csv"},
        {std::nullopt, ExportKind::kalmet, "projekt.kvp"},
        {QStringLiteral("/home/ucitel/Semafor.jzt"), ExportKind::qvn, "Semafor.qvn"},
        {QStringLiteral("/home/ucitel/Semafor.qvn"), ExportKind::binary, "Semafor.bin"},
        {QStringLiteral("/home/ucitel/v1.2.jzt"), ExportKind::kalmet, "v1.2.kvp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProjectExport::proposedName(c.file, c.kind), QString::fromUtf8(c.name));
    }
}

TEST_F(ExportFixture, WritesTheImageTheVariablesAndTheOlderFormat) {
    load(goodXml);
    const CompiledProgram program = compiled();
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(program.errors.empty()) << program.errors.front();

    chosen = dir.filePath("program.bin");
    exporter.run(ExportKind::binary);
    EXPECT_EQ(proposed, QStringLiteral("projekt.bin"));
    // A binary needs no explanation in the dialog, whereas the older format below brings one.
    EXPECT_EQ(message, std::nullopt);
    const QByteArray image = readAll(chosen);
    // QByteArray holds plain chars, so the bytes are converted to unsigned ones before they are
    // compared with the image.
    EXPECT_EQ(std::vector<std::uint8_t>(image.begin(), image.end()), program.image);

    chosen = dir.filePath("promenne.csv");
    exporter.run(ExportKind::variables);
    const std::vector<std::uint8_t> variables =
        VariableExport::fileData(document.project(), program);
    const QByteArray written = readAll(chosen);
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), variables);

    chosen = dir.filePath("stary.qvn");
    exporter.run(ExportKind::qvn);
    // The optional is tested first because it would be empty if the dialog had been given no text.
    EXPECT_TRUE(message && message->startsWith(QStringLiteral("Projekt ve formátu Fenwor.")));
    const QByteArray qvn = readAll(chosen);
    EXPECT_TRUE(qvn.contains("<QVN_PROJ"));
    // goodXml contains this section, so its absence shows that the export leaves it out.
    EXPECT_FALSE(qvn.contains("TARVIK_BREADBOARD"));

    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(beeps, 0);
    // Three runs must leave exactly three files, with no temporary file beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);

    // A saved document proposes its own name in its own folder.
    ASSERT_EQ(document.saveAs(dir.filePath("Semafor.jzt")), std::nullopt);
    // An empty answer cancels the export, so this run records the proposed path and writes
    // nothing.
    chosen.clear();
    exporter.run(ExportKind::qvn);
    EXPECT_EQ(proposed, dir.filePath("Semafor.qvn"));
}

TEST_F(ExportFixture, RefusesTheCompiledFormsOfAProgramWithErrors) {
    load(badXml);
    ASSERT_FALSE(compiled().errors.empty());
    for (const ExportKind kind : {ExportKind::binary, ExportKind::variables}) {
        // The records pile up over the loop, so they are cleared to make the count below speak of
        // this kind alone.
        alerts.clear();
        chosen = dir.filePath(ProjectExport::proposedName(std::nullopt, kind));
        exporter.run(kind);
        EXPECT_FALSE(QFile::exists(chosen));
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, QStringLiteral("Program obsahuje chyby"));
        // The alert has to quote the first error of the compiler. The project is compiled again
        // here, which gives the same error because nothing has changed it.
        EXPECT_TRUE(alerts[0].text.contains(QString::fromStdString(compiled().errors.front())));
    }
    // The older editor's format holds no program, so it is written all the same.
    chosen = dir.filePath("projekt.qvn");
    exporter.run(ExportKind::qvn);
    EXPECT_TRUE(QFile::exists(chosen));
}

TEST_F(ExportFixture, CancelOrAFailedWriteLeaveTheOldFile) {
    load(goodXml);
    // Nothing has been chosen yet, so this is the cancelled dialog: it stays silent and is not
    // treated as a failure.
    exporter.run(ExportKind::qvn);
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(alerts.empty());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // The folder chybi is never created, so the file cannot be opened for writing and the user
    // hears one beep.
    chosen = dir.filePath("chybi/projekt.qvn");
    exporter.run(ExportKind::qvn);
    EXPECT_EQ(beeps, 1);

    // A write that fails midway must not leave a cut file where a good one was.
    chosen = dir.filePath("ro/projekt.bin");
    ASSERT_TRUE(QDir(dir.path()).mkdir("ro"));
    QFile old(chosen);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    QFile::setPermissions(dir.filePath("ro"), QFile::ReadOwner | QFile::ExeOwner);
    exporter.run(ExportKind::binary);
    // The write permission is given back so that the temporary directory can delete the file
    // inside when it is destroyed.
    QFile::setPermissions(dir.filePath("ro"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (QFileInfo(dir.filePath("ro")).isWritable()) {
        return; // running with rights that ignore the folder's mode
    }
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(readAll(chosen), QByteArray("old"));
}

TEST_F(ExportFixture, KalmetReportsWhatTheConversionSays) {
    load(goodXml);
    // The text expected for each kind of result: the folder when writing failed, a fixed sentence
    // when the report has no lines, and otherwise its lines joined by line breaks. The title also
    // separates a report that wrote files from one that wrote nothing.
    struct Case {
        std::optional<OrvaneImportReport> report;
        const char* title;
        QString text;
    } const cases[] = {
        {std::nullopt, "Soubory pro Kalmet se nepodařilo zapsat", dir.path()},
        {OrvaneImportReport{{}, 3, 0, true}, "Vyexportováno pro Kalmet",
         QStringLiteral("Všechny prvky vizualizace se převedly.")},
        {OrvaneImportReport{{"Tlačítko 1 vynecháno", "Graf vynechán"}, 3, 2, true},
         "Vyexportováno pro Kalmet", QStringLiteral("Tlačítko 1 vynecháno\nGraf vynechán")},
        {OrvaneImportReport::nothingWritten("Program zatím nemá žádné signály, soubory pro "
                                            "Kalmet nevznikly."),
         "Pro Kalmet se nic nevyexportovalo",
         QStringLiteral("Program zatím nemá žádné signály, soubory pro Kalmet nevznikly.")},
    };
    chosen = dir.filePath("scada.kvp");
    for (const Case& c : cases) {
        alerts.clear();
        kalmetReport = c.report;
        exporter.run(ExportKind::kalmet);
        EXPECT_EQ(message, QStringLiteral("Vedle .kvp vzniknou i tabulky signálů .dbf a .csv pro "
                                          "Kalmet."));
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_EQ(alerts[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(alerts[0].text, c.text);
    }
    // One call for each of the four cases, each with the path exactly as it was chosen.
    EXPECT_EQ(kalmetCalls, QStringList(4, chosen));
    EXPECT_EQ(kalmetFiles(chosen),
              (QStringList{chosen, dir.filePath("scada.dbf"), dir.filePath("scada.csv")}));
}

TEST_F(ExportFixture, KalmetAsksBeforeReplacingTheTablesBesideTheChosenFile) {
    load(goodXml);
    kalmetReport = OrvaneImportReport{{}, 1, 0, true};
    chosen = dir.filePath("scada.kvp");
    // Opening for writing is enough to create the files. The .dbf table is left out on purpose, so
    // the question must name the .csv alone.
    for (const char* name : {"scada.kvp", "scada.csv"}) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    replace = false;
    exporter.run(ExportKind::kalmet);
    // The panel has already asked about the chosen file itself.
    EXPECT_EQ(askedToReplace, QStringList{dir.filePath("scada.csv")});
    // A refusal stops the export before the writer is called, and no alert follows because the
    // user made the choice.
    EXPECT_TRUE(kalmetCalls.isEmpty());
    EXPECT_TRUE(alerts.empty());

    replace = true;
    exporter.run(ExportKind::kalmet);
    // The refused run added no call, so the total is one after the accepted run.
    EXPECT_EQ(kalmetCalls.size(), 1);
}

// The core's export behind the shell: nothing without a visualisation, the program's first
// error when it has errors, else the three files beside the chosen one.
TEST(KalmetExportTest, ExportsTheSetOrNamesTheProgramsFirstError) {
    QTemporaryDir dir;
    // goodXml has no visualisation, so the result is an empty optional although the program itself
    // compiles.
    QvnProject plain = QvnProject::read(goodXml);
    EXPECT_FALSE(writeKalmetFiles(plain, dir.filePath("a.kvp")).has_value());

    // badXml does hold a visualisation, if one without pages. That takes it past the first
    // condition and on to the compiler's errors.
    QvnProject faulty = QvnProject::read(badXml);
    const std::optional<OrvaneImportReport> refused =
        writeKalmetFiles(faulty, dir.filePath("a.kvp"));
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->written);
    ASSERT_EQ(refused->lines.size(), 1u);
    EXPECT_EQ(refused->lines[0], "Program obsahuje chyby (" +
                                     compileProject(faulty).errors.front() +
                                     "), soubory pro Kalmet nevznikly.");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    QvnProject good = QvnProject::read(adderXml());
    good.setOrvaneDocument(visualisation());
    const std::optional<OrvaneImportReport> report = writeKalmetFiles(good, dir.filePath("b.kvp"));
    ASSERT_TRUE(report);
    EXPECT_TRUE(report->written);
    // QDir sorts by name, which is why the order differs from that of kalmetFiles.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"b.csv", "b.dbf", "b.kvp"}));
    EXPECT_FALSE(good.root()->findChild("COMMUNICATION")) << "the open project does not change";
}

// The whole road from the command: the files appear and the alert shows the first 20 lines,
// the rest in its details.
TEST_F(ExportFixture, KalmetExportOfAVisualisationWritesTheFilesAndShowsItsReport) {
    document.project().replaceContents(*QvnProject::read(adderXml()).root());
    // Each of the 25 charts gives one line in the report and the bound value gives none. Lines g0
    // to g19 fill the alert, and g20 to g24 are the five left for the details.
    document.project().setOrvaneDocument(visualisation(25));
    // Without a third argument the exporter uses its real writer. It borrows the dialogs of the
    // fixture, so the path and the alerts still pass through the fixture's fields.
    ProjectExport real(document, &window);
    real.dialogs() = exporter.dialogs();
    chosen = dir.filePath("scada.kvp");
    real.run(ExportKind::kalmet);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{"scada.csv", "scada.dbf", "scada.kvp"}));
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, QStringLiteral("Vyexportováno pro Kalmet"));
    const QStringList shown = alerts[0].text.split('\n');
    const QStringList details = alerts[0].details.split('\n');
    EXPECT_EQ(shown.size(), kalmetShownLines);
    EXPECT_EQ(details.size(), 5);
    EXPECT_EQ(shown[0], QStringLiteral("Prvek g0 (chart) Kalmet neumí, ve Kalmetu chybí."));
    EXPECT_EQ(details.back(), QStringLiteral("Prvek g24 (chart) Kalmet neumí, ve Kalmetu chybí."));
}

} // namespace
} // namespace tarvik
