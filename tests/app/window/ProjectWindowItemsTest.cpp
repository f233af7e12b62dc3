#include "addons/StoreSheet.h"
#include "app/addons/ExtensionsFixture.h"
#include "shell/ExtensionStore.h"
#include "window/ProjectWindow.h"

#include "app/MenuTestSupport.h"
#include "app/ProjectWindowsSupport.h"
#include "app/ShellTestSupport.h"
#include "support/TarvikIDTestService.h"

#include "canvas/CanvasView.h"
#include "comm/CommProfile.h"
#include "connection/BoardConnections.h"
#include "connection/LogoDriveController.h"
#include "connection/WatchController.h"
#include "service/TarvikIDClient.h"
#include "settings/SettingsStore.h"
#include "shell/Application.h"
#include "shell/DocumentController.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/PageOperations.h"
#include "shell/QvnDocument.h"
#include "shell/WebPage.h"
#include "simulation/SimulationController.h"
#include "visualisation/OrvaneScadaRunner.h"
#include "visualisation/OrvaneWindow.h"
#include "window/EditorCommands.h"
#include "window/ProjectToolbar.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace tarvik {
namespace {

class ProjectWindowItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<SettingsStore>(dir.filePath("settings.json").toStdString());
        application = std::make_unique<Application>(*settings);
        ASSERT_EQ(application->documents().openFile(test::dataFile("shell/semafor.qvn")),
                  std::nullopt);
        window = test::projectWindows(application->documents()).value(0);
        ASSERT_NE(window, nullptr);
        // Every dialog a press leads to counts as seen; none is answered.
        auto& dialogs = application->documents().dialogs();
        dialogs.chooseOpenPath = [this](QWidget*) {
            ++dialogsAsked;
            return QString();
        };
        dialogs.chooseSavePath = [this](QWidget*, const QString&, const QString&) {
            ++dialogsAsked;
            return QString();
        };
        dialogs.showError = [this](QWidget*, const QString&, const QString&) { ++dialogsAsked; };
        webLinkOpener() = [this](const QUrl&) {
            ++dialogsAsked;
            return true;
        };
    }

    void TearDown() override {
        webLinkOpener() = desktopOpener;
        application->documents().dialogs().askToSave = [](QWidget*, const QString&) {
            return DocumentController::SaveChoice::discard;
        };
        application->documents().closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QTemporaryDir dir;
    std::unique_ptr<SettingsStore> settings;
    std::unique_ptr<Application> application;
    ProjectWindow* window = nullptr;
    int dialogsAsked = 0;
    const std::function<bool(const QUrl&)> desktopOpener = webLinkOpener();
};

/// The visible windows other than the project window: sheets and dialogs.
QList<QWidget*> otherWindows(const QWidget* window) {
    QList<QWidget*> shown;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != window && widget->isVisible() && qobject_cast<QMenu*>(widget) == nullptr) {
            shown.append(widget);
        }
    }
    return shown;
}

/// Counts every signal an object sends.
class SignalCount {
public:
    explicit SignalCount(QObject* object) {
        const QMetaObject* meta = object->metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() == QMetaMethod::Signal) {
                m_spies.push_back(std::make_unique<QSignalSpy>(
                    object, QByteArray("2" + method.methodSignature()).constData()));
            }
        }
    }
    qsizetype total() const {
        qsizetype sum = 0;
        for (const auto& spy : m_spies) {
            sum += spy->count();
        }
        return sum;
    }

private:
    std::vector<std::unique_ptr<QSignalSpy>> m_spies;
};

/// An item a user can press: enabled, visible, no separator, no field, no submenu of its own,
/// and not the choice already made in a group of choices.
bool pressable(QAction* action) {
    const bool chosen = action->isChecked() && action->actionGroup() != nullptr &&
                        action->actionGroup()->isExclusive();
    return action->isEnabled() && action->isVisible() && !action->isSeparator() &&
           action->menu() == nullptr && qobject_cast<QWidgetAction*>(action) == nullptr && !chosen;
}

/// The items of a menu and its submenus, each by its place, filled as when the menu opens.
void collectItems(QMenu* menu, QList<int> place, QList<QList<int>>& into) {
    emit menu->aboutToShow();
    const QList<QAction*> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        QList<int> here = place;
        here.append(i);
        if (actions[i]->menu() != nullptr) {
            collectItems(actions[i]->menu(), here, into);
        } else {
            into.append(here);
        }
    }
}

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

    const QRegularExpression named(QStringLiteral("\\(([^()]+)\\)$"));
    int keysNamed = 0;
    for (QAction* action : toolbar->actions()) {
        const QString tip = action->toolTip();
        for (const char* foreign : {"⌘", "⌥", "⇧", "Mac"}) {
            EXPECT_FALSE(tip.contains(QString::fromUtf8(foreign))) << tip.toStdString();
        }
        const QRegularExpressionMatch match = named.match(tip);
        if (!match.hasMatch() || !match.captured(1).contains(QLatin1Char('+'))) {
            continue;
        }
        ++keysNamed;
        const QKeySequence key =
            QKeySequence::fromString(match.captured(1), QKeySequence::NativeText);
        EXPECT_TRUE(shortcuts.contains(key)) << tip.toStdString();
    }
    EXPECT_EQ(keysNamed, 4) << "run, board, scope and AI name their keys";
}

/// The visualisation windows of their own that are open.
QList<OrvaneWindow*> visualisationWindows() {
    QList<OrvaneWindow*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<OrvaneWindow*>(widget); window && window->isVisible()) {
            found.append(window);
        }
    }
    return found;
}

TEST_F(ProjectWindowItemsTest, TheFullScreenPanelShowsTheVisualisationAndClosesWithEscape) {
    window->findChild<ProjectToolbar*>()->item("panel")->trigger();
    ASSERT_EQ(visualisationWindows().size(), 1);
    QPointer<OrvaneWindow> panel = visualisationWindows().front();
    EXPECT_EQ(panel->windowTitle(), "Orvane Panel");
    EXPECT_TRUE(panel->isFullScreen());

    QApplication::setActiveWindow(panel);
    QTest::keyClick(panel, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
}

TEST_F(ProjectWindowItemsTest, EveryItemAUserCanPressLeadsSomewhere) {
    auto* toolbar = window->findChild<ProjectToolbar*>();
    QvnDocument& document = window->document();
    EditorState& state = window->state();
    CanvasView* canvas = window->findChild<CanvasView*>();
    ASSERT_NE(canvas, nullptr);
    // "Zkontrolovat aktualizace…" asks the program's shared service address: here this
    // computer's stand-in, never the internet, and the user's settings file stays as it is.
    test::TarvikIDTestService updateService;
    SettingsStore::shared().keepChangesInMemory();
    SettingsStore::shared().set(std::string(TarvikIDClient::baseURLSetting),
                                updateService.baseURL());
    const SignalCount stateSignals(&state);
    const SignalCount documentSignals(&document);
    const SignalCount optionSignals(&application->options());
    const SignalCount simulationSignals(&state.sim());
    const SignalCount watchSignals(&window->connections().watch());
    const SignalCount driveSignals(&window->connections().logoDrive());
    // The watch and the drive reach only this computer: a board on a silent loopback port, and
    // the LOGO! that unit stands for is the one stored at 127.0.0.1.
    CommProfile::virtualBoard(9, defaultBoardPassword).write(document.project());
    settings->set("LogoHost", std::string("127.0.0.1"));
    QSignalSpy clipboard(QApplication::clipboard(), &QClipboard::dataChanged);
    // A press that opens a modal dialog waits for it: it is seen, then closed.
    int modalShown = 0;
    QStringList alertTexts;
    QTimer closeModal;
    closeModal.setInterval(10);
    QObject::connect(&closeModal, &QTimer::timeout, [&modalShown, &alertTexts] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            ++modalShown;
            if (auto* alert = qobject_cast<QMessageBox*>(modal)) {
                alertTexts.append(alert->text());
            }
            modal->close();
        }
    });
    closeModal.start();
    const auto settingsFile = [this] {
        QFile file(QString::fromStdString(settings->path().string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const auto everything = [&] {
        return std::tuple(otherWindows(window), application->documents().windows().size(),
                          stateSignals.total(), documentSignals.total(), optionSignals.total(),
                          simulationSignals.total(), watchSignals.total(), driveSignals.total(),
                          settingsFile(), QApplication::palette().color(QPalette::Window),
                          clipboard.count(), dialogsAsked, modalShown);
    };
    // Each press starts from the same window: a changed project with one catalogue block
    // selected on the canvas, which has the focus, at a zoom of its own, and nothing else open.
    document.project().module(7)->node->setAttribute(
        std::string("{A8C7ACD2-5232-55A5-BD91-8B2C8E865CE7}"), "GUID");
    const auto prepare = [&] {
        for (QWidget* other : otherWindows(window)) {
            other->close();
        }
        for (ProjectWindow* extra : test::projectWindows(application->documents())) {
            if (extra != window) {
                extra->close();
            }
        }
        window->connections().logoDrive().stop();
        window->connections().watch().stop();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        document.undoStack()->setIndex(0);
        document.setPinValue("9", 7, PinRef::Side::input, 0);
        state.setSelection({7});
        state.setSelectedModuleID(7);
        state.setZoom(1.5);
        canvas->setFocus();
    };
    QStringList pressed;
    const auto press = [&](QAction* action, const QString& name) {
        pressed.append(name);
        const auto before = everything();
        action->trigger();
        QApplication::processEvents();
        // The cloud commands answer once the service call behind them has come back.
        EXPECT_TRUE(QTest::qWaitFor([&] { return everything() != before; }, 60'000))
            << name.toStdString() << " does nothing";
    };

    const auto toolbarItems = [&] {
        QList<QAction*> items;
        for (QAction* action : toolbar->actions()) {
            if (action->menu() != nullptr) {
                emit action->menu()->aboutToShow();
                items.append(action->menu()->actions());
            } else {
                items.append(action);
            }
        }
        return items;
    };
    const qsizetype toolbarCount = toolbarItems().size();
    for (qsizetype i = 0; i < toolbarCount; ++i) {
        prepare();
        QAction* action = toolbarItems().at(i);
        if (pressable(action)) {
            press(action, QStringLiteral("toolbar: ") + action->text());
        }
    }

    QList<QList<int>> places;
    for (int i = 0; i < window->menuBar()->actions().size(); ++i) {
        collectItems(window->menuBar()->actions().at(i)->menu(), {i}, places);
    }
    for (const QList<int>& place : places) {
        prepare();
        // The menus fill as they open: each item is found again after the press before it.
        QMenu* menu = window->menuBar()->actions().at(place.first())->menu();
        QString name = test::shownText(menu->title());
        for (qsizetype level = 1; level < place.size(); ++level) {
            emit menu->aboutToShow();
            QAction* action = menu->actions().value(place[level]);
            ASSERT_NE(action, nullptr) << name.toStdString();
            name += QStringLiteral(" ▸ ") + action->text();
            if (action->menu() != nullptr) {
                menu = action->menu();
                continue;
            }
            // Closing the window and quitting are seen as such, and end this test's window.
            const bool ends = action->text() == QString::fromUtf8("Zavřít") ||
                              action->text() == QString::fromUtf8("Ukončit");
            if (pressable(action) && !ends) {
                press(action, name);
            }
        }
    }
    // The update check answers once the service has, which may be after its press was seen:
    // its alert is waited for here, or it would open in a later test and wait there for ever.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return alertTexts.contains(QString::fromUtf8("Máš nejnovější verzi")) ||
                   alertTexts.contains(QString::fromUtf8("Nepodařilo se spojit se serverem"));
        },
        60'000));
    closeModal.stop();
    // The items waiting for later parts were reached too.
    for (const char* name :
         {"toolbar: Spustit simulaci", "toolbar: Sledovat PLC", "Soubor ▸ Otevřít…",
          "Okno ▸ Virtuální Braxo", "Soubor ▸ Nový projekt v Tarvik Cloudu",
          "Soubor ▸ Uložit do Tarvik Cloudu"}) {
        EXPECT_TRUE(pressed.contains(QString::fromUtf8(name))) << name;
    }
}

TEST_F(ProjectWindowItemsTest, RequestsOpenTheirWindows) {
    auto* toolbar = window->findChild<ProjectToolbar*>();
    // The SCADA server starts for the document and shows its status window; asking again only
    // shows that window.
    emit toolbar->commandRequested(ProjectToolbar::Command::startScada);
    OrvaneScadaRunner* runner = OrvaneScadaRunner::running(window->document());
    ASSERT_NE(runner, nullptr);
    ASSERT_NE(runner->window(), nullptr);
    EXPECT_TRUE(runner->window()->isVisible());
    runner->window()->close();
    emit toolbar->commandRequested(ProjectToolbar::Command::startScada);
    EXPECT_EQ(OrvaneScadaRunner::running(window->document()), runner);
    EXPECT_TRUE(runner->window()->isVisible());
    OrvaneScadaRunner::stop(window->document());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The visualisation in a window of its own has landed.
    emit toolbar->commandRequested(ProjectToolbar::Command::openVisualisationWindow);
    ASSERT_EQ(visualisationWindows().size(), 1);
    EXPECT_TRUE(
        visualisationWindows().front()->windowTitle().startsWith(QString::fromUtf8("Orvane – ")));
    for (QWidget* other : otherWindows(window)) {
        other->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QToolButton* store = nullptr;
    for (QToolButton* button : window->findChildren<QToolButton*>()) {
        if (button->text() == QString::fromUtf8("Rozšíření")) {
            store = button;
        }
    }
    ASSERT_NE(store, nullptr);
    // The store button opens the store's sheet over the window.
    test::ExtensionsFixture extensions;
    ExtensionStore::install(extensions.model.get());
    store->click();
    ExtensionStore::install(nullptr);
    ASSERT_NE(window->findChild<StoreSheet*>(), nullptr);
    EXPECT_TRUE(window->findChild<StoreSheet*>()->isVisible());
    window->findChild<StoreSheet*>()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // The inspector's button opens the block's configuration; closing it ends the request.
    EditorState& state = window->state();
    state.setSelectedModuleID(7);
    QPushButton* configure = nullptr;
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text() == QString::fromUtf8("Konfigurovat…")) {
            configure = button;
        }
    }
    ASSERT_NE(configure, nullptr);
    configure->click();
    ASSERT_TRUE(state.configModule());
    EXPECT_EQ(state.configModule()->id, 7);
    ASSERT_FALSE(otherWindows(window).isEmpty());
    otherWindows(window).constFirst()->close();
    EXPECT_FALSE(state.configModule());
}

// Every label of these windows that shows a text with a tag in it shows it as typed.
QStringList labelsShowingMarkup(const QList<QWidget*>& windows) {
    QStringList wrong;
    for (QWidget* shown : windows) {
        for (QLabel* label : shown->findChildren<QLabel*>()) {
            if (label->text().contains(QStringLiteral("<i>")) &&
                label->textFormat() != Qt::PlainText) {
                wrong.append(label->text());
            }
        }
    }
    return wrong;
}

TEST_F(ProjectWindowItemsTest, TextsFromTheProjectAreShownAsTyped) {
    ASSERT_EQ(application->documents().openFile(test::dataFile("shell/markup.qvn")), std::nullopt);
    ProjectWindow* marked = test::projectWindows(application->documents()).constLast();
    marked->show();
    QApplication::processEvents();
    const QString ital = QStringLiteral("<i>Ital</i>");
    const auto shownAsTyped = [&](const char* view) {
        int found = 0;
        for (QLabel* label : marked->findChildren<QLabel*>()) {
            found += label->isVisible() && label->text().contains(ital) ? 1 : 0;
        }
        EXPECT_GT(found, 0) << view << ": the texts are on screen";
        QList<QWidget*> windows = otherWindows(marked);
        windows.append(marked);
        EXPECT_EQ(labelsShowingMarkup(windows).join(" | ").toStdString(), "") << view;
    };
    shownAsTyped("project");
    marked->state().setSelectedModuleID(1);
    QApplication::processEvents();
    shownAsTyped("block");

    std::unique_ptr<QMessageBox> confirmation(
        PageOperations::createDeleteConfirmation(marked, ital));
    EXPECT_EQ(confirmation->textFormat(), Qt::PlainText);
}

} // namespace
} // namespace tarvik
