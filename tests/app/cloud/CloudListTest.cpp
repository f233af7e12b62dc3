/*
 * Exercises the cloud list's widgets and menus without a service. FakeCloudOperations records
 * requests as short texts such as "trash:A", and the tests compare those texts and their order.
 * The model receives a listing through show() and feeds the table and the grid. CloudViewState is
 * shared: the place decides what a menu offers, the views keep the selection there by project id,
 * and menu entries that need a dialog leave their subject there instead of starting an operation.
 * The empty state and footer are checked by their texts and visibility.
 */
#include "CloudFakeOperations.h"
#include "cloud/CloudEmptyState.h"
#include "cloud/CloudFooter.h"
#include "cloud/CloudProjectGrid.h"
#include "cloud/CloudProjectModel.h"
#include "cloud/CloudProjectTable.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Project = TarvikIDClient::CloudProject;
using test::FakeCloudOperations;
using namespace std::chrono_literals;

// Projects differ by id and name but share one fixed update time, which lets tests compute ages
// from it. The name is built from p.id because the argument has already been moved from.
Project project(std::string id, std::optional<bool> favorite = std::nullopt) {
    Project p;
    p.id = std::move(id);
    p.name = "Projekt " + p.id;
    p.profile = "Arduino Uno";
    p.favorite = favorite;
    p.updatedAt = ServiceDate(1'800'000'000s);
    return p;
}

/// Titles of the menu's entries, "-" for a divider, submenus as "title>".
QStringList titles(const QMenu& menu) {
    QStringList out;
    for (QAction* action : menu.actions()) {
        out.append(action->isSeparator() ? QStringLiteral("-")
                   : action->menu()      ? action->text() + ">"
                                         : action->text());
    }
    return out;
}

// Matches the full title exactly, including an ellipsis, but without the ">" that titles() adds
// for submenus. Callers use the result at once, so the title must be one the menu really has.
QAction* entry(const QMenu& menu, const QString& title) {
    for (QAction* action : menu.actions()) {
        if (action->text() == title) {
            return action;
        }
    }
    ADD_FAILURE() << "no entry " << title.toStdString();
    return nullptr;
}

struct MenuFixture : ::testing::Test {
    CloudViewState state;
    FakeCloudOperations operations;
    // Answers for the save panel, used up from the front; once empty, the panel behaves as if it
    // was cancelled.
    std::vector<std::optional<QString>> saveAnswers;
    QStringList proposed;

    // The save callback captures the fixture, and menu actions write into its state, so a menu
    // must not be used after the fixture is gone.
    CloudMenuContext context() {
        return {state,
                operations,
                [this](const QString& name) {
                    proposed.append(name);
                    auto answer = saveAnswers.empty() ? std::nullopt : saveAnswers.front();
                    if (!saveAnswers.empty()) {
                        saveAnswers.erase(saveAnswers.begin());
                    }
                    return answer;
                },
                {}};
    }
    // The place is set before the menu is filled, because the entries are chosen at that moment.
    QStringList menuTitles(CloudPlace::Kind place, std::vector<Project> targets) {
        state.place = CloudPlace::of(place);
        QMenu menu;
        fillProjectMenu(menu, std::move(targets), context());
        return titles(menu);
    }
};

TEST_F(MenuFixture, EntriesFollowThePlaceAndTheNumberOfTargets) {
    using Kind = CloudPlace::Kind;
    const QStringList ownOne{"Otevřít",
                             "Přidat do oblíbených",
                             "Přesunout do složky>",
                             "Barva>",
                             "-",
                             "Přejmenovat…",
                             "Historie verzí…",
                             "Sdílet…",
                             "Uložit kopii jako soubor…",
                             "-",
                             "Přesunout do koše"};
    // With two targets the entries that concern a single project disappear: renaming, history,
    // sharing and saving a copy. Those that apply to a group stay.
    const QStringList ownTwo{"Otevřít", "Přidat do oblíbených", "Přesunout do složky>", "Barva>",
                             "-",       "Přesunout do koše"};
    EXPECT_EQ(menuTitles(Kind::all, {project("A")}), ownOne);
    EXPECT_EQ(menuTitles(Kind::recent, {project("A"), project("B")}), ownTwo);
    EXPECT_EQ(menuTitles(Kind::trash, {project("A")}), (QStringList{"Obnovit", "Smazat natrvalo"}));
    EXPECT_EQ(menuTitles(Kind::sharedWithMe, {project("A")}),
              (QStringList{"Otevřít", "Historie verzí…", "Uložit kopii do mého cloudu",
                           "Uložit kopii jako soubor…", "-", "Odebrat ze Sdíleno se mnou"}));
    EXPECT_EQ(menuTitles(Kind::sharedWithMe, {project("A"), project("B")}),
              (QStringList{"Otevřít", "-", "Odebrat ze Sdíleno se mnou"}));
}

// A project with no favourite value counts as not being one. A mixed group is therefore offered
// adding, which sets true for both; removal is offered when both are favourites already.
TEST_F(MenuFixture, FavouriteLabelIsDecidedByAllTargets) {
    QMenu mixed;
    fillProjectMenu(mixed, {project("A", true), project("B")}, context());
    entry(mixed, "Přidat do oblíbených")->trigger();
    QMenu both;
    fillProjectMenu(both, {project("A", true), project("B", true)}, context());
    entry(both, "Odebrat z oblíbených")->trigger();
    // Both ids travel in one change, unlike trashing and opening, which make a call per project.
    EXPECT_EQ(operations.calls, (std::vector<std::string>{"change:AB", "change:AB"}));
    ASSERT_EQ(operations.changes.size(), 2u);
    EXPECT_EQ(operations.changes[0].favorite, true);
    EXPECT_EQ(operations.changes[1].favorite, false);
    // Fields that the entry does not concern stay unset, so the change leaves folder and colour
    // alone.
    EXPECT_FALSE(operations.changes[0].folder || operations.changes[0].color);
}

TEST_F(MenuFixture, PerProjectEntriesStartOneOperationEachInDisplayOrder) {
    QMenu menu;
    fillProjectMenu(menu, {project("A"), project("B"), project("C")}, context());
    entry(menu, "Přesunout do koše")->trigger();
    entry(menu, "Otevřít")->trigger();
    EXPECT_EQ(operations.calls, (std::vector<std::string>{"trash:A", "trash:B", "trash:C", "open:A",
                                                          "open:B", "open:C"}));
}

TEST_F(MenuFixture, FolderAndColourSubmenus) {
    operations.folderPaths = {"Škola", "Škola/3. ročník"};
    state.place = CloudPlace::folder("Škola/3. ročník");
    QMenu menu;
    fillProjectMenu(menu, {project("A"), project("B")}, context());
    QMenu* folders = entry(menu, "Přesunout do složky")->menu();
    // Nested folders are displayed with an arrow in place of the slash; the operation still
    // receives the path with the slash.
    EXPECT_EQ(titles(*folders),
              (QStringList{"Bez složky", "-", "Škola", "Škola ▸ 3. ročník", "-", "Nová složka…"}));
    entry(*folders, "Škola ▸ 3. ročník")->trigger();
    entry(*folders, "Bez složky")->trigger();
    // Creating a folder only prepares the dialog: the current folder plus a slash is filled in and
    // the targets are remembered. The four changes counted below come from the two folder and two
    // colour choices.
    entry(*folders, "Nová složka…")->trigger();
    EXPECT_EQ(state.folderName, "Škola/3. ročník/");
    ASSERT_TRUE(state.newFolderFor);
    EXPECT_EQ(state.newFolderFor->size(), 2u);

    QMenu* colors = entry(menu, "Barva")->menu();
    EXPECT_EQ(titles(*colors), (QStringList{"Bez barvy", "Červená", "Oranžová", "Žlutá", "Zelená",
                                            "Modrá", "Fialová", "Šedá"}));
    entry(*colors, "Žlutá")->trigger();
    entry(*colors, "Bez barvy")->trigger();
    ASSERT_EQ(operations.changes.size(), 4u);
    EXPECT_EQ(operations.changes[0].folder, "Škola/3. ročník");
    // An empty folder text takes the project out of its folder, which differs from an unset folder
    // that changes nothing.
    EXPECT_EQ(operations.changes[1].folder, "");
    // The colour number is the entry's position in the submenu, starting at 0 for no colour, so
    // yellow is 3.
    EXPECT_EQ(operations.changes[2].color, 3);
    EXPECT_EQ(operations.changes[3].color, 0);

    state.place = CloudPlace::of(CloudPlace::Kind::all);
    QMenu inAll;
    fillProjectMenu(inAll, {project("A")}, context());
    entry(*entry(inAll, "Přesunout do složky")->menu(), "Nová složka…")->trigger();
    // Outside a folder there is nothing to prefill, and the text left over from the earlier menu
    // is replaced.
    EXPECT_EQ(state.folderName, "");
}

TEST_F(MenuFixture, OneTargetEntriesOpenTheirDialogsAndTheSavePanel) {
    QMenu menu;
    fillProjectMenu(menu, {project("A")}, context());
    entry(menu, "Přejmenovat…")->trigger();
    entry(menu, "Historie verzí…")->trigger();
    entry(menu, "Sdílet…")->trigger();
    EXPECT_EQ(state.newName, "Projekt A");
    EXPECT_EQ(state.renaming->id, "A");
    EXPECT_EQ(state.history->id, "A");
    EXPECT_EQ(state.sharing->id, "A");
    // The first panel is cancelled and the second returns a path. Both propose the same file name,
    // but just one save may start.
    saveAnswers = {std::nullopt, QString("/tmp/kopie.jzt")};
    entry(menu, "Uložit kopii jako soubor…")->trigger();
    entry(menu, "Uložit kopii jako soubor…")->trigger();
    EXPECT_EQ(proposed, (QStringList{"Projekt A.jzt", "Projekt A.jzt"}));
    EXPECT_EQ(operations.calls, std::vector<std::string>{"save:A:/tmp/kopie.jzt"});
}

TEST(CloudMenuTargetsTest, RightClickOutsideTheSelectionActsOnTheProjectAlone) {
    const std::set<std::string> selection{"A", "B"};
    // A right click on a selected project acts on the whole selection; on another project it acts
    // on that one and ignores the selection.
    EXPECT_EQ(menuIDs(selection, "B"), selection);
    EXPECT_EQ(menuIDs(selection, "C"), std::set<std::string>{"C"});
    const std::vector<Project> shown{project("A"), project("B"), project("C")};
    std::vector<std::string> ids;
    // Targets come out in the order shown, not the order asked for, and an id that is no longer
    // listed is dropped.
    for (const auto& p : menuTargets(shown, {"C", "A", "gone"})) {
        ids.push_back(p.id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"A", "C"}));
}

// The order of the rules matters: the trash keeps its own text even while searching, and a search
// wins over the text of the place. Two spaces already count as a search, as the text is not
// trimmed. Without a place the result is the same as for all projects, the one place that offers
// actions.
TEST(CloudEmptyStateTest, FirstMatchingRule) {
    using Kind = CloudPlace::Kind;
    const struct {
        std::optional<CloudPlace> place;
        QString search;
        QString title;
        bool actions;
    } cases[] = {
        {CloudPlace::of(Kind::trash), "x", "Koš je prázdný", false},
        {CloudPlace::of(Kind::all), "  ", "Nic nenalezeno", false},
        {CloudPlace::of(Kind::sharedWithMe), "", "Nikdo ti zatím nic nesdílí", false},
        {CloudPlace::of(Kind::favorites), "", "Žádné oblíbené projekty", false},
        {CloudPlace::of(Kind::recent), "", "Poslední dva týdny nic", false},
        {CloudPlace::folder("Škola"), "", "Složka je prázdná", false},
        {CloudPlace::of(Kind::all), "", "Zatím tu nic není", true},
        {std::nullopt, "", "Zatím tu nic není", true},
    };
    for (const auto& c : cases) {
        const auto text = CloudEmptyText::of(c.place, c.search);
        EXPECT_EQ(text.title, c.title);
        EXPECT_EQ(text.actions, c.actions) << c.title.toStdString();
        EXPECT_EQ(text.symbol, c.place && c.place->kind == Kind::trash ? "trash" : "icloud");
    }
}

TEST(CloudEmptyStateTest, TheLongestTextWrapsWhole) {
    using Kind = CloudPlace::Kind;
    for (const Kind kind : {Kind::all, Kind::favorites, Kind::sharedWithMe}) {
        CloudEmptyState empty(CloudEmptyText::of(CloudPlace::of(kind), {}), [] {}, [] {});
        // The same widget is resized from wide to narrow, so the subtitle has to be laid out again
        // and may need more lines.
        for (const QSize size : {QSize(560, 420), QSize(300, 420)}) {
            empty.resize(size);
            empty.show();
            // Lets the pending layout work run; before that the label's size could still be the
            // old one.
            QApplication::processEvents();
            auto* subtitle = empty.findChild<QLabel*>("emptySubtitle");
            ASSERT_NE(subtitle, nullptr);
            // heightForWidth() is the height the wrapped text needs at the current width; a
            // smaller label would cut off its last lines.
            EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width()))
                << subtitle->text().toStdString() << " at " << size.width();
            EXPECT_TRUE(empty.rect().contains(subtitle->geometry()))
                << subtitle->text().toStdString() << " at " << size.width();
        }
    }
}

TEST(CloudEmptyStateTest, AllPlaceButtonsStartImportAndCreation) {
    int imports = 0;
    int creations = 0;
    CloudEmptyState empty(
        CloudEmptyText::of(std::nullopt, ""), [&] { ++imports; }, [&] { ++creations; });
    // Clicks whatever buttons exist, so a button wired to both callbacks, or a second one for the
    // same action, would raise a count above one.
    for (auto* button : empty.findChildren<QPushButton*>()) {
        button->click();
    }
    EXPECT_EQ(imports, 1);
    EXPECT_EQ(creations, 1);
}

TEST(CloudFooterTest, QuotaLinesOrProgressWhileTheFirstListingRuns) {
    TarvikIDClient::CloudQuota quota;
    quota.projects = 12;
    quota.trashDays = 30;
    EXPECT_EQ(CloudFooter::lines(quota, false),
              (QStringList{"Projekty v cloudu: 12 · neomezeně (10 000+ projektů)",
                           "Projekty zůstávají v cloudu, dokud je nesmažeš."}));
    // The second line depends on the flag: the trash names its retention in days, taken from the
    // quota, while other places say that projects stay.
    EXPECT_EQ(CloudFooter::lines(quota, true)[1], "Koš se vysypává po 30 dnech.");
    CloudFooter footer;
    footer.showQuota(std::nullopt, true, false);
    // A child widget reports itself visible only while its parents are shown, so the footer must
    // be shown before visibility is checked.
    footer.QWidget::show();
    auto* progress = footer.findChild<QProgressBar*>();
    auto* count = footer.findChild<QLabel*>("quotaCount");
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(count->isVisible());
    footer.showQuota(quota, false, false);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(count->isVisible());
    // With neither a quota nor a running listing there is nothing to tell, so both parts hide,
    // even though a quota was known a moment ago.
    footer.showQuota(std::nullopt, false, false);
    EXPECT_FALSE(progress->isVisible() || count->isVisible());
}

TEST(CloudFooterTest, ARefreshShowsThatItListsAndWhenItListed) {
    TarvikIDClient::CloudQuota quota;
    quota.projects = 12;
    CloudFooter footer;
    footer.QWidget::show();
    auto* progress = footer.findChild<QProgressBar*>();
    auto* listing = footer.findChild<QLabel*>("listing");
    ASSERT_NE(listing, nullptr);
    EXPECT_FALSE(listing->isVisible()) << "nothing listed yet";
    // A refresh with the quota already known still shows that it runs.
    footer.showQuota(quota, true, false);
    // The time is null because no listing has finished yet; while one runs, the label shows the
    // progress text instead of a time.
    footer.showListing(true, QDateTime());
    EXPECT_TRUE(progress->isVisible());
    EXPECT_TRUE(listing->isVisible());
    EXPECT_EQ(listing->text(), "Načítám seznam projektů…");
    // The label repeats the time it is given, 14:05, and does not read the clock itself.
    const QDateTime began(QDate(2026, 3, 9), QTime(14, 5));
    footer.showQuota(quota, false, false);
    footer.showListing(false, began);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(listing->text(), "Seznam obnoven v 14:05");
}

TEST(CloudProjectModelTest, TrashShowsDeletionDatesWithoutDevicesOrDrags) {
    CloudProjectModel model;
    const auto now = std::chrono::system_clock::time_point(1'800'000'000s);
    // Ages such as "3 hours ago" depend on the current time; a fixed clock at the projects' base
    // time makes the texts repeatable.
    model.setClock([now] { return now; });
    Project deleted = project("A");
    deleted.updatedAt = ServiceDate(1'800'000'000s) - 24h * 30;
    deleted.deletedAt = ServiceDate(1'800'000'000s) - 3h;
    deleted.device = "PC-ucebna";
    // Has no deletion date, so in the trash its date column falls back to the last update, two
    // hours ago.
    Project never = project("B");
    never.updatedAt = ServiceDate(1'800'000'000s) - 2h;
    model.show({deleted, never}, true, false, {});
    EXPECT_EQ(model.headerData(CloudProjectModel::date, Qt::Horizontal, Qt::DisplayRole),
              "V koši od");
    EXPECT_EQ(model.index(0, CloudProjectModel::date).data(), "před 3 hodinami");
    EXPECT_EQ(model.index(1, CloudProjectModel::date).data(), "před 2 hodinami");
    // The device is set on the project, yet the trash withholds it.
    EXPECT_TRUE(model.index(0, 0).data(CloudProjectModel::deviceRole).isNull());
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsDragEnabled);

    // The same project outside the trash is dated by its update: 30 days are shown as 4 whole
    // weeks, and the deletion three hours ago plays no part.
    model.show({deleted}, false, false, {});
    EXPECT_EQ(model.headerData(CloudProjectModel::date, Qt::Horizontal, Qt::DisplayRole),
              "Změněno");
    EXPECT_EQ(model.index(0, CloudProjectModel::date).data().toString().toStdString(),
              "před 4 týdny");
    EXPECT_EQ(model.index(0, 0).data(CloudProjectModel::deviceRole), "PC-ucebna");
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsDragEnabled);
    // mimeData() hands ownership to the caller. The text is the project's id even though the index
    // given is in the second column.
    std::unique_ptr<QMimeData> mime(model.mimeData({model.index(0, 1)}));
    EXPECT_EQ(mime->text(), "A");

    // The third argument switches dragging off as well, independently of the trash.
    model.show({deleted}, false, true, {});
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsDragEnabled);
}

TEST(CloudProjectModelTest, NameMarksAndStatus) {
    Project shared = project("A");
    shared.ownerName = "Jana";
    shared.role = "read";
    shared.shareURL = "https://tarvik.cz/p/a";
    EXPECT_EQ(CloudNameMarks::of(shared), (CloudNameMarks{false, "od Jana", true, true}));
    // The role is compared exactly: "read" marks the project as read-only, "Read" does not.
    shared.role = "Read";
    EXPECT_FALSE(CloudNameMarks::of(shared).readOnly);

    CloudProjectModel model;
    // States are looked up by project id. One without an entry gets the plain document symbol,
    // while a problem brings its own symbol and puts its text into the tooltip.
    model.show({project("A"), project("B")}, false, false,
               {{"B", CloudLibrary::SyncState::problem("Nejde odeslat.")}});
    EXPECT_EQ(model.index(0, 0).data(CloudProjectModel::statusRole).toStringList().value(0), "doc");
    EXPECT_EQ(model.index(1, 0).data(CloudProjectModel::statusRole).toStringList().value(0),
              "exclamationmark.icloud");
    EXPECT_EQ(model.index(1, 0).data(Qt::ToolTipRole), "Nejde odeslat.");
}

struct ViewsFixture : ::testing::Test {
    CloudViewState state;
    FakeCloudOperations operations;
    CloudProjectModel model;
    int changed = 0;

    CloudProjectsContext context() {
        return {state, operations, {}, [this] { ++changed; }};
    }
};

TEST_F(ViewsFixture, TableSelectionSurvivesANewListingAndRightClickOutsideActsAlone) {
    CloudProjectTable table(model, context());
    table.resize(700, 300);
    table.show();
    model.show({project("A"), project("B"), project("C")}, false, false, {});
    table.selectRow(0);
    // Adds the third row without clearing the first, the way Ctrl and a click would.
    table.selectionModel()->select(model.index(2, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(state.selection, (std::set<std::string>{"A", "C"}));

    // The same projects listed anew, one renamed: rows and selection stay.
    Project renamed = project("B");
    renamed.name = "Jiný";
    model.show({project("A"), renamed, project("C")}, false, false, {});
    EXPECT_EQ(table.selectionModel()->selectedRows().size(), 2);
    // A listing with another order keeps the selection by id.
    model.show({project("C"), project("A"), project("B")}, false, false, {});
    // After the reorder A and C sit in rows 1 and 0, so a selection kept by row number would now
    // cover the wrong projects.
    EXPECT_EQ(state.selection, (std::set<std::string>{"A", "C"}));
    EXPECT_EQ(table.selectionModel()->selectedRows().size(), 2);

    // Row 2 now holds B, which is not selected, so B alone is trashed. Row 0 holds C, which is
    // selected, so the second menu trashes C and A in display order.
    std::unique_ptr<QMenu> outside(table.menuFor(2));
    entry(*outside, "Přesunout do koše")->trigger();
    std::unique_ptr<QMenu> inside(table.menuFor(0));
    entry(*inside, "Přesunout do koše")->trigger();
    EXPECT_EQ(operations.calls, (std::vector<std::string>{"trash:B", "trash:C", "trash:A"}));
}

// In the trash a double click does nothing. Elsewhere the projects open in the order shown, even
// when the ids are given as B, A.
TEST_F(ViewsFixture, DoubleClickOpensOutsideTheTrashOnly) {
    const std::vector<Project> shown{project("A"), project("B")};
    state.place = CloudPlace::of(CloudPlace::Kind::trash);
    openProjects(context(), shown, {"A", "B"});
    EXPECT_TRUE(operations.calls.empty());
    state.place = CloudPlace::of(CloudPlace::Kind::all);
    openProjects(context(), shown, {"B", "A"});
    EXPECT_EQ(operations.calls, (std::vector<std::string>{"open:A", "open:B"}));
}

TEST_F(ViewsFixture, GridClicksSelectAloneOrToggleWithCtrl) {
    CloudProjectGrid grid(model, context());
    model.show({project("A"), project("B"), project("C")}, false, false, {});
    // The clicks build on one another. Ctrl adds C and then B, a second Ctrl click on C removes it
    // again, and a plain click leaves B alone. Row -1 stands for empty space and clears the
    // selection.
    const struct {
        int row;
        bool ctrl;
        std::set<std::string> selection;
    } clicks[] = {
        {0, false, {"A"}},     {2, true, {"A", "C"}}, {1, true, {"A", "B", "C"}},
        {2, true, {"A", "B"}}, {1, false, {"B"}},     {-1, false, {}},
    };
    for (const auto& click : clicks) {
        grid.clickCard(click.row, click.ctrl);
        EXPECT_EQ(state.selection, click.selection) << click.row;
    }
    state.selection = {"A", "B"};
    std::unique_ptr<QMenu> outside(grid.menuFor(2));
    entry(*outside, "Otevřít")->trigger();
    // A menu opened outside the selection acts on its own card without changing what is selected.
    EXPECT_EQ(state.selection, (std::set<std::string>{"A", "B"}));
    std::unique_ptr<QMenu> inside(grid.menuFor(1));
    entry(*inside, "Otevřít")->trigger();
    EXPECT_EQ(operations.calls, (std::vector<std::string>{"open:C", "open:A", "open:B"}));
}

TEST_F(ViewsFixture, GridAsksForPreviewsOfPaintedCardsOncePerRevision) {
    CloudProjectGrid grid(model, context());
    // Room for just a few of the 30 cards, so asking for previews of the whole list would show in
    // the number of calls.
    grid.resize(260, 260);
    std::vector<Project> projects;
    for (int i = 0; i < 30; ++i) {
        projects.push_back(project("P" + std::to_string(i)));
    }
    model.show(projects, false, false, {});
    grid.show();
    // Gives the event loop time to show the grid and paint it, since previews are requested while
    // painting.
    QTest::qWait(50);
    grid.viewport()->repaint();
    EXPECT_EQ(operations.calls.front(), "preview:P0@0");
    // Cards never scrolled into view fetch nothing; painting again asks for nothing new.
    const auto asked = operations.calls.size();
    EXPECT_LT(asked, 5u);
    grid.viewport()->repaint();
    EXPECT_EQ(operations.calls.size(), asked);
    // Requests are remembered by project and revision, so raising the revision makes the next
    // paint ask for this card again.
    projects[0].revision = 2;
    model.show(projects, false, false, {});
    grid.viewport()->repaint();
    EXPECT_EQ(operations.calls.back(), "preview:P0@2");
}

TEST(CloudProjectGridTest, ColumnsAndDragText) {
    // Widths stay between 210 and 280: a space of 100 still gets a full minimum card, and 300, too
    // narrow for two, stops at the maximum.
    EXPECT_EQ(CloudProjectGrid::columnWidth(100), 210);
    EXPECT_EQ(CloudProjectGrid::columnWidth(300), 280);
    EXPECT_GE(CloudProjectGrid::columnWidth(500), 210);
    EXPECT_LE(CloudProjectGrid::columnWidth(500), 280);
    const Project a = project("A");
    // Dragging a selected card drags the selection and shows its size, with the Czech plural
    // changing between 3 and 5. A card outside the selection, or one selected alone, shows its own
    // name.
    EXPECT_EQ(cardDragText({"A", "B", "C"}, a), "3 projekty");
    EXPECT_EQ(cardDragText({"A", "B", "C", "D", "E"}, a), "5 projektů");
    EXPECT_EQ(cardDragText({"B", "C"}, a), "Projekt A");
    EXPECT_EQ(cardDragText({"A"}, a), "Projekt A");
}

} // namespace
} // namespace tarvik
