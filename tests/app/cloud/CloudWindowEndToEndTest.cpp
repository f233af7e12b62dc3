/*
 * Runs the cloud window over the library and its operations against a test service, so that a
 * click travels the whole way and its effect is read back from the service. Every fixture starts
 * with two projects on the service and waits until the window lists both. The table of cases pairs
 * an action with a condition that is polled while the event loop runs; two more tests cover
 * opening by double click and the progress of a slow download. Answers arrive through the event
 * loop, so a step that needs an earlier result has to wait for it.
 */
#include "CloudOperationsSupport.h"
#include "cloud/CloudHistorySheet.h"
#include "cloud/CloudOperations.h"
#include "cloud/CloudProjectGrid.h"
#include "cloud/CloudProjectModel.h"
#include "cloud/CloudProjectTable.h"
#include "cloud/CloudShareSheet.h"
#include "cloud/CloudStatusBadge.h"
#include "cloud/CloudTransferDelay.h"
#include "cloud/CloudView.h"
#include "project/QvnProject.h"
#include "settings/SettingsStore.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tarvik {
namespace {

/// A project file whose root names the creator: versions that differ.
std::string projectFile(const char* name) {
    return QvnProject(QvnProject::newProjectRoot(name)).data(QvnProject::FileFormat::tarvik);
}

/// The cloud window over the real library, the library over the test service.
struct WindowFixture : test::OperationsFixture {
    std::unique_ptr<CloudLibraryOperations> operations =
        std::make_unique<CloudLibraryOperations>(*library, *account);
    QTemporaryDir settingsDir;
    SettingsStore settings{std::filesystem::path(settingsDir.path().toStdString()) /
                           "settings.json"};
    std::vector<QString> answers;
    std::unique_ptr<CloudView> view;
    std::string semafor;
    std::string vytah;
    /// Semafor's first version as the service holds it.
    std::string firstVersion;
    std::string secondVersion;

    // The projects are put on the service before the window is shown, so the listing that follows
    // can already find them.
    WindowFixture() {
        semafor =
            service.addProject("zak@skola.cz", "Semafor", test::bytesOf(projectFile("Semafor")));
        firstVersion = serviceContent(semafor);
        // These bytes are no project file, which is enough because the cases move this project but
        // never open it.
        vytah = service.addProject("zak@skola.cz", "Výtah", test::bytesOf("výtah"));
        CloudView::Dialogs dialogs;
        dialogs.askText = [this](QWidget*, const QString&, const QString&, const QString&,
                                 const QString&) -> std::optional<QString> {
            if (answers.empty()) {
                return std::nullopt;
            }
            QString answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        };
        dialogs.chooseFiles = [](QWidget*) { return std::vector<QString>{}; };
        dialogs.savePanel = [](const QString&) { return std::optional<QString>(); };
        view = std::make_unique<CloudView>(*library, *operations, settings, steps, dialogs);
        view->resize(1040, 660);
        view->show();
        // The ASSERT macros return from their function and cannot be used in a constructor, so a
        // timeout is recorded here and the test goes on.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->shownProjects().size() == 2; }, 60'000));
    }

    // The position counts within what the window shows at this moment, so the project has to be in
    // the chosen place.
    int rowOf(const std::string& id) const {
        const auto shown = view->shownProjects();
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i].id == id) {
                return static_cast<int>(i);
            }
        }
        ADD_FAILURE() << "not shown: " << id;
        return -1;
    }
    /// Triggers the entry of the project's context menu, looking into submenus too.
    void choose(const std::string& id, const QString& entry) {
        // The menu has to come from the view in use: a table for the trash, cards elsewhere, as
        // long as the settings keep their first choice of cards.
        const bool inTable = view->state().place == CloudPlace::of(CloudPlace::Kind::trash);
        std::unique_ptr<QMenu> menu(inTable ? view->table()->menuFor(rowOf(id))
                                            : view->grid()->menuFor(rowOf(id)));
        ASSERT_TRUE(menu);
        // Searches depth first and takes the first exact match, so an entry in a submenu, such as
        // Nová složka…, is found by its text alone. The menu is deleted on return, so the entry is
        // triggered before that.
        std::function<QAction*(QMenu&)> find = [&](QMenu& in) -> QAction* {
            for (QAction* action : in.actions()) {
                if (action->text() == entry) {
                    return action;
                }
                if (action->menu()) {
                    if (QAction* inner = find(*action->menu())) {
                        return inner;
                    }
                }
            }
            return nullptr;
        };
        QAction* action = find(*menu);
        ASSERT_TRUE(action) << entry.toStdString();
        action->trigger();
    }
};

struct WindowCase {
    const char* name;
    // A failed ASSERT inside leaves only this function; the test still goes on to wait for done.
    std::function<void(WindowFixture&)> act;
    /// True once the service holds the change.
    std::function<bool(WindowFixture&)> done;
};

// Without this GoogleTest would print the raw bytes of the struct as the parameter.
void PrintTo(const WindowCase& windowCase, std::ostream* out) {
    *out << windowCase.name;
}

class CloudWindowEndToEnd : public ::testing::TestWithParam<WindowCase> {};

TEST_P(CloudWindowEndToEnd, ChangesMadeInTheWindowReachTheService) {
    WindowFixture f;
    GetParam().act(f);
    EXPECT_TRUE(QTest::qWaitFor([&] { return GetParam().done(f); }, 60'000));
    // The message is built only when the check fails, which is when there is an error to read.
    EXPECT_FALSE(f.library->error()) << f.library->error()->toStdString();
}

const WindowCase windowCases[] = {
    {"Rename",
     [](WindowFixture& f) {
         f.answers = {"Semafor na křižovatce"};
         f.choose(f.semafor, "Přejmenovat…");
     },
     [](WindowFixture& f) {
         return f.service.project(f.semafor)->name == "Semafor na křižovatce";
     }},
    {"MoveToANewFolder",
     [](WindowFixture& f) {
         f.answers = {"Škola/3. ročník"};
         f.choose(f.vytah, "Nová složka…");
     },
     [](WindowFixture& f) {
         // The service alone is not enough here: the window has to have gone to the new folder,
         // and that folder has to show this project and no other.
         const auto shown = f.view->shownProjects();
         return f.view->state().place == CloudPlace::folder("Škola/3. ročník") &&
                f.listed(f.vytah).folder == "Škola/3. ročník" && shown.size() == 1 &&
                shown[0].id == f.vytah;
     }},
    {"TrashAndRestore",
     [](WindowFixture& f) {
         f.choose(f.semafor, "Přesunout do koše");
         // The service must hold the project in its trash and the window must list it there before
         // the restore is chosen; earlier, rowOf would find no row.
         ASSERT_TRUE(QTest::qWaitFor([&] { return f.service.project(f.semafor)->trashed; }, 60'000));
         f.view->choose(CloudPlace::of(CloudPlace::Kind::trash));
         ASSERT_TRUE(QTest::qWaitFor([&] { return f.view->shownProjects().size() == 1; }, 60'000));
         f.choose(f.semafor, "Obnovit");
     },
     [](WindowFixture& f) {
         return !f.service.project(f.semafor)->trashed && f.view->shownProjects().empty();
     }},
    {"ShareLink",
     [](WindowFixture& f) {
         f.choose(f.semafor, "Sdílet…");
         ASSERT_TRUE(f.view->shareSheet());
         for (auto* button : f.view->shareSheet()->findChildren<QPushButton*>()) {
             if (button->text() == "Vytvořit odkaz") {
                 button->click();
             }
         }
     },
     [](WindowFixture& f) {
         // There is no link until the request has gone through, so the optional is checked before
         // the sheet's link is compared with it.
         const auto url = f.service.project(f.semafor)->shareURL;
         return url && f.view->shareSheet()->link() == QString::fromStdString(*url);
     }},
    {"RestoreVersion",
     [](WindowFixture& f) {
         f.secondVersion = projectFile("Semafor 2");
         // Saves the second version without the window, then syncs so that the library can learn
         // of it before the history opens.
         f.service.saveFromElsewhere(f.semafor, test::bytesOf(f.secondVersion));
         f.sync();
         f.choose(f.semafor, "Historie verzí…");
         CloudHistorySheet* sheet = f.view->historySheet();
         ASSERT_TRUE(sheet);
         // No version is clicked here. The sheet comes to version 1 by itself, and the button is
         // clicked only once that is selected.
         ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->selected() == 1; }, 60'000));
         for (auto* button : sheet->findChildren<QPushButton*>()) {
             if (button->text() == "Obnovit tuto verzi") {
                 button->click();
             }
         }
     },
     [](WindowFixture& f) {
         // Two versions exist, and restoring writes a third instead of going back to revision 1.
         // The closing quote in the searched text matters, since Semafor alone is also found in
         // Semafor 2.
         const auto state = f.service.project(f.semafor);
         // The restored version is written anew, so it is told apart from the second by the
         // creator its root names.
         return state->revision == 3 &&
                QString::fromStdString(f.serviceContent(f.semafor)).contains("Semafor\"") &&
                f.view->historySheet()->message() == "Verze 1 je teď aktuální.";
     }},
};

// The case names become part of the test names, so they have to be unique and free of blanks and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Actions, CloudWindowEndToEnd, ::testing::ValuesIn(windowCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CloudWindowEndToEndOpening, DoubleClickOpensTheProjectWithItsBadge) {
    WindowFixture f;
    CloudProjectGrid* grid = f.view->grid();
    const QRect card = grid->visualRect(grid->model()->index(f.rowOf(f.semafor), 0));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, card.center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.windows.shown.empty(); }, 60'000));
    const QString opened = f.windows.shown.back();
    // What opens is the library's local copy, and its bytes must equal the version the service
    // held at the start.
    EXPECT_EQ(opened, test::FakeDocuments::key(f.localFile(f.semafor)));
    EXPECT_EQ(test::readFile(opened.toStdString()), f.firstVersion);

    CloudStatusBadge badge(*f.library);
    badge.setPath(opened);
    EXPECT_TRUE(badge.isVisible());
    EXPECT_EQ(badge.button()->text(), "Uloženo v Tarvik Cloudu");
}

TEST(CloudWindowEndToEndOpening, ALongDownloadShowsItsFractionOnTheCardAndTheRow) {
    WindowFixture f;
    // Two million blanks after the project make the download long, while the file still opens as a
    // project at the end.
    const std::string large = f.firstVersion + std::string(2'000'000, ' ');
    const std::string id = f.service.addProject("zak@skola.cz", "Velký", test::bytesOf(large));
    f.sync();
    // The service holds the download after its first bytes, for as long as the test needs.
    f.service.holdAnswers({"GET", test::TarvikIDTestService::anyProject}, 100'000);
    QAbstractItemModel* model = f.view->grid()->model();
    // Looks the row up at each use, so a change in the list cannot leave it pointing at another
    // project.
    const auto card = [&] { return model->index(f.rowOf(id), 0); };
    const QString info = card().data(Qt::DisplayRole).toString();
    const auto fraction = [&] { return card().data(CloudProjectModel::progressRole); };

    f.view->grid()->setFocus();
    QTest::mouseDClick(f.view->grid()->viewport(), Qt::LeftButton, {},
                       f.view->grid()->visualRect(card()).center());
    // Waits on the library's own figure, because the card must not show a fraction yet and so
    // cannot tell that the transfer is under way.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const auto& progress = f.library->progress();
            return progress.contains(id) && progress.at(id) > 0;
        },
        60'000));
    // A transfer younger than the delay shows no fraction; one that ran past it does.
    EXPECT_FALSE(fraction().isValid());
    // The delay runs on the fixture's clock, so the transfer stays young until this line, however
    // long the wait above took.
    f.steps->advance(CloudTransferDelay::delay);
    ASSERT_TRUE(fraction().isValid());
    EXPECT_GT(fraction().toDouble(), 0.0);
    EXPECT_LE(fraction().toDouble(), 1.0);
    EXPECT_EQ(card().data(Qt::DisplayRole).toString(), info);
    // Both views paint the bar beside their texts.
    EXPECT_FALSE(f.view->grid()->grab().isNull());
    EXPECT_FALSE(f.view->table()->grab().isNull());
    f.service.releaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.windows.shown.empty(); }, 60'000));
    EXPECT_FALSE(fraction().isValid());
    EXPECT_EQ(card().data(Qt::DisplayRole).toString(), info);
}

} // namespace
} // namespace tarvik
