/*
 * Checks which columns and panels of a project window are shown, in what order and at what size,
 * as the editor state changes. The tests switch flags on the state and look at the widgets of
 * ProjectColumns, which has to follow without being called itself. Further tests cover the life of
 * the visualisation's web view, the height the board opens at, the page tabs and the choice of a
 * board's look from its profile. Visibility can be read only after the columns are shown, and
 * sizes only after pending events are processed.
 */
#include "window/ProjectColumns.h"

#include "addons/AddonBoardSlot.h"
#include "addons/Addons.h"
#include "ai/AIChatView.h"
#include "catalog/BlockCatalog.h"
#include "connection/BoardConnections.h"
#include "project/QvnProject.h"
#include "simulator/Simulator.h"
#include "simulator/SimulatorBuilder.h"
#include "app/ControlledEditorState.h"
#include "connection/BoardConnections.h"
#include "settings/SettingsStore.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/LibraryPalette.h"
#include "shell/PageTabs.h"
#include "shell/QvnDocument.h"
#include "signals/GraphPanel.h"
#include "signals/ScopePanel.h"
#include "window/BoardPanel.h"
#include "window/BreadboardAttachment.h"
#include "visualisation/OrvaneWebView.h"
#include "window/Inspector.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// The order of the members matters: each is built from those above it, and the columns come last
// because they take references to nearly all the others. They are therefore also the first to be
// destroyed.
struct ColumnsFixture : ::testing::Test {
    QTemporaryDir dir;
    SettingsStore settings{dir.filePath("settings.json").toStdString()};
    EditorOptions options{settings};
    QvnDocument document;
    test::ControlledEditorState state;
    BreadboardAttachment breadboard;
    BoardConnections connections{settings, state.sim(), document};
    // Handed over to the columns, which place it among their panels; the fixture doesn't delete
    // it.
    QLabel* program = new QLabel("program");
    Addons addons{Addons::Setup{}};
    ProjectColumns columns{document, state, options, breadboard, connections, addons, program};

    // Lists the panels in stacking order. isVisible() is also false while a parent is hidden, so
    // the columns have to be shown first.
    QList<QWidget*> shownPanels() {
        QList<QWidget*> shown;
        for (int i = 0; i < columns.panels()->count(); ++i) {
            if (columns.panels()->widget(i)->isVisible()) {
                shown.append(columns.panels()->widget(i));
            }
        }
        return shown;
    }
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
    // The visualisation hides the inspector but leaves the user's own setting alone, and that is
    // how the inspector comes back below.
    EXPECT_TRUE(state.showInspector());

    state.setShowOrvane(false);
    EXPECT_TRUE(columns.library()->isVisible());
    EXPECT_TRUE(columns.inspector()->isVisible());
    EXPECT_TRUE(columns.pageTabs()->isVisible());

    state.setShowInspector(false);
    EXPECT_FALSE(columns.inspector()->isVisible());
    EXPECT_GE(columns.library()->width(), 200);
}

TEST_F(ColumnsFixture, PanelsStackBelowTheProgramInTheirOwnOrder) {
    columns.resize(1400, 1200);
    columns.show();
    EXPECT_EQ(shownPanels(), QList<QWidget*>{program});
    EXPECT_FALSE(columns.aiPanel()->isVisible());

    // Switched on in a different order from the one expected below, so the positions can't simply
    // follow the order of switching.
    state.setShowBoard(true);
    state.setShowGraph(true);
    state.setShowScope(true);
    // The layout is settled only once events are processed; positions and heights read earlier
    // could be stale.
    QApplication::processEvents();
    const QList<QWidget*> all{program, columns.graphPanel(), columns.scopePanel(),
                              columns.boardSlot()};
    EXPECT_EQ(shownPanels(), all);
    // The positions are mapped to the columns' coordinates, because the panels needn't share a
    // parent.
    for (int i = 1; i < all.size(); ++i) {
        EXPECT_LT(all[i - 1]->mapTo(&columns, QPoint()).y(), all[i]->mapTo(&columns, QPoint()).y());
    }
    EXPECT_GE(program->height(), 200);
    EXPECT_GE(columns.graphPanel()->height(), 180);
    EXPECT_GE(columns.scopePanel()->height(), 220);
    EXPECT_GE(columns.boardPanel()->height(), 160);

    state.setShowGraph(false);
    EXPECT_EQ(shownPanels(),
              (QList<QWidget*>{program, columns.scopePanel(), columns.boardSlot()}));

    // The chat stays at the right edge of the middle, also beside the visualisation.
    state.setShowAI(true);
    QApplication::processEvents();
    EXPECT_TRUE(columns.aiPanel()->isVisible());
    EXPECT_EQ(columns.aiPanel()->width(), 340);
    EXPECT_GT(columns.aiPanel()->mapTo(&columns, QPoint()).x(),
              program->mapTo(&columns, QPoint()).x());
    state.setShowOrvane(true);
    EXPECT_TRUE(columns.aiPanel()->isVisible());
    EXPECT_TRUE(columns.visualisation()->isVisible());
    EXPECT_FALSE(columns.boardPanel()->isVisible());
}

TEST_F(ColumnsFixture, TheVisualisationsViewLivesWhileItIsShown) {
    EXPECT_EQ(columns.orvaneView(), nullptr);
    state.setShowOrvane(true);
    // A QPointer becomes null when its object is deleted. As no events are processed after the
    // switch below, the view has to be deleted at once and not by deleteLater().
    QPointer<OrvaneWebView> view = columns.orvaneView();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->parentWidget(), columns.visualisation());
    state.setShowOrvane(false);
    EXPECT_FALSE(view) << "leaving the visualisation takes its page down";
    EXPECT_EQ(columns.orvaneView(), nullptr);
}

TEST_F(ColumnsFixture, TheProgramViewCanBeReplaced) {
    auto* canvas = new QLabel("canvas");
    columns.setProgram(canvas);
    EXPECT_EQ(columns.program(), canvas);
    EXPECT_EQ(columns.panels()->indexOf(canvas), 0);
    // The program, the graph, the scope and the board slot make four, so the old view has been
    // taken out and not just covered by the new one.
    EXPECT_EQ(columns.panels()->count(), 4);
}

TEST_F(ColumnsFixture, BoardPanelShowsTheBoardOnlyOnceTheBreadboardIsBound) {
    state.setShowBoard(true);
    columns.show();
    // Being shown isn't enough: the panel stays without a board until the breadboard is attached
    // to the document.
    EXPECT_FALSE(columns.boardPanel()->hasBoard());
    breadboard.attach(document);
    EXPECT_TRUE(columns.boardPanel()->hasBoard());
}

TEST_F(ColumnsFixture, TheBoardOpensAtTheHeightItNeedsUpToHalfTheColumn) {
    QFile file(QStringLiteral(TARVIK_TEST_DATA_DIR "/simulation/board.qvn"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file's contents replace those of the document the columns already hold, so their
    // references stay valid.
    document.project().replaceContents(
        *QvnProject::read(std::string_view(bytes.constData(), std::size_t(bytes.size()))).root());
    breadboard.attach(document);
    std::unique_ptr<Simulator> sim =
        SimulatorBuilder::build(document.project(), BlockCatalog::shared());
    sim->step(0);
    // A running simulation shows the whole board with its knobs.
    columns.boardPanel()->setSimulation(
        [&sim]() -> std::optional<VirtualBoard::Snapshot> {
            return std::optional(VirtualBoard::snapshot(*sim));
        },
        [&sim](const std::function<void(Simulator&)>& action) { action(*sim); });
    // The taller window leaves more room for the full needed height, the lower one brings in the
    // limit of half the column.
    for (const int height : {1400, 700}) {
        columns.resize(1400, height);
        columns.show();
        QApplication::processEvents();
        // Switched on only after the new size has settled, because the opening height is worked
        // out from the column as it is then.
        state.setShowBoard(true);
        QApplication::processEvents();
        const int needed = columns.boardPanel()->neededHeight();
        EXPECT_GT(needed, 160) << "the knobs need more than the panel's least height";
        // The panel must get the smaller of its need and half the column, less 2 pixels of
        // tolerance. In a column of 700, for example, a board needing 400 has to get at least 348.
        EXPECT_GE(columns.boardPanel()->height(),
                  std::min(needed, columns.panels()->height() / 2) - 2)
            << height;
        EXPECT_GE(columns.program()->height(), 200);
        // Closed again so that the next round tests an opening at its own height and not the
        // resizing of an open panel.
        state.setShowBoard(false);
        QApplication::processEvents();
    }
}

TEST(BoardPanelTest, LookFollowsTheCanonicalProfile) {
    struct Case {
        const char* profile;
        // The first part of a look is the canonical profile name, so "Tarvik Kappa" gives the look
        // of "Tarvik ZariZez". An unknown or empty name falls back to "Braxo-P".
        BoardPanel::Look look;
    } const cases[] = {
        {"Tarvik micro:bit", {"Tarvik micro:bit", false, false, true}},
        {"Tarvik Kappa", {"Tarvik ZariZez", false, true, false}},
        {"Tarvik ZariZez", {"Tarvik ZariZez", false, true, false}},
        {"Siemens LOGO! 8", {"Siemens LOGO! 8", false, false, false}},
        {"Braxo-P", {"Braxo-P", true, false, false}},
        {"Deska, kterou nikdo nezná", {"Braxo-P", true, false, false}},
        {"", {"Braxo-P", true, false, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BoardPanel::look(c.profile), c.look) << c.profile;
    }
}

TEST_F(ColumnsFixture, TabsListThePagesAfterEveryChangeAndTheHiddenOnesByTheOption) {
    QvnProject& project = document.project();
    const QStringList start = columns.pageTabs()->pages();
    // Taken before the pages are added, and registered after them, so that the tabs learn of all
    // the changes in one revision.
    XmlNodePtr before = project.root()->copy();
    project.addPage(std::string("Skrytý"));
    project.setPageHidden("Skrytý", true);
    project.addPage(std::string("*Kód"));
    // The page just added is the last one, so back() marks the right page as long as nothing is
    // added in between.
    project.pages().back().node->setAttribute(std::string("y = x0"), "TARVIK_CODE");
    document.registerUndo(std::move(before), "Nový list");
    EXPECT_EQ(columns.pageTabs()->pages(), start);

    options.setShowHiddenPages(true);
    // Only the hidden page appears. The option doesn't bring out the page holding code, which is
    // listed in neither case.
    EXPECT_EQ(columns.pageTabs()->pages(), start + QStringList{"Skrytý"});
    options.setShowHiddenPages(false);
    EXPECT_EQ(columns.pageTabs()->pages(), start);
}

} // namespace
} // namespace tarvik
