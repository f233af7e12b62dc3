/*
 * Checks the editor's menus: when their items are enabled, and what choosing one does. The tests
 * find an item by its titles, trigger it and read the result from the editor state, the settings,
 * the document or the list of opened links. Many commands do no work themselves but leave a
 * request in the state for the window to carry out. Items that need a document follow the state's
 * current document, and some menus are filled or refreshed when they open, so those tests open the
 * menu first.
 */
#include "window/EditorCommands.h"

#include "app/MenuTestSupport.h"
#include "app/ShellTestSupport.h"

#include "canvas/CanvasView.h"
#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "settings/SettingsStore.h"
#include "shell/Application.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/QvnDocument.h"
#include "shell/WebPage.h"
#include "window/KalmetImportCommand.h"

#include <QAction>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tarvik {
namespace {

using test::menuItem;

/// One window's menus over a state that is bound to a document only when a test says so.
class EditorCommandsTest : public ::testing::Test {
protected:
    // Built in order of dependence: the application works over the settings, and the commands need
    // the application, the state and the window.
    void SetUp() override {
        settings = std::make_unique<SettingsStore>(dir.filePath("settings.json").toStdString());
        application = std::make_unique<Application>(*settings);
        window = std::make_unique<QMainWindow>();
        // A child of the window, which deletes it; the fixture keeps a plain pointer.
        state = new EditorState(window.get());
        commands = new EditorCommands(*application, *state, *window);
        // Links are recorded instead of reaching a browser. browserOpens is read at the time of
        // the call, so a test can still change it after SetUp().
        webLinkOpener() = [this](const QUrl& url) {
            opened.append(url);
            return browserOpens;
        };
    }

    // The window goes first and takes the state with it, before the fixture's document that the
    // state may point to is destroyed.
    void TearDown() override {
        window.reset();
        // The opener is shared beyond this fixture, so the replacement, which captures this, must
        // not outlive the test.
        webLinkOpener() = desktopOpener;
    }

    // Finds an item by the titles from the menu bar down. A missing one is recorded as a failure
    // and returned as nullptr, so callers can carry on with the next path.
    QAction* item(const QStringList& path) {
        QAction* found = menuItem(*window, path);
        EXPECT_NE(found, nullptr) << path.join(" > ").toStdString();
        return found;
    }

    // Triggers the item as a click would. A missing item is skipped, since item() has already
    // reported it.
    void choose(const QStringList& path) {
        if (QAction* found = item(path)) {
            found->trigger();
        }
    }

    /// The items of a menu filled when it opens.
    QList<QAction*> openMenu(const QStringList& path) {
        QMenu* menu = item(path)->menu();
        // The signal is sent by hand, so the menu fills without being shown. The actions are read
        // afterwards, and a list from an earlier opening may be out of date.
        emit menu->aboutToShow();
        return menu->actions();
    }

    // Declared before the settings, whose file lies in it, so the folder is removed after they are
    // gone.
    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Application> application;
    std::unique_ptr<QMainWindow> window;
    EditorState* state = nullptr;
    EditorCommands* commands = nullptr;
    QvnDocument document;
    // Initialised when the fixture is constructed, before SetUp() replaces the opener, so it holds
    // the one to put back.
    const std::function<bool(const QUrl&)> desktopOpener = webLinkOpener();
    QList<QUrl> opened;
    bool browserOpens = true;
};

const QString kalmet = QString::fromUtf8("Vizualizace pro Kalmet (.kvp)…");

TEST_F(EditorCommandsTest, ItemsNeedingTheWindowsDocumentAreDisabledWithoutOne) {
    // These stay enabled with and without a document, and the list is checked in both situations.
    const QList<QStringList> always = {
        {"Soubor", "Uložit"},
        {"Soubor", "Uložit jako…"},
        {"Soubor", "Duplikovat"},
        {"Soubor", "Přejmenovat…"},
        {"Soubor", "Přesunout do…"},
        {"Soubor", "Vrátit na uloženou verzi"},
        {"Soubor", "Nový projekt v Tarvik Cloudu"},
        {"Soubor", "Otevřít z Tarvik Cloudu…"},
        {"Soubor", "Velikost papíru"},
        {"Projekt", "Zobrazit skryté listy"},
        {"Možnosti", "Zobrazit mřížku"},
        {"Možnosti", "Přichytávat k mřížce"},
        {"Možnosti", "Jemná mřížka"},
        {"Možnosti", "Zamknout grafické objekty"},
        {"Možnosti", "Zobrazit popisy pinů"},
        {"Komunikace", "Export při nahrání"},
        {"Nápověda", "Návody"},
        {"Nápověda", "Tarvik Orvane – co umí"},
        {"Nápověda", "Podmínky použití"},
        {"Nápověda", "Ochrana osobních údajů"},
        {"Nápověda", "Zkontrolovat aktualizace…"},
    };
    // These follow the document alone. Submenus are listed next to some of their items, because
    // both are expected to be disabled.
    const QList<QStringList> needsDocument = {
        {"Soubor", "Uložit do Tarvik Cloudu"},
        {"Soubor", "Exportovat"},
        {"Soubor", "Exportovat", "Projekt pro Fenwor (.qvn)…"},
        {"Soubor", "Exportovat", "Proměnné…"},
        {"Soubor", "Exportovat", "Binárka programu…"},
        {"Soubor", "Importovat z Kalmetu (.kvp)…"},
        {"Soubor", "Tisk…"},
        {"Soubor", "Tisk do PDF…"},
        {"Úpravy", "Kopírovat"},
        {"Úpravy", "Vybrat vše na listu"},
        {"Úpravy", "Duplikovat"},
        {"Úpravy", "Nový list"},
        {"Zobrazení", "Přiblížit"},
        {"Zobrazení", "Oddálit"},
        {"Zobrazení", "Skutečná velikost"},
        {"Projekt", "Nový list"},
        {"Projekt", "Importovat list z jiného projektu…"},
        {"Projekt", "Přejít na poslední list"},
        {"Projekt", "Vlastnosti…"},
        {"Projekt", "Historie verzí…"},
        {"Projekt", "Konstanty / parametry…"},
        {"Projekt", "Vlákno pro nové bloky"},
        {"Projekt", "Pořadí bloků"},
        {"Komunikace", "Kompilovat"},
        {"Komunikace", "Nahrát"},
        {"Komunikace", "Ověřit"},
        {"Komunikace", "Nastavení jednotky…"},
        {"Komunikace", "Nahrát firmware TarvikPLC (ESP32 / Arduino UNO)…"},
        {"Komunikace", "Najít zařízení I²C…"},
        {"Okno", "Seznam bloků"},
        {"Okno", "Graf"},
        {"Okno", "Virtuální deska"},
        {"Okno", "Osciloskop"},
        {"Okno", "AI asistent"},
        {"Okno", "Seznam proměnných"},
        {"Nápověda", "Zkontrolovat projekt"},
    };
    // Each needs more than the document: a selected block, a placed block, a visualisation.
    const QList<QStringList> more = {
        {"Nápověda", "Nápověda k vybranému bloku"},
        {"Nápověda", "Co dělá tento blok v projektu"},
        {"Úpravy", "Opakovat vložení bloku"},
        {"Soubor", "Exportovat", kalmet},
    };
    // Reads isEnabled() without opening a menu, so the items have to change as soon as the state
    // does.
    const auto expectEnabled = [this](const QList<QStringList>& paths, bool enabled) {
        for (const QStringList& path : paths) {
            if (QAction* found = item(path)) {
                EXPECT_EQ(found->isEnabled(), enabled) << path.join(" > ").toStdString();
            }
        }
    };

    expectEnabled(always, true);
    expectEnabled(needsDocument, false);
    expectEnabled(more, false);

    state->setCurrentDocument(&document);
    expectEnabled(always, true);
    expectEnabled(needsDocument, true);
    // A document is not enough for these four.
    expectEnabled(more, false);

    // The selection serves the two help items and the last added block serves the repeated
    // insertion. The visualisation element added below serves the Kalmet export.
    state->setSelectedModuleID(7);
    state->setLastAddedGuid(QStringLiteral("{F0000000-0000-0000-0000-0000000000AA}"));
    // The copy must be taken before the change, because registerUndo() receives the earlier root
    // and undo goes back to it.
    XmlNodePtr before = document.project().root()->copy();
    document.project().root()->append(
        XmlNode::make("TARVIK_ORVANE", {}, {}, std::string(R"({"screens":[]})")));
    document.registerUndo(before, QStringLiteral("Vizualizace"));
    expectEnabled(more, true);

    // Undo removes the visualisation element, and the export item has to notice that as well.
    document.undoStack()->undo();
    EXPECT_FALSE(item({"Soubor", "Exportovat", kalmet})->isEnabled());
    state->setSelectedModuleID(std::nullopt);
    EXPECT_FALSE(item({"Nápověda", "Nápověda k vybranému bloku"})->isEnabled());

    // The document going away disables the window's items again.
    state->setCurrentDocument(nullptr);
    expectEnabled(needsDocument, false);
}

TEST_F(EditorCommandsTest, EachCommandAsksTheWindowThroughItsState) {
    state->setCurrentDocument(&document);
    // Pairs a menu path with a check of the state after the item is chosen.
    struct Case {
        QStringList path;
        std::function<bool(const EditorState&)> done;
    };
    using S = const EditorState&;
    // The rows run in order on one state that is not reset between them. Both items for a new page
    // raise the same counter, so the first expects 1 and the second 2. Printing and PDF share one
    // request, told apart by true and false.
    const Case cases[] = {
        {{"Soubor", "Exportovat", "Projekt pro Fenwor (.qvn)…"},
         [](S s) { return s.exportRequest() == ExportKind::qvn; }},
        {{"Soubor", "Exportovat", "Proměnné…"},
         [](S s) { return s.exportRequest() == ExportKind::variables; }},
        {{"Soubor", "Exportovat", "Binárka programu…"},
         [](S s) { return s.exportRequest() == ExportKind::binary; }},
        {{"Soubor", "Tisk…"}, [](S s) { return s.printRequest() == true; }},
        {{"Soubor", "Tisk do PDF…"}, [](S s) { return s.printRequest() == false; }},
        {{"Úpravy", "Vybrat vše na listu"}, [](S s) { return s.selectAllRequest() == 1; }},
        {{"Úpravy", "Duplikovat"}, [](S s) { return s.duplicateRequest() == 1; }},
        {{"Úpravy", "Nový list"}, [](S s) { return s.newPageRequest() == 1; }},
        {{"Projekt", "Nový list"}, [](S s) { return s.newPageRequest() == 2; }},
        {{"Projekt", "Importovat list z jiného projektu…"}, [](S s) { return s.showImportPage(); }},
        {{"Projekt", "Přejít na poslední list"}, [](S s) { return s.lastPageRequest() == 1; }},
        {{"Projekt", "Vlastnosti…"}, [](S s) { return s.showProjectProperties(); }},
        {{"Projekt", "Historie verzí…"}, [](S s) { return s.showHistory(); }},
        {{"Projekt", "Konstanty / parametry…"}, [](S s) { return s.showConstants(); }},
        {{"Projekt", "Pořadí bloků", "Přečíslovat bloky"},
         [](S s) { return s.orderRequest() == QvnProject::OrderMode::renumber; }},
        {{"Projekt", "Pořadí bloků", "Přeřadit bloky (podle toku dat)"},
         [](S s) { return s.orderRequest() == QvnProject::OrderMode::reorder; }},
        {{"Projekt", "Pořadí bloků", "Podle polohy shora"},
         [](S s) { return s.orderRequest() == QvnProject::OrderMode::fromTop; }},
        {{"Projekt", "Pořadí bloků", "Podle polohy zleva"},
         [](S s) { return s.orderRequest() == QvnProject::OrderMode::fromLeft; }},
        {{"Komunikace", "Nahrát"},
         [](S s) { return s.plcAction() && s.plcAction()->action == PlcAction::upload; }},
        {{"Komunikace", "Ověřit"},
         [](S s) { return s.plcAction() && s.plcAction()->action == PlcAction::verify; }},
        {{"Komunikace", "Nastavení jednotky…"}, [](S s) { return s.showUnitConfig(); }},
        {{"Komunikace", "Nahrát firmware TarvikPLC (ESP32 / Arduino UNO)…"},
         [](S s) { return s.showFirmware(); }},
        {{"Komunikace", "Najít zařízení I²C…"}, [](S s) { return s.showI2CScan(); }},
        {{"Okno", "Seznam bloků"}, [](S s) { return s.showModuleList(); }},
        {{"Okno", "Seznam proměnných"}, [](S s) { return s.showVariableList(); }},
        {{"Nápověda", "Zkontrolovat projekt"}, [](S s) { return s.showCheck(); }},
    };
    for (const Case& c : cases) {
        choose(c.path);
        EXPECT_TRUE(c.done(*state)) << c.path.join(" > ").toStdString();
    }
}

TEST_F(EditorCommandsTest, PanelItemsFlipAndRequestsAreDistinctEveryTime) {
    state->setCurrentDocument(&document);
    // Getters are kept as member pointers, so one loop can check the panels by title.
    const std::pair<const char*, bool (EditorState::*)() const> panels[] = {
        {"Graf", &EditorState::showGraph},
        {"Virtuální deska", &EditorState::showBoard},
        {"Osciloskop", &EditorState::showScope},
        {"AI asistent", &EditorState::showAI},
    };
    for (const auto& [title, shown] : panels) {
        QAction* panel = item({"Okno", QString::fromUtf8(title)});
        // The item carries no check mark. Triggering it twice must show the panel and hide it
        // again.
        EXPECT_FALSE(panel->isCheckable()) << title;
        panel->trigger();
        EXPECT_TRUE((state->*shown)()) << title;
        panel->trigger();
        EXPECT_FALSE((state->*shown)()) << title;
    }

    choose({"Komunikace", "Kompilovat"});
    // The ID is copied before the second request replaces the first. Two equal compile requests
    // then differ by ID alone, which lets a repeated command count as a new one.
    const QUuid first = state->plcAction()->id;
    choose({"Komunikace", "Kompilovat"});
    EXPECT_EQ(state->plcAction()->action, PlcAction::compile);
    EXPECT_NE(state->plcAction()->id, first);

    choose({"Zobrazení", "Přiblížit"});
    // One step is a factor of 1.25. From 1.25 the first step out gives 1.0 and the second 0.8.
    EXPECT_DOUBLE_EQ(state->zoom(), 1.25);
    choose({"Zobrazení", "Oddálit"});
    choose({"Zobrazení", "Oddálit"});
    EXPECT_DOUBLE_EQ(state->zoom(), 0.8);
    // Counting starts at zoom 0.8, so the first return to actual size is the single change and the
    // second emits nothing.
    int zoomChanges = 0;
    QObject::connect(state, &EditorState::zoomChanged, [&zoomChanges] { ++zoomChanges; });
    choose({"Zobrazení", "Skutečná velikost"});
    choose({"Zobrazení", "Skutečná velikost"});
    EXPECT_DOUBLE_EQ(state->zoom(), 1.0);
    EXPECT_EQ(zoomChanges, 1) << "the actual size again changes nothing";
}

TEST_F(EditorCommandsTest, TheThreadForNewBlocksIsOneUndoStepAndMarksTheCurrentThread) {
    state->setCurrentDocument(&document);
    const std::vector<std::string> names = threadNames(document.project());
    // The checks below use the first two names, so a project with fewer would make them
    // meaningless.
    ASSERT_GE(names.size(), 2u);
    const QStringList path = {"Projekt", "Vlákno pro nové bloky"};

    QList<QAction*> threads = openMenu(path);
    ASSERT_EQ(threads.size(), static_cast<qsizetype>(names.size()));
    // A mark would be part of the item's text, so plain names show that no thread is marked.
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(threads[i]->text(), QString::fromStdString(names[i])) << "no thread chosen";
    }

    threads[0]->trigger();
    // The stored index starts at 1: the first item writes 1, not 0.
    EXPECT_EQ(document.project().root()->attribute("THREADINDEX"), "1");
    EXPECT_EQ(document.undoStack()->undoText(), QString::fromUtf8("Vlákno pro nové bloky"));
    // The menu is opened again because the mark is set while it fills.
    threads = openMenu(path);
    EXPECT_EQ(threads[0]->text(), QString::fromUtf8("✓ ") + QString::fromStdString(names[0]));
    EXPECT_EQ(threads[1]->text(), QString::fromStdString(names[1]));

    // The thread already chosen is still a step of its own.
    threads[0]->trigger();
    EXPECT_EQ(document.undoStack()->count(), 2);
    // Two steps need two undos. The attribute is then absent altogether, not empty or zero, as it
    // was before the first choice.
    document.undoStack()->undo();
    document.undoStack()->undo();
    EXPECT_EQ(document.project().root()->attribute("THREADINDEX"), std::nullopt);

    state->setCurrentDocument(nullptr);
    // Without a document there are no threads to offer, so the menu opens empty.
    EXPECT_TRUE(openMenu(path).isEmpty());
}

TEST_F(EditorCommandsTest, HelpOfTheSelectedBlockNamesItsTypeOrNothing) {
    // A stored project is used because the test needs a block that exists, the one with ID 8.
    std::unique_ptr<QvnDocument> semafor(QvnDocument::open(test::dataFile("shell/semafor.qvn")));
    state->setCurrentDocument(semafor.get());
    QvnProject& project = semafor->project();
    const auto block = project.module(8);
    ASSERT_TRUE(block);
    const QStringList help = {"Nápověda", "Nápověda k vybranému bloku"};

    // Any block from the catalog will do. Its GUID is written into the project's block, so the
    // lookup from block to type must succeed.
    const BlockDef& known = BlockCatalog::shared().baseBlocks().front();
    block->node->setAttribute(known.guid, "GUID");
    state->setSelectedModuleID(8);
    choose(help);
    EXPECT_EQ(state->helpBlock(), QString::fromStdString(known.type));

    // The block exists but its type is unknown, so the help set by the previous choice is cleared.
    block->node->setAttribute(std::string("{00000000-0000-0000-0000-00000000DEAD}"), "GUID");
    choose(help);
    EXPECT_EQ(state->helpBlock(), std::nullopt) << "a type the catalog lacks shows no help";

    // A value is set beforehand to tell this case from the last one: an unknown type clears the
    // help, while a missing block leaves it alone.
    state->setHelpBlock(QStringLiteral("Timer"));
    state->setSelectedModuleID(999);
    choose(help);
    EXPECT_EQ(state->helpBlock(), QStringLiteral("Timer")) << "no such block: nothing happens";

    // Unlike the help, this command does not look the block up: the selected ID 999 is passed on
    // in the request as it is.
    choose({"Nápověda", "Co dělá tento blok v projektu"});
    ASSERT_TRUE(state->explainBlock());
    EXPECT_EQ(state->explainBlock()->id, 999);
}

TEST_F(EditorCommandsTest, ApplicationWideChoicesShowAndStoreTheirValues) {
    // Paper size: the stored title marks its item; anything else marks A4.
    const QStringList paper = {"Soubor", "Velikost papíru"};
    const std::pair<const char*, int> stored[] = {{"A3 Extra", 3}, {"", 0}, {"Letter", 0}};
    for (const auto& [text, checked] : stored) {
        // Stored before the menu opens, because the check marks are worked out on opening. An
        // empty text and an unknown title both mark item 0.
        settings->set("TarvikPaperSize", std::string(text));
        const QList<QAction*> sizes = openMenu(paper);
        ASSERT_EQ(sizes.size(), 5);
        for (int i = 0; i < sizes.size(); ++i) {
            EXPECT_EQ(sizes[i]->isChecked(), i == checked) << text << " item " << i;
        }
    }
    // The last item stores its title as text, not its position.
    openMenu(paper)[4]->trigger();
    EXPECT_EQ(settings->stringValue("TarvikPaperSize"), "A2");

    // Export on upload: on unless a Boolean false is stored.
    const QStringList exportOnUpload = {"Komunikace", "Export při nahrání"};
    // The text "no" and the number 0 are not Booleans, so both leave the export on.
    const std::pair<SettingValue, bool> uploads[] = {
        {std::string("no"), true}, {false, false}, {std::int64_t(0), true}};
    for (const auto& [value, on] : uploads) {
        settings->set("TarvikExportOnUpload", value);
        // Opening the parent menu brings the check mark up to date with the stored value.
        openMenu({"Komunikace"});
        EXPECT_EQ(item(exportOnUpload)->isChecked(), on);
    }
    // The last row stored the number 0, which shows as on. Triggering the item therefore turns it
    // off and replaces the number with a Boolean false.
    item(exportOnUpload)->trigger();
    EXPECT_EQ(settings->value("TarvikExportOnUpload"), SettingValue(false));

    choose({"Možnosti", "Jemná mřížka"});
    EXPECT_TRUE(application->options().fineGrid());
    // Changed behind the menu's back, so the menu is opened to refresh the mark before the item is
    // triggered to flip it off.
    application->options().setShowHiddenPages(true);
    openMenu({"Projekt"});
    EXPECT_TRUE(item({"Projekt", "Zobrazit skryté listy"})->isChecked());
    choose({"Projekt", "Zobrazit skryté listy"});
    EXPECT_FALSE(application->options().showHiddenPages());
}

// No document is bound in this test, so the items must work from the application alone.
TEST_F(EditorCommandsTest, WebPageItemsOpenTheirPathsAlsoWithoutADocument) {
    const std::pair<const char*, const char*> pages[] = {
        {"Návody", "navody/"},
        {"Tarvik Orvane – co umí", "orvane/"},
        {"Podmínky použití", "podminky/"},
        {"Ochrana osobních údajů", "soukromi/"},
    };
    for (const auto& [title, path] : pages) {
        choose({"Nápověda", QString::fromUtf8(title)});
        ASSERT_FALSE(opened.isEmpty()) << title;
        // The link is taken out of the list, so the next round cannot pass on an earlier one.
        EXPECT_EQ(opened.takeLast(), webPage(QString::fromUtf8(path)));
    }
    EXPECT_TRUE(webPage("navody/").toString().endsWith("/navody/"));
    EXPECT_FALSE(state->editorMessage()) << "an opened page needs no word";
}

TEST_F(EditorCommandsTest, APageNoBrowserOpensIsShownWithItsAddress) {
    // The replaced opener now records the link and reports failure.
    browserOpens = false;
    choose({"Nápověda", "Návody"});
    // The message box is looked up by object name among the window's children. It is still visible
    // after the command has returned, so showing it does not block.
    auto* message = window->findChild<QMessageBox*>("unopenedLink");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->isVisible());
    // The address stands on a line of its own at the end of the text.
    EXPECT_TRUE(message->text().endsWith("\n" + webPage("navody/").toString()))
        << message->text().toStdString();
}

TEST_F(EditorCommandsTest, PasteboardItemsGoToTheCanvasThatHasTheFocus) {
    // Local to the test, so it is destroyed before TearDown() runs; the window is therefore reset
    // by hand at the end.
    std::unique_ptr<QvnDocument> semafor(QvnDocument::open(test::dataFile("shell/semafor.qvn")));
    const QString page = QString::fromUtf8("Řízení");
    state->setCurrentDocument(semafor.get());
    state->setPage(page);
    // Central widget, field and canvas belong to the window through their Qt parents and go with
    // it.
    auto* central = new QWidget(window.get());
    window->setCentralWidget(central);
    auto* layout = new QVBoxLayout(central);
    auto* field = new QLineEdit(central);
    auto* canvas = new CanvasView(*semafor, *state, application->options(), central);
    layout->addWidget(field);
    layout->addWidget(canvas);
    // The window is shown because a widget can take the keyboard focus only in a visible window.
    window->show();
    // Counts the blocks whose PAGE is the shown page; blocks on other pages of the project do not
    // count.
    const auto blocksOnPage = [&semafor, &page] {
        std::size_t count = 0;
        for (const auto& block : semafor->project().modules()) {
            count += block.node->attribute("PAGE") == page.toStdString() ? 1 : 0;
        }
        return count;
    };
    const std::size_t blocks = blocksOnPage();
    // With no blocks on the page the comparisons below would hold without any copying.
    ASSERT_GT(blocks, 0u);

    // The text field has the focus, so the same item must leave the canvas selection alone.
    field->setFocus();
    choose({"Úpravy", "Vybrat vše"});
    EXPECT_TRUE(state->selection().empty()) << "no canvas in the focus chain: nothing happens";

    // The focus goes to the surface inside the canvas, not to the CanvasView itself.
    canvas->surface()->setFocus();
    choose({"Úpravy", "Vybrat vše"});
    EXPECT_EQ(state->selection().size(), blocks);
    choose({"Úpravy", "Kopírovat"});
    choose({"Úpravy", "Vložit"});
    // Pasting the whole selection doubles the page: n blocks become 2n.
    EXPECT_EQ(blocksOnPage(), 2 * blocks);
    choose({"Úpravy", "Vybrat vše"});
    choose({"Úpravy", "Smazat"});
    EXPECT_EQ(blocksOnPage(), 0u);
    // A single undo brings back all 2n deleted blocks, so the deletion was one step.
    semafor->undoStack()->undo();
    EXPECT_EQ(blocksOnPage(), 2 * blocks);

    window.reset(); // the canvas goes before its document
}

// The import sits right below the exports and opens its file panel for the window's document.
TEST_F(EditorCommandsTest, KalmetImportFollowsTheExports) {
    const QList<QAction*> file = item({"Soubor"})->menu()->actions();
    const QAction* exports = item({"Soubor", "Exportovat"});
    const QAction* import = item({"Soubor", "Importovat z Kalmetu (.kvp)…"});
    ASSERT_NE(exports, nullptr);
    // The list from actions() includes separators, so a difference of 1 also means that no
    // separator stands between the two.
    EXPECT_EQ(file.indexOf(import), file.indexOf(exports) + 1);

    int asked = 0;
    // Takes the place of the file panel. It counts the calls and returns an empty name, as a
    // cancelled QFileDialog does.
    commands->kalmetImport().dialogs().chooseFile = [&asked](QWidget*) {
        ++asked;
        return QString();
    };
    // The import item is disabled without a document, so one is bound before the item is chosen.
    state->setCurrentDocument(&document);
    choose({"Soubor", "Importovat z Kalmetu (.kvp)…"});
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace tarvik
