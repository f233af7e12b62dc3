/*
 * Checks how a window's title is built and how a window opened over a document ends. The title
 * comes from a call that needs no window; the second test opens a real one, feeds its coordinator
 * a page message and runs the event loop by hand.
 */
#include "visualisation/OrvaneWindow.h"

#include "app/ControlledEditorState.h"
#include "app/connection/ConnectionTestSupport.h"
#include "connection/BoardConnections.h"
#include "shell/QvnDocument.h"
#include "visualisation/OrvaneCoordinator.h"
#include "visualisation/OrvaneWebView.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

TEST(OrvaneWindowTest, TitlesNameTheDocument) {
    QTemporaryDir folder;
    QvnDocument unsaved;
    EXPECT_EQ(OrvaneWindow::title(unsaved, false), QString::fromUtf8("Orvane – vizualizace"));
    EXPECT_EQ(OrvaneWindow::title(unsaved, true), QStringLiteral("Orvane Panel"));

    // Just the last suffix is cut from the name: kotelna.v2.jzt gives kotelna.v2.
    const QString path = QDir(folder.path()).filePath(QStringLiteral("kotelna.v2.jzt"));
    ASSERT_FALSE(unsaved.saveAs(path));
    EXPECT_EQ(OrvaneWindow::title(unsaved, false), QString::fromUtf8("Orvane – kotelna.v2"));
}

TEST(OrvaneWindowTest, AWindowOfItsOwnRunsAndClosesOnTheExitOfItsPage) {
    QvnDocument document;
    test::ControlledEditorState state;
    connection_test::TemporarySettings settings;
    BoardConnections connections{settings.store, state.sim(), document};
    // QPointer turns null when the window is destroyed, so the final check never reads a dangling
    // pointer.
    QPointer<OrvaneWindow> window = OrvaneWindow::open(document, state, connections, false);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), QSize(1280, 800));
    EXPECT_EQ(window->view()->coordinator().currentMode(), "run");

    window->view()->coordinator().receive(nlohmann::json{{"t", "exit"}});
    EXPECT_TRUE(window) << "the window closes after the message, not inside it";
    QCoreApplication::processEvents();
    // processEvents() alone does not deliver a deferred deletion here, so it is sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
}

} // namespace
} // namespace tarvik
