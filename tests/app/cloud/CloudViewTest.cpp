/*
 * Drives the cloud window with fake operations that record their calls and a clock the tests
 * advance by hand, so pauses can be checked to the millisecond. The fixture fills the library
 * before it builds the window, and its dialog callbacks answer at once from prepared values, so
 * nothing waits for a user. Tests act through the sidebar rows, cards, menus and actions, then
 * compare the recorded calls, the window's state and the widgets it shows.
 */
#include "cloud/CloudView.h"
#include "CloudFakeOperations.h"
#include "CloudTestSupport.h"
#include "cloud/CloudHistorySheet.h"
#include "cloud/CloudPlaceRow.h"
#include "cloud/CloudProjectGrid.h"
#include "cloud/CloudProjectTable.h"
#include "cloud/CloudShareSheet.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Project = TarvikIDClient::CloudProject;
using test::FakeCloudOperations;
using namespace std::chrono_literals;

// The ids are in upper case, yet one drop below sends an id in lower case and must still find its
// project.
const std::string idA = "0A000000-0000-4000-8000-000000000001";
const std::string idB = "0B000000-0000-4000-8000-000000000002";
const std::string idC = "0C000000-0000-4000-8000-000000000003";
const std::string idT = "0D000000-0000-4000-8000-000000000004";

// The order of members matters: the settings file lies in the directory declared before it, and
// the window comes last, so it is destroyed before the operations and settings it was given.
struct ViewFixture : ::testing::Test, test::CloudFixture {
    FakeCloudOperations operations;
    QTemporaryDir settingsDir;
    SettingsStore settings{std::filesystem::path(settingsDir.path().toStdString()) /
                           "settings.json"};
    // Each question for a text takes the first entry; with none left the question counts as
    // cancelled.
    std::vector<QString> answers;
    std::vector<QString> asked;
    std::vector<QString> chosenFiles;
    std::unique_ptr<CloudView> view;

    Project project(const std::string& id, std::string name, std::string folder = {}) {
        Project p;
        p.id = id;
        p.name = std::move(name);
        p.profile = "Arduino Uno";
        p.updatedAt = std::chrono::floor<std::chrono::seconds>(steps->clock) - 1h;
        // An empty argument leaves the folder unset instead of setting an empty path.
        if (!folder.empty()) {
            p.folder = std::move(folder);
        }
        return p;
    }

    ViewFixture() {
        CloudView::Dialogs dialogs;
        dialogs.askText = [this](QWidget*, const QString& title, const QString&,
                                 const QString& text, const QString&) -> std::optional<QString> {
            asked.push_back(title + "|" + text);
            if (answers.empty()) {
                return std::nullopt;
            }
            QString answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        dialogs.chooseFiles = [this](QWidget*) { return chosenFiles; };
        // The lists go in before the window is built, so it has its rows and cards without being
        // shown and without a sync.
        library->setProjects({project(idA, "Semafor", "Škola/3. ročník"), project(idB, "Výtah"),
                              project(idC, "Brána")});
        library->setTrash({project(idT, "Starý")});
        view = std::make_unique<CloudView>(*library, operations, settings, steps, dialogs);
        view->resize(1040, 660);
    }

    QStringList rowTitles() const {
        QStringList titles;
        for (auto* row : view->findChildren<CloudPlaceRow*>()) {
            titles.append(row->text());
        }
        return titles;
    }
    CloudPlaceRow* row(const QString& title) const {
        for (auto* row : view->findChildren<CloudPlaceRow*>()) {
            if (row->text() == title) {
                return row;
            }
        }
        return nullptr;
    }
    QWidget* shownProjectsWidget() const {
        return view->findChild<QStackedWidget*>()->currentWidget();
    }
    int searches() const {
        return static_cast<int>(std::ranges::count_if(
            operations.calls, [](const std::string& c) { return c.starts_with("search:"); }));
    }
};

TEST_F(ViewFixture, ShowingListsAndSearchesOnceAfterThePause) {
    view->show();
    EXPECT_EQ(operations.calls, std::vector<std::string>{"sync"});
    EXPECT_EQ(view->shownProjects().size(), 3u);
    EXPECT_EQ(shownProjectsWidget(), view->grid());
    // Showing starts the sync at once, but the search waits for the same 350 ms pause as typing
    // does, even with an empty text.
    steps->advance(350ms);
    EXPECT_EQ(operations.calls.back(), "search:");

    operations.calls.clear();
    auto* search = view->findChild<QLineEdit*>();
    search->insert("výt");
    // The second insertion starts the pause again. Without that the search would go out 150 ms
    // after it, inside the 349 ms in which none may. The local list narrows at once, before the
    // server is asked.
    steps->advance(200ms);
    search->insert("a");
    EXPECT_EQ(view->shownProjects().size(), 1u);
    steps->advance(349ms);
    EXPECT_EQ(searches(), 0);
    steps->advance(1ms);
    EXPECT_EQ(operations.calls, std::vector<std::string>{"search:výta"});

    // Into and out of the trash the key changes; between two other places it does not.
    view->choose(CloudPlace::of(CloudPlace::Kind::favorites));
    steps->advance(400ms);
    EXPECT_EQ(searches(), 1);
    view->choose(CloudPlace::of(CloudPlace::Kind::trash));
    steps->advance(400ms);
    EXPECT_EQ(operations.calls.back(), "search:výta:trash");
}

TEST_F(ViewFixture, TheRefreshButtonAsksForTheSyncThatSaysWhyWhenSignedOut) {
    view->show();
    // The sync made by showing is cleared, so the one call left is the button's own, and it must
    // be a refresh and not another plain sync.
    operations.calls.clear();
    QAction* refresh = nullptr;
    for (QAction* action : view->findChildren<QAction*>()) {
        if (action->text() == "Obnovit") {
            refresh = action;
        }
    }
    ASSERT_NE(refresh, nullptr);
    refresh->trigger();
    EXPECT_EQ(operations.calls, std::vector<std::string>{"refresh"});
}

TEST_F(ViewFixture, HidingEndsThePendingSearchButNotTheListing) {
    view->show();
    view->hide();
    // One second is well past the 350 ms pause, so a search still waiting would have gone out by
    // now.
    steps->advance(1s);
    EXPECT_EQ(operations.calls, std::vector<std::string>{"sync"});
}

TEST_F(ViewFixture, SidebarShowsFolderRowsIndentedAndTheTrashAsATable) {
    // No project lies directly in Škola. Its row comes from the path Škola/3. ročník, and choosing
    // it lists the project in the subfolder.
    EXPECT_EQ(rowTitles(), (QStringList{"Nedávné", "Všechny projekty", "Oblíbené",
                                        "Sdíleno se mnou", "Škola", "3. ročník", "Koš"}));
    row("Škola")->click();
    EXPECT_EQ(view->state().place, CloudPlace::folder("Škola"));
    ASSERT_EQ(view->shownProjects().size(), 1u);
    EXPECT_EQ(view->shownProjects()[0].id, idA);
    EXPECT_TRUE(row("Škola")->isChecked());

    view->show();
    row("Koš")->click();
    EXPECT_EQ(shownProjectsWidget(), view->table());
    const auto actions = view->findChildren<QAction*>();
    // The trash is shown as a table even while cards are chosen, so the action for cards is
    // disabled there. The choice itself survives the visit, and the next place shows cards again.
    const auto picker =
        std::ranges::find_if(actions, [](QAction* a) { return a->text() == "Náhledy"; });
    ASSERT_NE(picker, actions.end());
    EXPECT_FALSE((*picker)->isEnabled());
    row("Všechny projekty")->click();
    EXPECT_EQ(shownProjectsWidget(), view->grid());
    EXPECT_TRUE((*picker)->isEnabled());

    // Folder rows exist only through the paths of projects, so an empty list takes away both rows
    // and their heading.
    library->setProjects({});
    EXPECT_EQ(rowTitles(),
              (QStringList{"Nedávné", "Všechny projekty", "Oblíbené", "Sdíleno se mnou", "Koš"}));
    EXPECT_FALSE(view->findChild<QLabel*>("foldersHeading"));
}

// The grey symbol would all but vanish on the highlight of the chosen row.
TEST(CloudPlaceRowTest, TheChosenRowDrawsItsSymbolInTheHighlightedTextColour) {
    CloudPlaceRow row(CloudPlace::folder(QStringLiteral("Škola")), 0, {});
    // Only fully opaque pixels count, since smoothed edges are partly transparent and do not give
    // the plain drawing colour. An image without any gives an invalid colour.
    const auto inkOf = [](const QImage& image) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) == 255) {
                    return QColor(image.pixel(x, y));
                }
            }
        }
        return QColor();
    };
    const QColor chosen = inkOf(row.icon().pixmap(32, QIcon::Normal, QIcon::On).toImage());
    const QColor plain = inkOf(row.icon().pixmap(32, QIcon::Normal, QIcon::Off).toImage());
    EXPECT_EQ(chosen, QPalette().color(QPalette::HighlightedText));
    // Without this check a blank icon would pass the comparison below, as an invalid colour
    // differs from the chosen one.
    EXPECT_TRUE(plain.isValid());
    EXPECT_NE(plain, chosen);
}

TEST_F(ViewFixture, DropsCarryTheSelectionAndRefuseOtherTexts) {
    // With true as second argument a card joins the selection instead of replacing it. The dragged
    // B is part of the selection, so all three projects go in one change.
    view->grid()->clickCard(0, false);
    view->grid()->clickCard(1, true);
    view->grid()->clickCard(2, true);
    EXPECT_TRUE(view->drop(CloudPlace::of(CloudPlace::Kind::favorites),
                           {QString::fromStdString(idB).toLower()}));
    EXPECT_EQ(operations.calls.back(), "change:" + idA + idB + idC);
    EXPECT_EQ(operations.changes.back().favorite, true);

    // C lies outside the selection, which is now A, so it goes alone. Dropping on all projects
    // means no folder, sent as an empty path.
    view->grid()->clickCard(0, false);
    EXPECT_TRUE(view->drop(CloudPlace::of(CloudPlace::Kind::all), {QString::fromStdString(idC)}));
    EXPECT_EQ(operations.calls.back(), "change:" + idC);
    EXPECT_EQ(operations.changes.back().folder, "");

    operations.calls.clear();
    // Refused are a text that is no project id, an id found only in the trash, and the recent
    // place, whose content follows from dates. None of them may reach the operations.
    EXPECT_FALSE(view->drop(CloudPlace::of(CloudPlace::Kind::all), {"Semafor"}));
    EXPECT_FALSE(view->drop(CloudPlace::of(CloudPlace::Kind::all), {QString::fromStdString(idT)}));
    EXPECT_FALSE(
        view->drop(CloudPlace::of(CloudPlace::Kind::recent), {QString::fromStdString(idB)}));
    EXPECT_TRUE(operations.calls.empty());

    view->grid()->clickCard(1, false);
    view->grid()->clickCard(2, true);
    EXPECT_TRUE(view->drop(CloudPlace::of(CloudPlace::Kind::trash), {QString::fromStdString(idB)}));
    // Unlike a change, which takes all ids in one call, the trash gets one call for each project.
    EXPECT_EQ(operations.calls, (std::vector<std::string>{"trash:" + idB, "trash:" + idC}));
}

TEST_F(ViewFixture, NewFolderIsSentTidiedAndTheWindowGoesThereOnceTheChangeReturns) {
    answers = {" Škola / 4. ročník "};
    std::unique_ptr<QMenu> menu(view->grid()->menuFor(1));
    QMenu* folders = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == "Přesunout do složky") {
            folders = action->menu();
        }
    }
    ASSERT_TRUE(folders);
    // The entry for a new folder stands last in the submenu. Its question starts with an empty
    // text, and newFolderFor is cleared once the answer is in, without waiting for the change to
    // return.
    folders->actions().last()->trigger();
    EXPECT_EQ(asked, std::vector<QString>{"Nová složka|"});
    EXPECT_EQ(operations.changes.back().folder, "Škola/4. ročník") << "where the window goes";
    EXPECT_FALSE(view->state().newFolderFor);
    // The user goes elsewhere while the change runs; its end still leads to the folder.
    view->choose(CloudPlace::of(CloudPlace::Kind::trash));
    // Lets the change finish only now, after the place was switched.
    operations.pendingChange();
    EXPECT_EQ(view->state().place, CloudPlace::folder("Škola/4. ročník"));

    answers = {"   "};
    std::unique_ptr<QMenu> again(view->table()->menuFor(0));
    EXPECT_EQ(operations.changes.size(), 1u);
}

TEST_F(ViewFixture, RenameHistoryShareAndImportOpenTheirDialogs) {
    view->show();
    answers = {"Semafor 2"};
    std::unique_ptr<QMenu> menu(view->grid()->menuFor(0));
    for (QAction* action : menu->actions()) {
        if (action->text() == "Přejmenovat…") {
            action->trigger();
        }
    }
    EXPECT_EQ(asked.back(), "Přejmenovat projekt|Semafor");
    EXPECT_EQ(operations.calls.back(), "rename:" + idA + ":Semafor 2");
    for (QAction* action : menu->actions()) {
        if (action->text() == "Historie verzí…" || action->text() == "Sdílet…") {
            action->trigger();
        }
    }
    ASSERT_TRUE(view->historySheet());
    EXPECT_TRUE(view->historySheet()->isVisible());
    ASSERT_TRUE(view->shareSheet());
    EXPECT_TRUE(view->shareSheet()->isVisible());
    view->historySheet()->close();
    view->shareSheet()->close();

    // No chosen file counts as a cancelled choice and asks for no import. Two files go in one
    // call, in the order chosen.
    chosenFiles = {};
    QList<QAction*> actions = view->findChildren<QAction*>();
    const auto upload =
        std::ranges::find_if(actions, [](QAction* a) { return a->text() == "Nahrát ze souboru"; });
    (*upload)->trigger();
    EXPECT_NE(operations.calls.back().substr(0, 6), "import");
    chosenFiles = {"/tmp/a.jzt", "/tmp/b.qvn"};
    (*upload)->trigger();
    EXPECT_EQ(operations.calls.back(), "import:/tmp/a.jzt:/tmp/b.qvn");
    EXPECT_FALSE(view->state().importing);
}

TEST_F(ViewFixture, NoticeStandsAboveTheErrorAndOnlyTheNoticeHasOK) {
    library->setError(QString("Server Tarvik ID je nedostupný."));
    library->setNotice(QString("Knihovna patří jinému účtu."));
    auto* notice = view->findChild<QWidget*>("noticeBanner");
    auto* error = view->findChild<QWidget*>("errorBanner");
    ASSERT_TRUE(notice && error);
    EXPECT_FALSE(error->findChild<QPushButton*>());
    view->show();
    // The banners get their final positions when the shown window lays out its children, so the
    // event loop has to run before they are compared.
    QTest::qWait(10);
    EXPECT_LT(notice->geometry().top(), error->geometry().top());
    notice->findChild<QPushButton*>()->click();
    EXPECT_FALSE(library->notice());
    EXPECT_FALSE(view->findChild<QWidget*>("noticeBanner"));
    EXPECT_TRUE(view->findChild<QWidget*>("errorBanner"));
}

TEST_F(ViewFixture, ListChoiceOutlivesTheWindow) {
    const auto actions = view->findChildren<QAction*>();
    const auto list =
        std::ranges::find_if(actions, [](QAction* a) { return a->text() == "Seznam"; });
    (*list)->trigger();
    EXPECT_EQ(shownProjectsWidget(), view->table());
    // The second window is built from the same settings and never told of the choice, so it can
    // know it only from there.
    CloudView again(*library, operations, settings, steps, CloudView::Dialogs{});
    EXPECT_FALSE(again.state().grid);
}

} // namespace
} // namespace tarvik
