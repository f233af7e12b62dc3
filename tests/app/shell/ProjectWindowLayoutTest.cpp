/*
 * Shows the window of a new project and checks how its parts lie beside each other, then that the
 * page tabs follow an added page and that the inspector can be hidden. It works on a real shown
 * window, since positions and visibility mean little before that.
 */
#include "shell/ProjectWindow.h"

#include "settings/SettingsStore.h"
#include "shell/Application.h"
#include "shell/DocumentController.h"
#include "shell/EditorState.h"
#include "shell/Inspector.h"
#include "shell/LibraryPalette.h"
#include "shell/PageTabs.h"
#include "shell/ProjectToolbar.h"
#include "shell/QvnDocument.h"

#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

TEST(ProjectWindowLayoutTest, ShowsToolbarTabsLibraryAndInspector) {
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath("settings.json").toStdString());
    Application application(settings);
    // The added page leaves the document modified, so closing the window at the end would
    // otherwise stop at a question.
    application.documents().dialogs().askToSave = [](QWidget*, const QString&) {
        return DocumentController::SaveChoice::discard;
    };
    ProjectWindow* window = application.documents().newDocument();
    ASSERT_NE(window, nullptr);
    window->show();
    // The layout is settled once the window is exposed, so the positions are read after this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    auto* toolbar = window->findChild<ProjectToolbar*>();
    auto* library = window->findChild<LibraryPalette*>();
    auto* tabs = window->findChild<PageTabs*>();
    auto* inspector = window->findChild<Inspector*>();
    ASSERT_TRUE(toolbar && library && tabs && inspector);
    EXPECT_TRUE(toolbar->isVisible());
    EXPECT_TRUE(library->isVisible());
    EXPECT_TRUE(tabs->isVisible());
    EXPECT_TRUE(inspector->isVisible());
    // mapTo turns the corner of a nested widget into coordinates of the window, so widgets with
    // different parents can be compared.
    EXPECT_LT(library->geometry().right(), tabs->mapTo(window, QPoint(0, 0)).x());
    EXPECT_GT(inspector->mapTo(window, QPoint(0, 0)).x(), tabs->mapTo(window, QPoint(0, 0)).x());

    // The tabs list the new project's pages and switch the shown one.
    QvnDocument& document = window->document();
    XmlNodePtr before = document.project().root()->copy();
    const QString added = QString::fromStdString(document.project().addPage());
    // The page is added directly to the project, and registering the undo step is what announces
    // the change to the tabs.
    document.registerUndo(std::move(before), "Nový list");
    EXPECT_EQ(tabs->pages(), window->listedPages());
    ASSERT_NE(tabs->tab(added), nullptr);
    EXPECT_TRUE(tabs->tab(added)->isVisible());
    QTest::mouseClick(tabs->tab(added), Qt::LeftButton);
    EXPECT_EQ(window->state().page(), added);

    // The inspector column goes with its toolbar item.
    toolbar->item("inspector")->trigger();
    EXPECT_FALSE(inspector->isVisible());
    window->close();
}

} // namespace
} // namespace tarvik
