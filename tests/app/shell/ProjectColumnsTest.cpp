/*
 * Checks the column layout of the project window: which columns are visible for a given editor
 * state, and which pages the tabs list. Visibility is driven by changing the shared state, and the
 * tabs by registering an undo step or changing an option, without calling the columns to refresh.
 */
#include "shell/ProjectColumns.h"

#include "settings/SettingsStore.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/Inspector.h"
#include "shell/LibraryPalette.h"
#include "shell/PageTabs.h"
#include "shell/QvnDocument.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

struct ColumnsFixture : ::testing::Test {
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath("settings.json").toStdString()};
    EditorOptions options{settings};
    QvnDocument document;
    EditorState state;
    // Nothing here deletes the label; it becomes part of the columns' widget tree, as its
    // visibility below shows, and is destroyed with them.
    QLabel* program = new QLabel("program");
    ProjectColumns columns{document, state, options, program};
};

TEST_F(ColumnsFixture, VisualisationHidesTheLibraryAndTheInspector) {
    columns.resize(1400, 800);
    columns.show();
    EXPECT_TRUE(columns.library()->isVisible());
    EXPECT_TRUE(columns.inspector()->isVisible());
    EXPECT_TRUE(program->isVisible());

    state.setShowOrvane(true);
    EXPECT_FALSE(columns.library()->isVisible());
    EXPECT_FALSE(columns.inspector()->isVisible());
    EXPECT_FALSE(program->isVisible());
    // The user's own choice stays switched on while the visualisation hides the inspector, which
    // lets it reappear afterwards.
    EXPECT_TRUE(state.showInspector());

    state.setShowOrvane(false);
    EXPECT_TRUE(columns.library()->isVisible());
    EXPECT_TRUE(columns.inspector()->isVisible());
    EXPECT_TRUE(columns.pageTabs()->isVisible());

    state.setShowInspector(false);
    EXPECT_FALSE(columns.inspector()->isVisible());
    EXPECT_GE(columns.library()->width(), 200);
}

TEST_F(ColumnsFixture, TabsListThePagesAfterEveryChangeAndTheHiddenOnesByTheOption) {
    QvnProject& project = document.project();
    const QStringList start = columns.pageTabs()->pages();
    // The copy must be taken before the edits, because it is the state that the undo step returns
    // to.
    XmlNodePtr before = project.root()->copy();
    project.addPage(std::string("Skrytý"));
    project.setPageHidden("Skrytý", true);
    project.addPage(std::string("*Kód"));
    // The page just added is the last one. Once it carries code it stays out of the tabs under
    // both settings, while the hidden page follows the option.
    project.pages().back().node->setAttribute(std::string("y = x0"), "TARVIK_CODE");
    document.registerUndo(std::move(before), "Nový list");
    EXPECT_EQ(columns.pageTabs()->pages(), start);

    options.setShowHiddenPages(true);
    EXPECT_EQ(columns.pageTabs()->pages(), start + QStringList{"Skrytý"});
    options.setShowHiddenPages(false);
    EXPECT_EQ(columns.pageTabs()->pages(), start);
}

} // namespace
} // namespace tarvik
