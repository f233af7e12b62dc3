/*
 * Builds the menu bar of a project window and keeps its items in step with the window's state.
 * Items made by add() carry a Need: updateEnabled() enables them by it, and the trigger tests it
 * again before the effect runs. Many effects just leave a request or a flag in EditorState for
 * others to act on, while the file and cloud items call their controllers directly. Checkable
 * options read and write values shared by the windows and are read again when a menu opens. The
 * menus are built before the state's signals are connected, so the first update reaches all
 * guarded items.
 */
#include "window/EditorCommands.h"

#include "canvas/CanvasView.h"
#include "catalog/BlockCatalog.h"
#include "catalog/PlcProfiles.h"
#include "cloud/CloudCommands.h"
#include "cloud/CloudLibrary.h"
#include "settings/SettingsStore.h"
#include "shell/Appearance.h"
#include "shell/Application.h"
#include "shell/DocumentController.h"
#include "shell/DocumentFileActions.h"
#include "shell/DocumentWindow.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/PanelShortcuts.h"
#include "shell/PaperSize.h"
#include "shell/QvnDocument.h"
#include "shell/Visualisation.h"
#include "shell/WebPage.h"
#include "updater/UpdateCommands.h"
#include "window/KalmetImportCommand.h"
#include "window/SingleWindows.h"

#include <QActionGroup>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QUndoGroup>
#include <QUndoStack>

#include <string>
#include <variant>

namespace tarvik {

namespace {

// Shared by exportOnUpload() and the option in the Komunikace menu; with two different names the
// tick would no longer follow what was stored.
constexpr const char* exportOnUploadKey = "TarvikExportOnUpload";

// Absent, or anything but a Boolean, counts as on: the upload then also exports the
// variable list, as it always did.
bool exportOnUpload(const SettingsStore& store) {
    const auto value = store.value(exportOnUploadKey);
    // The type is tested first because std::get throws when the variant holds another alternative.
    if (value && std::holds_alternative<bool>(*value)) {
        return std::get<bool>(*value);
    }
    return true;
}

QKeySequence keys(QKeyCombination combination) {
    return QKeySequence(combination);
}

} // namespace

// The window is the QObject parent and deletes this object with itself. The application and the
// state are used by menu effects long after construction, so both must outlive it.
EditorCommands::EditorCommands(Application& application, EditorState& state, QMainWindow& window)
    : QObject(&window), cloudLibrary(&CloudLibrary::instance()), m_application(application),
      m_state(state), m_window(window), m_undo(new QUndoGroup(this)),
      m_kalmetImport(new KalmetImportCommand(&window)) {
    // The menus stand in the bar in the order of these calls, so F10 opens the one built first.
    // They must also exist before the loop below, which hooks the menus it finds at that moment.
    buildFile();
    buildEdit();
    buildView();
    buildProject();
    buildOptions();
    buildCommunication();
    buildWindow();
    buildHelp();
    // Each menu of the bar has its access key (Alt+letter); F10 opens the first menu, as on
    // every Linux desktop, which Qt's menu bar does not do by itself.
    auto* openMenus = new QAction(this);
    openMenus->setShortcut(Qt::Key_F10);
    openMenus->setShortcutContext(Qt::WindowShortcut);
    // The action is in no menu, and a shortcut works only through a widget its action was added
    // to, here the window itself.
    m_window.addAction(openMenus);
    connect(openMenus, &QAction::triggered, this, [this] {
        QMenuBar* bar = m_window.menuBar();
        if (!bar->actions().isEmpty()) {
            bar->setActiveAction(bar->actions().constFirst());
        }
    });
    // Options shared by every window may have changed in another one.
    for (QMenu* menu : m_window.menuBar()->findChildren<QMenu*>()) {
        connect(menu, &QMenu::aboutToShow, this, [this] {
            for (const auto& refresh : m_refreshers) {
                refresh();
            }
        });
    }

    // The undo items follow the stack of the document the window shows, none before it is
    // bound.
    const auto bindUndo = [this] {
        QvnDocument* document = m_state.currentDocument();
        if (document != nullptr) {
            // This may run again for a document seen before. The group ignores a stack it already
            // holds, and the unique connection keeps updateEnabled() from running twice for one
            // revision. Qt can check uniqueness only for a member function, so a lambda would not
            // do here.
            m_undo->addStack(document->undoStack());
            connect(document, &QvnDocument::revisionChanged, this, &EditorCommands::updateEnabled,
                    Qt::UniqueConnection);
        }
        // With no active stack the group disables its undo and redo actions, which covers a window
        // without a document.
        m_undo->setActiveStack(document != nullptr ? document->undoStack() : nullptr);
        updateEnabled();
    };
    connect(&m_state, &EditorState::currentDocumentChanged, this, bindUndo);
    connect(&m_state, &EditorState::selectedModuleIDChanged, this, &EditorCommands::updateEnabled);
    connect(&m_state, &EditorState::lastAddedGuidChanged, this, &EditorCommands::updateEnabled);
    connect(&m_state, &EditorState::filePathChanged, this, &EditorCommands::updateEnabled);
    // A document that the state already holds sends no signal any more, so the first binding is
    // done by hand. It also gives the guarded items their first enabled state.
    bindUndo();
}

// Makes an item whose effect runs only while its Need holds and the window has a document, so an
// effect can take the document by reference. That goes for Need::always too: such an item stays
// enabled, yet does nothing without a document. Items with another Need are recorded in m_guarded,
// the list updateEnabled() goes through.
QAction* EditorCommands::add(QMenu* menu, const QString& title, const QKeySequence& shortcut,
                             Need need, Effect effect) {
    QAction* action = menu->addAction(title);
    action->setShortcut(shortcut);
    // A shortcut must work while the menu is closed, so the item is enabled by the state and
    // not only when its menu opens; choosing it still checks the state, which may have changed.
    connect(action, &QAction::triggered, this, [this, need, effect = std::move(effect)] {
        QvnDocument* document = m_state.currentDocument();
        if (holds(need) && document != nullptr) {
            effect(m_state, *document);
        }
    });
    if (need != Need::always) {
        m_guarded.emplace_back(action, need);
    }
    return action;
}

// The Need guards the submenu's own entry through its menu action; the items inside bring their
// own. Exportovat, for example, opens for any document, while the Kalmet export in it stays
// disabled until the project has a visualisation.
QMenu* EditorCommands::addSubmenu(QMenu* menu, const QString& title, Need need) {
    QMenu* submenu = menu->addMenu(title);
    if (need != Need::always) {
        m_guarded.emplace_back(submenu->menuAction(), need);
    }
    return submenu;
}

// Adds a checkable item that goes past add(), so it works without a document. The tick is only a
// copy of the stored value: choosing the item writes the new value, and the refresher reads it
// back. setChecked() does not emit triggered, so a refresh never writes.
QAction* EditorCommands::addOption(QMenu* menu, const QString& title,
                                   bool (*read)(const Application&),
                                   void (*write)(Application&, bool)) {
    QAction* action = menu->addAction(title);
    action->setCheckable(true);
    action->setChecked(read(m_application));
    connect(action, &QAction::triggered, this,
            [this, write](bool checked) { write(m_application, checked); });
    m_refreshers.push_back([this, action, read] { action->setChecked(read(m_application)); });
    return action;
}

// Answers from the state at the time of the call and keeps nothing, so the enabling and the check
// at the trigger follow the same rule.
bool EditorCommands::holds(Need need) const {
    QvnDocument* document = m_state.currentDocument();
    switch (need) {
    case Need::always:
        return true;
    case Need::document:
        return document != nullptr;
    case Need::selectedBlock:
        return document != nullptr && m_state.selectedModuleID().has_value();
    case Need::lastAddedBlock:
        return document != nullptr && m_state.lastAddedGuid().has_value();
    case Need::visualisation:
        // The null test must stay in front, because the project is reached through the document.
        return document != nullptr && hasVisualisation(document->project());
    case Need::outsideCloud:
        // Leaves the whole question to CloudCommands, including whether there is a document; add()
        // still tests for one before the effect runs.
        return CloudCommands::canSaveToCloud(m_state);
    }
    // Each listed case returns, so only a value outside them gets here. Without a default label a
    // compiler that checks enum switches can point out a new Need that was not given a case.
    return false;
}

// Runs on the signals connected in the constructor. A new Need must rest on state whose change
// arrives through one of them, or its items keep an outdated enabled state until the next signal.
void EditorCommands::updateEnabled() {
    for (const auto& [action, need] : m_guarded) {
        action->setEnabled(holds(need));
    }
}

// Makes a new object for each command from the pointer as it is then, so a changed cloudLibrary
// counts from the next command on. The callback lets the commands open the cloud window.
CloudCommands EditorCommands::cloudCommands() {
    return CloudCommands(*cloudLibrary, [&single = m_application.singleWindows()] {
        single.show(SingleWindows::tarvikCloud);
    });
}

// The items for new and opened documents are added to the menu directly and not through add(),
// whose trigger would do nothing in a window without a document.
void EditorCommands::buildFile() {
    DocumentController& documents = m_application.documents();
    QMenu* file = m_window.menuBar()->addMenu(QStringLiteral("&Soubor"));
    file->addAction(QStringLiteral("Nový"), QKeySequence::New, this,
                    [&documents] { documents.newDocument(); });
    file->addAction(QStringLiteral("Otevřít…"), QKeySequence::Open, this,
                    [this, &documents] { documents.chooseAndOpen(&m_window); });
    file->addAction(QStringLiteral("Nový projekt v Tarvik Cloudu"), this,
                    [this] { cloudCommands().newCloudProject(); });
    file->addAction(QStringLiteral("Otevřít z Tarvik Cloudu…"),
                    keys(Qt::CTRL | Qt::SHIFT | Qt::Key_O), this,
                    [this] { m_application.singleWindows().show(SingleWindows::tarvikCloud); });
    file->addSeparator();

    // The save items act on the window's document and are never disabled; without a document
    // they do nothing.
    const auto onDocument = [this](void (*act)(DocumentController&, QvnDocument&, QWidget*)) {
        return [this, act](EditorState&, QvnDocument& document) {
            // Tested when the item is chosen, so the hook may be set after the menus are built. It
            // has to run before the act, which may already save, copy or move the document.
            if (beforeFileCommand) {
                beforeFileCommand();
            }
            act(m_application.documents(), document, &m_window);
        };
    };
    add(file, QStringLiteral("Uložit"), QKeySequence::Save, Need::always,
        onDocument([](DocumentController& c, QvnDocument& d, QWidget* w) { c.save(d, w); }));
    add(file, QStringLiteral("Uložit jako…"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_S), Need::always,
        onDocument([](DocumentController& c, QvnDocument& d, QWidget* w) { c.saveAs(d, w); }));
    add(file, QStringLiteral("Duplikovat"), {}, Need::always, onDocument(&duplicateDocument));
    // Renaming and moving are one thing here: the save panel picks both name and folder.
    add(file, QStringLiteral("Přejmenovat…"), {}, Need::always,
        onDocument([](DocumentController& c, QvnDocument& d, QWidget* w) {
            moveDocument(c, d, w, QStringLiteral("Přejmenovat"));
        }));
    add(file, QStringLiteral("Přesunout do…"), {}, Need::always,
        onDocument([](DocumentController& c, QvnDocument& d, QWidget* w) {
            moveDocument(c, d, w, QStringLiteral("Přesunout do"));
        }));
    add(file, QStringLiteral("Vrátit na uloženou verzi"), {}, Need::always,
        onDocument(&revertDocumentToSaved));
    // The cloud copy takes the document's place: its window closes without a question.
    add(file, QStringLiteral("Uložit do Tarvik Cloudu"), {}, Need::outsideCloud,
        [this](EditorState& state, QvnDocument&) {
            DocumentController& documents = m_application.documents();
            cloudCommands().saveToCloud(state, [&documents](QvnDocument& document) {
                for (DocumentWindow* window : documents.windows()) {
                    // The window is found by the address of its document, so another window with
                    // an equal document is left alone.
                    if (&window->document() == &document) {
                        window->closeWithoutSaving();
                    }
                }
            });
        });

    QMenu* exports = addSubmenu(file, QStringLiteral("Exportovat"), Need::document);
    // The effect only leaves the kind in the state as a request; no export is done here.
    const auto exportAs = [](ExportKind kind) {
        return [kind](EditorState& state, QvnDocument&) { state.setExportRequest(kind); };
    };
    add(exports, QStringLiteral("Projekt pro Fenwor (.qvn)…"), {}, Need::document,
        exportAs(ExportKind::qvn));
    add(exports, QStringLiteral("Vizualizace pro Kalmet (.kvp)…"), {}, Need::visualisation,
        exportAs(ExportKind::kalmet));
    exports->addSeparator();
    add(exports, QStringLiteral("Proměnné…"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
        Need::document, exportAs(ExportKind::variables));
    add(exports, QStringLiteral("Binárka programu…"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_B),
        Need::document, exportAs(ExportKind::binary));
    add(file, QStringLiteral("Importovat z Kalmetu (.kvp)…"), {}, Need::document,
        [this](EditorState&, QvnDocument& document) { m_kalmetImport->run(document); });
    file->addSeparator();

    // The two print items make the same request and differ in its argument: true for Tisk, false
    // for Tisk do PDF.
    add(file, QStringLiteral("Tisk…"), QKeySequence::Print, Need::document,
        [](EditorState& state, QvnDocument&) { state.setPrintRequest(true); });
    add(file, QStringLiteral("Tisk do PDF…"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_P),
        Need::document, [](EditorState& state, QvnDocument&) { state.setPrintRequest(false); });
    // The paper size is kept in the settings and not in the document, so this submenu has no Need.
    QMenu* paper = file->addMenu(QStringLiteral("Velikost papíru"));
    fillPaperSizes(paper);
    file->addSeparator();
    // QWidget::close() sends the window a close event, which it can still refuse; Ukončit goes to
    // the application instead.
    file->addAction(QStringLiteral("Zavřít"), QKeySequence::Close, &m_window, &QWidget::close);
    file->addAction(QStringLiteral("Ukončit"), QKeySequence::Quit, this,
                    [this] { m_application.quit(); });
}

// Offers one checkable item for each paper size, in a group that keeps a single tick, and stores
// the choice in the settings. The stored size is matched to its item by title, so no two sizes may
// share a title.
void EditorCommands::fillPaperSizes(QMenu* menu) {
    auto* sizes = new QActionGroup(menu);
    for (const PaperSize size : allPaperSizes) {
        QAction* item = menu->addAction(paperSizeTitle(size));
        item->setCheckable(true);
        item->setActionGroup(sizes);
        connect(item, &QAction::triggered, this,
                [this, size] { setCurrentPaperSize(m_application.settings(), size); });
    }
    const auto refresh = [this, menu] {
        const QString current = paperSizeTitle(currentPaperSize(m_application.settings()));
        for (QAction* item : menu->actions()) {
            item->setChecked(item->text() == current);
        }
    };
    // Another window may have stored a different size since the last opening, so the ticks are set
    // anew each time. The call after this line sets them for the first time.
    connect(menu, &QMenu::aboutToShow, this, refresh);
    refresh();
}

void EditorCommands::buildEdit() {
    QMenu* edit = m_window.menuBar()->addMenu(QStringLiteral("Ú&pravy"));
    // The group enables these two actions from its active stack, so they are not in m_guarded. The
    // given text is a prefix to the text of the step: one called "Nepájivé pole" reads "Zpět
    // Nepájivé pole".
    QAction* undo = m_undo->createUndoAction(this, QStringLiteral("Zpět"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = m_undo->createRedoAction(this, QStringLiteral("Znovu"));
    redo->setShortcut(keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();

    // Like the standard edit actions, these go to the canvas that has the keyboard focus;
    // elsewhere in the window (a text field has its own keys) they do nothing.
    const auto onCanvas = [this](void (CanvasCommands::*command)()) {
        return [this, command](EditorState&, QvnDocument&) {
            // The climb begins at the focused widget itself, so a canvas counts both when it has
            // the focus and when a widget inside it does. The first canvas met gets the command
            // and ends the search.
            for (QWidget* widget = m_window.focusWidget(); widget != nullptr;
                 widget = widget->parentWidget()) {
                if (auto* canvas = qobject_cast<CanvasView*>(widget)) {
                    (canvas->commands().*command)();
                    return;
                }
            }
        };
    };
    add(edit, QStringLiteral("Vyjmout"), QKeySequence::Cut, Need::document,
        onCanvas(&CanvasCommands::cut));
    add(edit, QStringLiteral("Kopírovat"), QKeySequence::Copy, Need::document,
        onCanvas(&CanvasCommands::copy));
    add(edit, QStringLiteral("Vložit"), QKeySequence::Paste, Need::document,
        onCanvas(&CanvasCommands::paste));
    add(edit, QStringLiteral("Smazat"), QKeySequence::Delete, Need::document,
        onCanvas(&CanvasCommands::deleteSelection));
    add(edit, QStringLiteral("Vybrat vše"), QKeySequence::SelectAll, Need::document,
        onCanvas(&CanvasCommands::selectAll));
    edit->addSeparator();

    // Unlike the items above, this one and the three after it ask through the state, so they do
    // not depend on which widget has the focus.
    add(edit, QStringLiteral("Vybrat vše na listu"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
        Need::document, [](EditorState& state, QvnDocument&) { state.requestSelectAll(); });
    add(edit, QStringLiteral("Opakovat vložení bloku"), Qt::Key_F4, Need::lastAddedBlock,
        [](EditorState& state, QvnDocument&) { state.requestRepeat(); });
    add(edit, QStringLiteral("Duplikovat"), keys(Qt::CTRL | Qt::Key_D), Need::document,
        [](EditorState& state, QvnDocument&) { state.requestDuplicate(); });
    add(edit, QStringLiteral("Nový list"), keys(Qt::CTRL | Qt::ALT | Qt::Key_N), Need::document,
        [](EditorState& state, QvnDocument&) { state.requestNewPage(); });
}

void EditorCommands::buildView() {
    QMenu* view = m_window.menuBar()->addMenu(QStringLiteral("&Zobrazení"));
    add(view, QStringLiteral("Přiblížit"), keys(Qt::CTRL | Qt::Key_Plus), Need::document,
        [](EditorState& state, QvnDocument&) { state.zoomIn(); });
    add(view, QStringLiteral("Oddálit"), keys(Qt::CTRL | Qt::Key_Minus), Need::document,
        [](EditorState& state, QvnDocument&) { state.zoomOut(); });
    add(view, QStringLiteral("Skutečná velikost"), keys(Qt::CTRL | Qt::Key_0), Need::document,
        [](EditorState& state, QvnDocument&) { state.setZoom(1.0); });
    view->addSeparator();
    // This menu is made from the settings and has no Need, so it is there without a document as
    // well.
    view->addMenu(Appearance::createMenu(m_application.settings(), view));
}

void EditorCommands::buildProject() {
    QMenu* project = m_window.menuBar()->addMenu(QStringLiteral("P&rojekt"));
    // Makes the same request as Nový list in the Úpravy menu but has no shortcut of its own. Qt
    // treats one key on two enabled actions as ambiguous and triggers neither.
    add(project, QStringLiteral("Nový list"), {}, Need::document,
        [](EditorState& state, QvnDocument&) { state.requestNewPage(); });
    add(project, QStringLiteral("Importovat list z jiného projektu…"), {}, Need::document,
        [](EditorState& state, QvnDocument&) { state.setShowImportPage(true); });
    add(project, QStringLiteral("Přejít na poslední list"), Qt::Key_F6, Need::document,
        [](EditorState& state, QvnDocument&) { state.requestLastPage(); });
    addOption(
        project, QStringLiteral("Zobrazit skryté listy"),
        [](const Application& a) { return a.options().showHiddenPages(); },
        [](Application& a, bool on) { a.options().setShowHiddenPages(on); });
    project->addSeparator();

    add(project, QStringLiteral("Vlastnosti…"), {}, Need::document,
        [](EditorState& state, QvnDocument&) { state.setShowProjectProperties(true); });
    add(project, QStringLiteral("Historie verzí…"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_Y),
        Need::document, [](EditorState& state, QvnDocument&) { state.setShowHistory(true); });
    add(project, QStringLiteral("Konstanty / parametry…"), {}, Need::document,
        [](EditorState& state, QvnDocument&) { state.setShowConstants(true); });

    QMenu* threads = addSubmenu(project, QStringLiteral("Vlákno pro nové bloky"), Need::document);
    QAction* threadItem = threads->menuAction();
    threadItem->setShortcut(keys(Qt::CTRL | Qt::Key_K));
    // The shortcut of a submenu item opens the submenu where the user looks.
    connect(threadItem, &QAction::triggered, this, [this, threads] {
        // The submenu's action was not made by add(), so nothing else tests the Need when its
        // shortcut is pressed.
        if (holds(Need::document)) {
            // popup() emits aboutToShow before the menu appears, so the connection below has
            // filled the list by the time it is seen.
            threads->popup(m_window.mapToGlobal(m_window.rect().center()));
        }
    });
    connect(threads, &QMenu::aboutToShow, this, [this, threads] { fillThreads(threads); });
    project->addSeparator();

    QMenu* order = addSubmenu(project, QStringLiteral("Pořadí bloků"), Need::document);
    // The effect only leaves the chosen mode in the state as a request; the blocks are not touched
    // here.
    const auto orderBy = [](QvnProject::OrderMode mode) {
        return [mode](EditorState& state, QvnDocument&) { state.setOrderRequest(mode); };
    };
    add(order, QStringLiteral("Přečíslovat bloky"), {}, Need::document,
        orderBy(QvnProject::OrderMode::renumber));
    add(order, QStringLiteral("Přeřadit bloky (podle toku dat)"), {}, Need::document,
        orderBy(QvnProject::OrderMode::reorder));
    order->addSeparator();
    add(order, QStringLiteral("Podle polohy shora"), {}, Need::document,
        orderBy(QvnProject::OrderMode::fromTop));
    add(order, QStringLiteral("Podle polohy zleva"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_X),
        Need::document, orderBy(QvnProject::OrderMode::fromLeft));
}

// Rebuilds the list at each opening, because the names and the current thread come from the
// document and may have changed. clear() deletes the old items, which the menu owns, and their
// connections go with them.
void EditorCommands::fillThreads(QMenu* menu) {
    menu->clear();
    QvnDocument* document = m_state.currentDocument();
    if (document == nullptr) {
        return;
    }
    QvnProject& project = document->project();
    // When THREADINDEX gives no number the current thread is 0. The items count from 1, so none of
    // them gets the tick.
    const std::int64_t current = project.root()->intAttribute("THREADINDEX").value_or(0);
    const std::vector<std::string> names = threadNames(project);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Threads are stored counting from 1: names[0] is written as "1" and names[2] as "3".
        const std::int64_t thread = static_cast<std::int64_t>(i) + 1;
        const QString name = QString::fromStdString(names[i]);
        QAction* item = menu->addAction(thread == current ? QStringLiteral("✓ ") + name : name);
        // The item stays in the menu after this call and could be chosen when the document is
        // gone. The QPointer is null by then, and the trigger changes nothing.
        const QPointer<QvnDocument> target = document;
        connect(item, &QAction::triggered, this, [target, thread] {
            if (target == nullptr) {
                return;
            }
            // The copy must come before the attribute is set, since it goes into the undo step as
            // the state before the change.
            XmlNodePtr before = target->project().root()->copy();
            target->project().root()->setAttribute(std::to_string(thread), "THREADINDEX");
            target->registerUndo(before, QStringLiteral("Vlákno pro nové bloky"));
        });
    }
}

// These options belong to the application and not to a document, so each goes through addOption()
// and none is guarded. The lambdas must capture nothing, because addOption() takes plain function
// pointers; they get the application as an argument.
void EditorCommands::buildOptions() {
    QMenu* options = m_window.menuBar()->addMenu(QStringLiteral("&Možnosti"));
    addOption(
        options, QStringLiteral("Zobrazit mřížku"),
        [](const Application& a) { return a.options().showGrid(); },
        [](Application& a, bool on) { a.options().setShowGrid(on); });
    addOption(
        options, QStringLiteral("Přichytávat k mřížce"),
        [](const Application& a) { return a.options().snapToGrid(); },
        [](Application& a, bool on) { a.options().setSnapToGrid(on); });
    addOption(
        options, QStringLiteral("Jemná mřížka"),
        [](const Application& a) { return a.options().fineGrid(); },
        [](Application& a, bool on) { a.options().setFineGrid(on); });
    options->addSeparator();
    addOption(
        options, QStringLiteral("Zamknout grafické objekty"),
        [](const Application& a) { return a.options().lockGraphics(); },
        [](Application& a, bool on) { a.options().setLockGraphics(on); });
    addOption(
        options, QStringLiteral("Zobrazit popisy pinů"),
        [](const Application& a) { return a.options().showPinDescription(); },
        [](Application& a, bool on) { a.options().setShowPinDescription(on); });
}

void EditorCommands::buildCommunication() {
    QMenu* communication = m_window.menuBar()->addMenu(QStringLiteral("&Komunikace"));
    // The effect sets only the action of the target and leaves its other fields at their defaults.
    // Compiling, uploading and verifying start from this request, not from here.
    const auto plc = [](PlcAction action) {
        return [action](EditorState& state, QvnDocument&) {
            state.setPlcAction(PlcActionTarget{.action = action});
        };
    };
    add(communication, QStringLiteral("Kompilovat"), keys(Qt::CTRL | Qt::Key_F9), Need::document,
        plc(PlcAction::compile));
    add(communication, QStringLiteral("Nahrát"), Qt::Key_F11, Need::document,
        plc(PlcAction::upload));
    add(communication, QStringLiteral("Ověřit"), keys(Qt::CTRL | Qt::Key_F11), Need::document,
        plc(PlcAction::verify));
    // Reads through exportOnUpload() and not from the store directly, so a store without the key
    // shows the tick that matches how the value is used.
    addOption(
        communication, QStringLiteral("Export při nahrání"),
        [](const Application& a) { return exportOnUpload(a.settings()); },
        [](Application& a, bool on) { a.settings().set(exportOnUploadKey, on); });
    communication->addSeparator();
    add(communication, QStringLiteral("Nastavení jednotky…"), {}, Need::document,
        [](EditorState& state, QvnDocument&) { state.setShowUnitConfig(true); });
    add(communication, QStringLiteral("Nahrát firmware TarvikPLC (ESP32 / Arduino UNO)…"), {},
        Need::document, [](EditorState& state, QvnDocument&) { state.setShowFirmware(true); });
    add(communication, QStringLiteral("Najít zařízení I²C…"), {}, Need::document,
        [](EditorState& state, QvnDocument&) { state.setShowI2CScan(true); });
}

void EditorCommands::buildWindow() {
    QMenu* window = m_window.menuBar()->addMenu(QStringLiteral("&Okno"));
    add(window, QStringLiteral("Seznam bloků"), keys(Qt::CTRL | Qt::ALT | Qt::Key_M),
        Need::document, [](EditorState& state, QvnDocument&) { state.setShowModuleList(true); });
    // Graf and the three panel items after it flip what the state shows, so the same key opens and
    // closes them. The two list items, Seznam bloků and Seznam proměnných, set their flag to true
    // each time.
    add(window, QStringLiteral("Graf"), keys(Qt::CTRL | Qt::Key_G), Need::document,
        [](EditorState& state, QvnDocument&) { state.setShowGraph(!state.showGraph()); });
    add(window, QStringLiteral("Virtuální deska"), boardPanelKey, Need::document,
        [](EditorState& state, QvnDocument&) { state.setShowBoard(!state.showBoard()); });
    add(window, QStringLiteral("Osciloskop"), scopePanelKey, Need::document,
        [](EditorState& state, QvnDocument&) { state.setShowScope(!state.showScope()); });
    add(window, QStringLiteral("AI asistent"), aiPanelKey, Need::document,
        [](EditorState& state, QvnDocument&) { state.setShowAI(!state.showAI()); });
    add(window, QStringLiteral("Seznam proměnných"), keys(Qt::CTRL | Qt::Key_L), Need::document,
        [](EditorState& state, QvnDocument&) { state.setShowVariableList(true); });
    window->addSeparator();

    // These windows come from the application and do not depend on this window's document, so
    // their items bypass add() and stay enabled without one.
    SingleWindows& single = m_application.singleWindows();
    window->addAction(QStringLiteral("Virtuální Braxo"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_D),
                      this, [&single] { single.show(SingleWindows::fakeBraxo); });
    window->addAction(QStringLiteral("LOGO! 8 – sledování"), keys(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
                      this, [&single] { single.show(SingleWindows::logo8); });
    window->addAction(QStringLiteral("Tarvik ID…"), this,
                      [&single] { single.show(SingleWindows::tarvikID); });
    window->addSeparator();
}

void EditorCommands::buildHelp() {
    QMenu* help = m_window.menuBar()->addMenu(QStringLiteral("&Nápověda"));
    add(help, QStringLiteral("Nápověda k vybranému bloku"), Qt::Key_F1, Need::selectedBlock,
        [this](EditorState& state, QvnDocument& document) {
            showHelpOfSelectedBlock(state, document);
        });
    add(help, QStringLiteral("Co dělá tento blok v projektu"), Qt::Key_F2, Need::selectedBlock,
        [](EditorState& state, QvnDocument&) {
            // The ID may be dereferenced because Need::selectedBlock was tested in the same
            // trigger, just before this effect; with a weaker Need it could be empty.
            state.setExplainBlock(ConfigTarget{.id = *state.selectedModuleID()});
        });
    add(help, QStringLiteral("Zkontrolovat projekt"), Qt::Key_F3, Need::document,
        [](EditorState& state, QvnDocument&) { state.setShowCheck(true); });
    // The path is captured as a bare pointer and read only when the item is chosen. It must
    // therefore be a string literal, which lives as long as the program, and not the data of a
    // temporary string.
    const auto page = [this](QMenu* menu, const char* title, const char* path) {
        menu->addAction(QString::fromUtf8(title), this,
                        [this, path] { openWebPage(QString::fromUtf8(path)); });
    };
    help->addSeparator();
    page(help, "Návody", "navody/");
    page(help, "Tarvik Orvane – co umí", "orvane/");
    help->addSeparator();
    page(help, "Podmínky použití", "podminky/");
    page(help, "Ochrana osobních údajů", "soukromi/");
    // Linux has no application menu; the update check closes the help menu instead.
    help->addSeparator();
    UpdateCommands::addTo(*help);
}

// Takes a path such as "navody/", from which webPage() makes the page to open.
void EditorCommands::openWebPage(const QString& path) {
    openWebLink(webPage(path), &m_window);
}

// Needs a selected block, which the Need of its menu item ensures; the ID is dereferenced without
// a test. If the project has no module with that ID, the function returns and the help shown
// before stays as it was.
void EditorCommands::showHelpOfSelectedBlock(EditorState& state, QvnDocument& document) {
    const auto module = document.project().module(*state.selectedModuleID());
    if (!module) {
        return;
    }
    const BlockDef* definition = BlockCatalog::shared().block(module->guid());
    // A block whose GUID the catalog does not know sets an empty help block, so the help of an
    // earlier block does not stay in the state.
    state.setHelpBlock(definition != nullptr
                           ? std::optional(QString::fromStdString(definition->type))
                           : std::nullopt);
}

} // namespace tarvik
