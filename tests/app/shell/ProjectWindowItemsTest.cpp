/*
 * Opens a sample project through the application and checks two things in its window: that the
 * tooltips of the toolbar name shortcuts that really exist, and that the full-screen panel can be
 * left again. The fixture builds settings, application and window in that order and closes the
 * window without saving.
 */
#include "shell/ProjectWindow.h"

#include "ShellTestSupport.h"

#include "settings/SettingsStore.h"
#include "shell/Application.h"
#include "shell/DocumentController.h"
#include "shell/PlaceholderSheet.h"
#include "shell/ProjectToolbar.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

class ProjectWindowItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings live in the temporary directory, so the user's own are not touched. The
        // fields are declared so that the application is destroyed before the settings it refers
        // to.
        settings = std::make_unique<SettingsStore>(dir.filePath("settings.json").toStdString());
        application = std::make_unique<Application>(*settings);
        ASSERT_EQ(application->documents().openFile(test::dataFile("shell/semafor.qvn")),
                  std::nullopt);
        // value(0) gives a null pointer for an empty list, where indexing would fail, and the next
        // check reports it.
        window = application->documents().windows().value(0);
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override {
        // A real question about saving would wait for a user, so it is answered before the windows
        // close.
        application->documents().dialogs().askToSave = [](QWidget*, const QString&) {
            return DocumentController::SaveChoice::discard;
        };
        application->documents().closeAll();
        // No event loop runs between tests, so objects marked for later deletion are deleted here,
        // while the application still exists.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Application> application;
    ProjectWindow* window = nullptr;
};

TEST_F(ProjectWindowItemsTest, TooltipsNameTheKeysTheWindowReallyHas) {
    QList<QKeySequence> shortcuts;
    for (QAction* action : window->findChildren<QAction*>()) {
        shortcuts.append(action->shortcuts());
    }
    auto* toolbar = window->findChild<ProjectToolbar*>();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->item("board")->toolTip(),
              QString::fromUtf8("Režim bez hardwaru: virtuální deska se vstupy, výstupy a "
                                "displeji (Ctrl+Alt+B)"));
    EXPECT_EQ(toolbar->item("run")->toolTip(), "Spustit simulaci (Ctrl+R)");

    // Takes the last parenthesis at the very end of the tooltip: "Spustit simulaci (Ctrl+R)" gives
    // Ctrl+R.
    const QRegularExpression named(QStringLiteral("\\(([^()]+)\\)$"));
    int keysNamed = 0;
    for (QAction* action : toolbar->actions()) {
        const QString tip = action->toolTip();
        for (const char* foreign : {"⌘", "⌥", "⇧", "Mac"}) {
            EXPECT_FALSE(tip.contains(QString::fromUtf8(foreign))) << tip.toStdString();
        }
        const QRegularExpressionMatch match = named.match(tip);
        // A parenthesis without a plus sign is taken for ordinary words and not for a key.
        if (!match.hasMatch() || !match.captured(1).contains(QLatin1Char('+'))) {
            continue;
        }
        ++keysNamed;
        const QKeySequence key =
            QKeySequence::fromString(match.captured(1), QKeySequence::NativeText);
        EXPECT_TRUE(shortcuts.contains(key)) << tip.toStdString();
    }
    // The count keeps the loop from passing just because no tooltip matched.
    EXPECT_EQ(keysNamed, 4) << "run, board, scope and AI name their keys";
}

TEST_F(ProjectWindowItemsTest, TheFullScreenPanelHasACloseButtonAndClosesWithEscape) {
    window->findChild<ProjectToolbar*>()->item("panel")->trigger();
    // QPointer turns null when the panel is deleted, so it can still be asked about after the
    // panel closes.
    QPointer<PlaceholderSheet> panel = window->findChild<PlaceholderSheet*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Orvane Panel");
    EXPECT_TRUE(panel->isFullScreen());
    bool closeShown = false;
    for (QPushButton* button : panel->findChildren<QPushButton*>()) {
        closeShown =
            closeShown || (button->isVisible() && button->text() == QString::fromUtf8("Zavřít"));
    }
    EXPECT_TRUE(closeShown);

    QTest::keyClick(panel, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Closing may either hide the panel or delete it, and both are accepted.
    EXPECT_TRUE(panel.isNull() || !panel->isVisible());
}

} // namespace
} // namespace tarvik
