/*
 * Exercises path-based lookup, autosave, reload and close of open documents against a real
 * Application holding one project window. The fixture opens a sample project and saves it under a
 * temporary directory, so whatever a test writes lands in that copy. Tests change the project's
 * COMMENT attribute through edit(), act on the file path, and then compare the document in memory
 * with the file on disk. The helper document() takes the first open window, so it needs one to be
 * open.
 */
#include "window/ShellCloudDocuments.h"

#include "app/ProjectWindowsSupport.h"
#include "app/ShellTestSupport.h"

#include "settings/SettingsStore.h"
#include "shell/Application.h"
#include "shell/DocumentController.h"
#include "shell/QvnDocument.h"
#include "window/ProjectWindow.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

/// A project window on a native copy of the fixture project.
class ShellCloudDocumentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<SettingsStore>(dir.filePath("settings.json").toStdString());
        application = std::make_unique<Application>(*settings);
        // Counts each question and answers cancel, so a close that did ask would show up both in
        // the counter and as a window that stays open.
        application->documents().dialogs().askToSave = [this](QWidget*, const QString&) {
            ++asked;
            return DocumentController::SaveChoice::cancel;
        };
        ASSERT_EQ(application->documents().openFile(test::dataFile("shell/semafor.qvn")),
                  std::nullopt);
        path = dir.filePath("Semafor.jzt");
        ASSERT_EQ(document().saveAs(path), std::nullopt);
    }
    void TearDown() override {
        for (ProjectWindow* window : test::projectWindows(application->documents())) {
            window->closeWithoutSaving();
        }
        QApplication::processEvents();
        // Objects released with deleteLater() are flushed explicitly here, because processEvents()
        // may leave such events queued outside a running event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QvnDocument& document() const { return test::projectWindows(application->documents()).front()->document(); }
    void edit(const char* value) {
        // The copy has to be taken before the attribute changes: it is the state the undo step is
        // given to return to.
        auto before = document().project().root()->copy();
        document().project().root()->setAttribute(value, "COMMENT");
        document().registerUndo(std::move(before), QStringLiteral("Změna"));
    }

    // Members are destroyed in reverse order, so the application goes before the settings it
    // refers to, and both go before the directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Application> application;
    ShellCloudDocuments documents() { return ShellCloudDocuments(application->documents()); }
    QString path;
    int asked = 0;
};

TEST_F(ShellCloudDocumentsTest, FindsTheDocumentByItsStandardisedPathAndItsEdits) {
    ShellCloudDocuments cloud = documents();
    // Resolves to the saved path by text alone. The folder x is never created, so a lookup that
    // asked the file system to resolve it would find nothing.
    const QString roundabout = dir.path() + QStringLiteral("/./x/../Semafor.jzt");
    EXPECT_TRUE(cloud.isOpen(roundabout));
    EXPECT_FALSE(cloud.isOpen(dir.filePath("Jiný.jzt")));
    EXPECT_FALSE(cloud.isEdited(path));
    edit("a");
    EXPECT_TRUE(cloud.isEdited(roundabout));

    // An autosave writes the document to its own file, as saving does.
    EXPECT_TRUE(cloud.autosave(path));
    EXPECT_FALSE(cloud.isEdited(path));
    EXPECT_EQ(std::unique_ptr<QvnDocument>(QvnDocument::open(path))
                  ->project()
                  .root()
                  ->attribute("COMMENT"),
              "a");
    // A path with no open document makes autosave report false.
    EXPECT_FALSE(cloud.autosave(dir.filePath("Jiný.jzt")));
}

TEST_F(ShellCloudDocumentsTest, ReloadTakesTheFileAsAnotherWriterLeftIt) {
    ShellCloudDocuments cloud = documents();
    edit("written elsewhere");
    // Puts "written elsewhere" on disk; the undos below then take the document in memory back past
    // that edit, so memory and file disagree when reload runs.
    ASSERT_EQ(document().saveAs(path), std::nullopt);
    edit("here");
    document().undoStack()->undo();
    document().undoStack()->undo();
    const auto revision = document().revision();
    EXPECT_TRUE(cloud.reload(path));
    EXPECT_EQ(document().project().root()->attribute("COMMENT"), "written elsewhere");
    EXPECT_FALSE(document().isModified());
    EXPECT_FALSE(document().undoStack()->canUndo());
    // Reloading must count as a change, so the revision rises instead of being reset with the undo
    // history.
    EXPECT_GT(document().revision(), revision);

    // With the file gone, reload reports failure and keeps the content already loaded.
    QFile(path).remove();
    EXPECT_FALSE(cloud.reload(path));
    EXPECT_EQ(document().project().root()->attribute("COMMENT"), "written elsewhere");
}

TEST_F(ShellCloudDocumentsTest, CloseAsksNothingAndSavesNothing) {
    ShellCloudDocuments cloud = documents();
    edit("unsaved");
    cloud.close(path);
    QApplication::processEvents();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(application->documents().windows().isEmpty());
    // Reopening from disk finds no COMMENT at all, which shows that the edit was dropped rather
    // than quietly saved.
    EXPECT_FALSE(std::unique_ptr<QvnDocument>(QvnDocument::open(path))
                     ->project()
                     .root()
                     ->attribute("COMMENT"));
}

} // namespace
} // namespace tarvik
