/*
 * Runs the import command from file choice to final message and checks what it leaves in the
 * document. The file dialog and the alerts are replaced by callbacks, so a test sets the chosen
 * path, starts the command, waits for its finished signal and then reads the recorded alerts. A
 * successful import has to be one revision and one undo step; a failed or cancelled one must leave
 * the stored visualisation text, the revision and the undo stack as they were.
 */
#include "window/KalmetImportCommand.h"

#include "shell/QvnDocument.h"

#include <QFile>
#include <QMainWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace tarvik {
namespace {

struct Alert {
    QString title;
    QString text;
    QString details;
};

// The command on a window whose dialogs are recorded; the work runs on the thread pool and the
// test waits for the command's own signal, never for a time.
class KalmetImportCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window is the command's parent and deletes it, so the fixture holds only a plain
        // pointer.
        command = new KalmetImportCommand(&window);
        // Reads the member when the command asks, so a test may set the path at any time before
        // run().
        command->dialogs().chooseFile = [this](QWidget*) { return chosen; };
        command->dialogs().alert = [this](QWidget*, const QString& title, const QString& text,
                                          const QString& details) {
            alerts.push_back({title, text, details});
        };
        // The "keep" entry marks the old visualisation, so a replaced document can't pass for the
        // old one. It is set directly on the project, which leaves the undo stack empty, and the
        // revision is noted only afterwards.
        const std::string existing = R"({"version":1,"pages":[],"keep":true})";
        document.project().setOrvaneDocument(
            std::vector<std::uint8_t>(existing.begin(), existing.end()));
        revision = document.revision();
    }

    // The file is closed when the function returns, so its content is written out before an import
    // reads it. An existing file of that name is overwritten.
    QString write(const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    void runAndWait(const QString& path) {
        chosen = path;
        // The spy has to exist before run(), or a signal sent during the call would be missed. In
        // that case wait() must be skipped, since it counts only signals that arrive after it
        // starts.
        QSignalSpy finished(command, &KalmetImportCommand::finished);
        command->run(document);
        if (finished.isEmpty()) {
            ASSERT_TRUE(finished.wait(60'000));
        }
        EXPECT_FALSE(command->running());
    }

    // Compares the text character by character, so even a rewrite with the same meaning would
    // fail.
    void expectUnchanged() {
        EXPECT_EQ(document.revision(), revision);
        EXPECT_EQ(document.undoStack()->count(), 0);
        ASSERT_NE(document.project().orvaneText(), nullptr);
        EXPECT_EQ(*document.project().orvaneText(), R"({"version":1,"pages":[],"keep":true})");
    }

    QTemporaryDir dir;
    QMainWindow window;
    KalmetImportCommand* command = nullptr;
    QvnDocument document;
    std::int64_t revision = 0;
    QString chosen;
    std::vector<Alert> alerts;
};

TEST_F(KalmetImportCommandTest, ImportIsOneUndoStepWithItsReport) {
    const QString kvp = write("hala.kvp", "object P: TVizProject\r\n"
                                          "  object L: TLabel\r\n    DataVizItem.Signal = 4\r\n"
                                          "  end\r\n"
                                          "end\r\n");
    // The table is found by sharing the project's base name. It gives signal 4 the name Tank,
    // which the message can then show although the Tarvik project has no such signal.
    write("hala.csv", "ID;NAME\r\n4;Tank\r\n");
    runAndWait(kvp);
    EXPECT_EQ(document.revision(), revision + 1);
    ASSERT_EQ(document.undoStack()->count(), 1);
    EXPECT_EQ(document.undoStack()->text(0), "Import z Kalmetu");
    ASSERT_NE(document.project().orvaneText(), nullptr);
    EXPECT_NE(document.project().orvaneText()->find(R"("type":"text")"), std::string::npos);
    ASSERT_EQ(alerts.size(), 1U);
    EXPECT_EQ(alerts[0].title, "Importováno z Kalmetu");
    EXPECT_EQ(alerts[0].text, "Signál 4 (Tank) v projektu Tarviku nenajdu.");
    EXPECT_TRUE(alerts[0].details.isEmpty());

    document.undoStack()->undo();
    EXPECT_EQ(*document.project().orvaneText(), R"({"version":1,"pages":[],"keep":true})");
}

TEST_F(KalmetImportCommandTest, WithoutATableItSaysSoAndLongReportsMoveToDetails) {
    QByteArray form = "object P: TVizProject\r\n";
    // The missing table gives one line and the 25 memos one each, 26 in all. The first 20 stay in
    // the text, up to M18, and the remaining 6, M19 to M24, go to the details.
    for (int i = 0; i < 25; ++i) {
        form += "  object M" + QByteArray::number(i) + ": TMemo\r\n  end\r\n";
    }
    runAndWait(write("velky.kvp", form + "end\r\n"));
    ASSERT_EQ(alerts.size(), 1U);
    const QStringList shown = alerts[0].text.split('\n');
    ASSERT_EQ(shown.size(), 20);
    EXPECT_EQ(shown[0], "Tabulka signálů (.dbf ani .csv) vedle projektu chybí, prvky zůstanou "
                        "bez signálů.");
    EXPECT_EQ(shown[1], "Prvek TMemo (M0) zatím neumím převést.");
    EXPECT_EQ(alerts[0].details.split('\n').size(), 6);
    EXPECT_EQ(alerts[0].details.split('\n').back(), "Prvek TMemo (M24) zatím neumím převést.");
}

TEST_F(KalmetImportCommandTest, BrokenMissingOrNonFiniteInputChangesNothing) {
    struct Case {
        QByteArray kvp;
        QString text;
    };
    const Case cases[] = {
        {"object P: TVizProject\r\n  Left = 1\r\n",
         "Soubor ze Kalmeta se nepodařilo přečíst: unexpected(\"end\", line: 3)."},
        {"object P: T\r\n object M: TAnalogMeter\r\n  Max = 1e999\r\n end\r\nend\r\n",
         "Dokument vizualizace se nepodařilo uložit (obsahuje číslo, které není konečné), "
         "projekt zůstal beze změny."},
    };
    for (const Case& c : cases) {
        alerts.clear();
        runAndWait(write("broken.kvp", c.kvp));
        expectUnchanged();
        ASSERT_EQ(alerts.size(), 1U);
        EXPECT_EQ(alerts[0].title, "Z Kalmetu se nic nenaimportovalo");
        EXPECT_EQ(alerts[0].text, c.text);
    }
    alerts.clear();
    runAndWait(dir.filePath("chybi.kvp"));
    expectUnchanged();
    ASSERT_EQ(alerts.size(), 1U);
    EXPECT_EQ(alerts[0].title, "Z Kalmetu se nic nenaimportovalo");
    // Only the start of the message is compared; the reason that follows is left open.
    EXPECT_TRUE(alerts[0].text.startsWith("Soubor chybi.kvp se nepodařilo přečíst: "))
        << alerts[0].text.toStdString();
}

TEST_F(KalmetImportCommandTest, UnreadableTableImportsWithoutSignals) {
    const QString kvp = write("t.kvp", "object P: T\r\nend\r\n");
    // Both tables are present, and the broken .dbf is the one reported. The readable .csv isn't
    // used in its place, yet the import still counts as done.
    write("t.dbf", "not a table");
    write("t.csv", "ID;NAME\r\n1;a\r\n");
    runAndWait(kvp);
    ASSERT_EQ(alerts.size(), 1U);
    EXPECT_EQ(alerts[0].title, "Importováno z Kalmetu");
    EXPECT_EQ(alerts[0].text, "Tabulka signálů t.dbf se nedá přečíst, prvky zůstanou bez signálů.");
    EXPECT_EQ(document.undoStack()->count(), 1);
}

// Zrušit stops the import: whatever the work had done by then is dropped.
TEST_F(KalmetImportCommandTest, CancelLeavesTheDocument) {
    chosen = write("c.kvp", "object P: T\r\n object L: TLabel\r\n end\r\nend\r\n");
    QSignalSpy finished(command, &KalmetImportCommand::finished);
    // runAndWait() can't be used here, because the button has to be clicked between the start and
    // the wait.
    command->run(document);
    auto* progress = window.findChild<QProgressDialog*>();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->labelText(), "Načítám projekt z Kalmetu…");
    EXPECT_EQ(progress->windowModality(), Qt::WindowModal);
    auto* cancelButton = progress->findChild<QPushButton*>();
    ASSERT_NE(cancelButton, nullptr);
    EXPECT_EQ(cancelButton->text(), "Zrušit");
    // No events are processed between run() and this click, so the import can't have delivered its
    // result yet. The finished signal is expected later, from the event loop.
    cancelButton->click();
    ASSERT_TRUE(finished.wait(60'000));
    expectUnchanged();
    EXPECT_TRUE(alerts.empty());
}

TEST_F(KalmetImportCommandTest, ChoosingNothingDoesNothing) {
    QSignalSpy finished(command, &KalmetImportCommand::finished);
    chosen.clear();
    command->run(document);
    // With no file chosen the command ends inside run(): nothing is running, and no finished
    // signal is sent either.
    EXPECT_FALSE(command->running());
    EXPECT_TRUE(finished.isEmpty());
    expectUnchanged();
}

} // namespace
} // namespace tarvik
