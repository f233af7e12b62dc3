/*
 * Checks the status window of the SCADA server by reading its labels, rows and controls as a user
 * would see them. The fixture builds document, runner and view on demand: a test sets the
 * document's text, writes block values into a simulated source on the server's host, ticks the
 * server and emits the runner's change signal, upon which the view refreshes. In the other
 * direction, clicks in the view write settings into the document as undo steps. The test of the
 * buttons opens a running server with a LAN part instead, because reconnecting and stopping need
 * one.
 */
#include "visualisation/OrvaneScadaStatusView.h"

#include "app/ControlledEditorState.h"
#include "app/TextContrast.h"
#include "app/connection/ConnectionTestSupport.h"
#include "catalog/BlockCatalog.h"
#include "connection/BoardConnections.h"
#include "shell/QvnDocument.h"
#include "simulator/SimulatorBuilder.h"
#include "visualisation/OrvaneHost.h"
#include "visualisation/OrvaneScadaRunner.h"
#include "visualisation/OrvaneScadaServer.h"
#include "visualisation/OrvaneScadaUsers.h"
#include "visualisation/OrvaneSource.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>

namespace tarvik {
namespace {

// Seconds since 1970, in the middle of November 2023, so no time zone can move the date out of
// that month.
constexpr double t0 = 1'700'000'000;

std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

/// A document of two IntVars (blocks 1 and 2) whose runner is never started: the test feeds
/// its server's host from a simulator of its own and ticks the server itself.
class OrvaneScadaStatusViewTest : public ::testing::Test {
protected:
    ~OrvaneScadaStatusViewTest() override {
        // The runner was built on the connections, so it ends before they are stopped.
        m_runner.reset();
        connections.stopAll();
    }

    // Registers no undo step, so tests can count steps from zero. It may be called again once the
    // runner exists: the server takes the new text up at its next tick.
    void setDocument(std::string_view text) { document->project().setOrvaneDocument(bytes(text)); }

    /// The runner, made once the document is set, with its host fed from the test.
    OrvaneScadaRunner& runner() {
        // The simulator is built from the blocks of the document; since the runner does not tick,
        // nothing replaces this source behind the test's back.
        if (!m_runner) {
            m_runner = std::make_unique<OrvaneScadaRunner>(*document, state, connections);
            QvnProject& project = document->project();
            m_runner->server()->host()->setSource(OrvaneSource::simulation(
                project, SimulatorBuilder::build(project, BlockCatalog::shared()),
                OrvaneConnection::simulation()));
        }
        return *m_runner;
    }
    // Made at the first use, and the runner with it if there is none yet. A test that wants to see
    // the view before any event has to call this before its first tick.
    OrvaneScadaStatusView& view() {
        if (!m_view) {
            m_view = std::make_unique<OrvaneScadaStatusView>(runner());
            m_view->show();
        }
        return *m_view;
    }
    void set(std::int64_t module, double value) {
        // write() gives back an error or nothing. The binding is output 0 of the block, the pin
        // the alarms below watch. The assertion leaves only this helper.
        ASSERT_EQ(runner().server()->host()->source()->write(OrvaneBinding(module, 0), value),
                  std::nullopt);
    }
    /// One cycle of the server, and the change the runner announces after it.
    void tick(double now) {
        // The server goes first, so that the view finds the new state when the signal makes it
        // refresh. Without the signal the view would keep showing the old one.
        runner().server()->tick(now);
        emit runner().changed();
    }

    // Null when there is no label of that name.
    QLabel* label(const char* name) { return view().findChild<QLabel*>(QString::fromLatin1(name)); }
    /// The rows of a kind; the view deletes the rows it no longer shows.
    QList<QWidget*> rows(const char* name) {
        return view().findChildren<QWidget*>(QString::fromLatin1(name));
    }
    // A label that exists but is hidden does not count, so this tells what a user could read.
    bool shows(const QString& text) {
        for (const QLabel* label : view().findChildren<QLabel*>()) {
            if (label->text() == text && label->isVisibleTo(&view())) {
                return true;
            }
        }
        return false;
    }

    // Members are initialised from the top down, and `connections` below needs both the document
    // and the state, so they come first.
    std::unique_ptr<QvnDocument> document = [] {
        auto made = std::make_unique<QvnDocument>();
        for (const int y : {0, 100}) {
            made->project().addModule(*BlockCatalog::shared().blockOfType("IntVar"), "List 1",
                                      {0, y});
        }
        return made;
    }();
    test::ControlledEditorState state;
    connection_test::TemporarySettings settings;
    BoardConnections connections{settings.store, state.sim(), *document};

private:
    std::unique_ptr<OrvaneScadaRunner> m_runner;
    std::unique_ptr<OrvaneScadaStatusView> m_view;
};

// A warning "hot" over block 1 and an alarm "tlak" without a text over block 2.
constexpr const char* twoAlarms = R"({"alarms":[
    {"id":"hot","binding":{"module":1,"pin":0},"op":">","value":10,"text":"Horko",
     "level":"warning"},
    {"id":"tlak","binding":{"module":2,"pin":0},"op":">","value":10,"text":"",
     "level":"alarm"}]})";

TEST_F(OrvaneScadaStatusViewTest, TheNewestTwelveAlarmEventsAreListedWithTheirMarks) {
    setDocument(twoAlarms);
    // Opened before the first event, to see the placeholder text and then see it go.
    view();
    EXPECT_TRUE(shows(QStringLiteral("Zatím žádné alarmy.")));
    EXPECT_TRUE(rows("alarm").isEmpty());

    // Twenty events of "hot", raised and cleared in turn, then "tlak" raised on its own.
    for (int cycle = 0; cycle < 20; ++cycle) {
        set(1, cycle % 2 == 0 ? 20 : 0);
        tick(t0 + cycle);
    }
    // The server keeps all 20 events; the limit on rows belongs to the view alone.
    EXPECT_EQ(runner().server()->recentAlarms().size(), 20u);
    EXPECT_EQ(rows("alarm").size(), OrvaneScadaStatusView::alarmRows);
    EXPECT_FALSE(shows(QStringLiteral("Zatím žádné alarmy.")));
    // Cycle 19 is odd, so the last thing that happened is a clearing.
    EXPECT_EQ(label("activeAlarms")->text(), QStringLiteral("0"));

    const QList<QWidget*> shown = rows("alarm");
    const auto mark = [](QWidget* row) { return row->findChild<QLabel*>("alarmMark"); };
    const auto text = [](QWidget* row) { return row->findChild<QLabel*>("alarmText")->text(); };
    // Newest first: the last cycle cleared "hot", the one before raised it.
    EXPECT_EQ(mark(shown[0])->text(), QStringLiteral("▼"));
    EXPECT_EQ(mark(shown[0])->palette().color(QPalette::WindowText), QColor(Qt::darkGreen));
    EXPECT_EQ(mark(shown[1])->text(), QStringLiteral("▲"));
    EXPECT_EQ(mark(shown[1])->palette().color(QPalette::WindowText), QColor(255, 140, 0));
    EXPECT_EQ(text(shown[1]), QStringLiteral("Horko"));
    // Czech month names, whatever the machine's own locale (the zone may move the day).
    EXPECT_TRUE(
        shown[0]->findChild<QLabel*>("alarmTime")->text().contains(QStringLiteral(" lis 2023 ")))
        << shown[0]->findChild<QLabel*>("alarmTime")->text().toStdString();

    set(2, 20);
    tick(t0 + 20);
    // Asked for again, because the view may have deleted the rows held in `shown`.
    const QList<QWidget*> after = rows("alarm");
    ASSERT_EQ(after.size(), OrvaneScadaStatusView::alarmRows);
    EXPECT_EQ(text(after[0]), QStringLiteral("tlak")) << "an empty text shows the id";
    const QColor red = mark(after[0])->palette().color(QPalette::WindowText);
    EXPECT_NE(red, QColor(255, 140, 0)) << "a raised alarm of level alarm is red, not orange";
    // Tests the hue and not one exact shade. Orange would fail here: 255 is not above 3 * 140 =
    // 420.
    EXPECT_GT(red.red(), 3 * std::max(red.green(), red.blue()));
    EXPECT_EQ(label("activeAlarms")->text(), QStringLiteral("1"));
}

TEST_F(OrvaneScadaStatusViewTest, WithoutALanServerOrUsersTheClientsSectionSaysSo) {
    setDocument(R"({"pages":[]})");
    // The runner is not started, so there is no LAN server: no viewers and no addresses, but no
    // error either.
    tick(t0);
    EXPECT_EQ(label("viewers")->text(), QStringLiteral("0"));
    EXPECT_TRUE(rows("address").isEmpty());
    EXPECT_EQ(label("users")->text(), QStringLiteral("uživatelé nejsou nastavení"));
    EXPECT_TRUE(shows(QStringLiteral(
        "Bez uživatelů klienti jen sledují (ovládání jen s PINem z nabídky Sdílet).")));
    EXPECT_FALSE(label("lanError")->isVisibleTo(&view()));

    // The stations: the main project, fed by the test's simulation.
    const QList<QWidget*> stations = rows("station");
    ASSERT_EQ(stations.size(), 1);
    // At least three labels, which leaves the row free to show more.
    EXPECT_TRUE(stations[0]->findChildren<QLabel*>().size() >= 3);
    EXPECT_FALSE(shows(
        QStringLiteral("Data teď dodává okno projektu (běžící simulace nebo sledování PLC).")));
    EXPECT_FALSE(label("archiveSize")->text().isEmpty());

    // With users, the logged-in clients are counted and the hint goes.
    const std::string pin = OrvaneScadaUsers::pinHash("eva", "3333");
    setDocument(R"({"users":{"enabled":true,"users":[{"name":"eva","role":"operator","pin":")" +
                pin + R"("}]}})");
    // The server learns of the users at this tick. The label then turns from the sentence to a
    // number, 0 as long as nobody has logged in.
    tick(t0 + 1);
    EXPECT_EQ(label("users")->text(), QStringLiteral("0"));
    const nlohmann::json login{{"t", "login"}, {"name", "eva"}, {"pin", "3333"}};
    ASSERT_TRUE(runner().server()->handle("c1", login, false, t0 + 2)->accepted);
    // The login takes effect in the server at once, but the view counts it only after the next
    // change signal.
    tick(t0 + 2);
    EXPECT_EQ(label("users")->text(), QStringLiteral("1"));
    EXPECT_FALSE(shows(QStringLiteral(
        "Bez uživatelů klienti jen sledují (ovládání jen s PINem z nabídky Sdílet).")));
}

TEST_F(OrvaneScadaStatusViewTest, EachSettingsChangeIsOneUndoStepEvenWhenTheDocumentRefusesIt) {
    setDocument(R"({"scada":{"autoStart":true,"source":"plc"}})");
    auto* source = view().findChild<QComboBox*>(QStringLiteral("source"));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->currentText(), QStringLiteral("PLC (komunikace projektu)"));

    // setCurrentIndex alone does not send activated(), which Qt keeps for a choice made by the
    // user, so the test sends it. Index 0 is the PLC and index 1 the simulation.
    source->setCurrentIndex(1);
    emit source->activated(1);
    // Read from the document at each call, as the pair of autoStart and simulation.
    const auto settings = [&] {
        return OrvaneScadaServer::settings(document->project().orvaneDocument());
    };
    EXPECT_EQ(settings(), std::make_pair(true, true)) << "autoStart kept as read";
    QUndoStack& undo = *document->undoStack();
    ASSERT_EQ(undo.count(), 1);
    EXPECT_EQ(undo.undoText(), QStringLiteral("Nastavení SCADA serveru"));
    EXPECT_EQ(source->currentText(), QStringLiteral("Simulace"));

    // An undo changes the document behind the view's back; the combo box catches up with the next
    // change signal.
    undo.undo();
    EXPECT_EQ(settings(), std::make_pair(true, false));
    emit runner().changed();
    EXPECT_EQ(source->currentText(), QStringLiteral("PLC (komunikace projektu)"))
        << "the view follows at the runner's next change";

    auto* autoStart = view().findChild<QCheckBox*>(QStringLiteral("autoStart"));
    ASSERT_EQ(autoStart->text(), QStringLiteral("Spouštět SCADA server při otevření projektu"));
    ASSERT_TRUE(autoStart->isChecked());
    // The click may change only its own setting: the pair goes from (true, false) to (false,
    // false) and the source stays the PLC.
    QTest::mouseClick(autoStart, Qt::LeftButton);
    EXPECT_EQ(settings(), std::make_pair(false, false));
    EXPECT_FALSE(autoStart->isChecked());

    // A document that is no JSON object stays as it is, and the step is there all the same.
    setDocument("[1, 2]");
    // index() is the position in the stack: the first step was undone (0), the click pushed one
    // (1), and the refused write has to make it 2.
    const int steps = undo.index();
    view().writeSettings(true, true);
    EXPECT_EQ(document->project().orvaneDocument(), bytes("[1, 2]"));
    EXPECT_EQ(undo.index(), steps + 1);
    EXPECT_EQ(undo.undoText(), QStringLiteral("Nastavení SCADA serveru"));
}

TEST_F(OrvaneScadaStatusViewTest, TheLoginSwitchOfAnUnsavedProjectAsksToSaveFirst) {
    auto* login = view().findChild<QCheckBox*>(QStringLiteral("login"));
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->text(), QStringLiteral("Spustit při přihlášení do počítače"));
    // The document was never saved, so there is no file that a login could open. The click is
    // refused: the box goes back to unchecked, the reason is shown and nothing is registered.
    QTest::mouseClick(login, Qt::LeftButton);
    EXPECT_EQ(view().loginError(), QStringLiteral("Projekt nejdřív ulož."));
    EXPECT_EQ(label("loginError")->text(), QStringLiteral("Projekt nejdřív ulož."));
    EXPECT_TRUE(label("loginError")->isVisibleTo(&view()));
    EXPECT_FALSE(login->isChecked());
    EXPECT_FALSE(OrvaneScadaRunner::loginProjectURL());
}

TEST_F(OrvaneScadaStatusViewTest, TheWindowIsTitledByTheProjectAndClosingOnlyHidesIt) {
    runner().showWindow();
    QWidget* window = runner().window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("SCADA server – projekt"));
    EXPECT_EQ(window->size(), QSize(520, 680));
    EXPECT_NE(window->findChild<OrvaneScadaStatusView*>(), nullptr);
    // The pointer stays valid after closing, and the next showWindow() brings the same object
    // back.
    window->close();
    EXPECT_FALSE(window->isVisible());
    runner().showWindow();
    EXPECT_EQ(runner().window(), window) << "the same window again";
    EXPECT_TRUE(window->isVisible());

    QTemporaryDir folder;
    ASSERT_EQ(document->saveAs(folder.filePath(QStringLiteral("linka.jzt"))), std::nullopt);
    // A second runner, local to the test, for the document that now has a file: the title takes
    // the file's name without its ending.
    OrvaneScadaRunner saved(*document, state, connections);
    saved.showWindow();
    EXPECT_EQ(saved.window()->windowTitle(), QStringLiteral("SCADA server – linka"));
    saved.stop();
}

TEST_F(OrvaneScadaStatusViewTest, TheButtonsReconnectAndStopTheRunningServer) {
    setDocument(R"({"pages":[],"scada":{"source":"simulation"}})");
    OrvaneScadaRunner::Options options;
    // The loopback address, so that the LAN server really listens but only on this computer. The
    // simulation as the source spares the test a board.
    options.lanAddress = QStringLiteral("127.0.0.1");
    OrvaneScadaRunner& opened = OrvaneScadaRunner::open(*document, state, connections, options);
    QPointer<QWidget> window = opened.window();
    ASSERT_TRUE(window);
    // Finds a button by its visible caption and gives null if there is none. The cast makes both
    // returns the same type, which the lambda needs to deduce its result.
    const auto button = [&](const char* text) {
        for (QPushButton* found : window->findChildren<QPushButton*>()) {
            if (found->text() == QString::fromUtf8(text)) {
                return found;
            }
        }
        return static_cast<QPushButton*>(nullptr);
    };
    const auto* viewers = window->findChild<QLabel*>(QStringLiteral("viewers"));
    EXPECT_EQ(viewers->text(), QStringLiteral("0"));

    // The revision goes up by one with each tick, so exactly one more shows that the click ticked
    // once.
    const std::int64_t revision = opened.revision();
    QTest::mouseClick(button("Znovu připojit"), Qt::LeftButton);
    EXPECT_EQ(opened.revision(), revision + 1) << "a reconnection ticks at once";

    QTest::mouseClick(button("Zastavit server"), Qt::LeftButton);
    // From here on `opened` is no longer used, as its runner has been stopped; the window is
    // watched through the QPointer and goes when the deferred deletions are delivered.
    EXPECT_EQ(OrvaneScadaRunner::running(*document), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull()) << "stopping closes the window for good";
}

// Every text of the window, alarm marks and grey captions among them, in the dark appearance:
// a window opened before the switch and one opened after it.
TEST_F(OrvaneScadaStatusViewTest, EveryTextReadsInTheDarkAppearanceOpenedBeforeOrAfterTheSwitch) {
    setDocument(twoAlarms);
    set(1, 20);
    set(2, 20);
    // Both alarms are raised in this tick and "hot" is cleared in the next, which makes the three
    // rows expected below: two raised marks of different levels and a cleared one.
    tick(t0);
    set(1, 0);
    tick(t0 + 1);
    OrvaneScadaStatusView& before = view();
    // Lets the first view be shown and laid out in the light appearance before the switch, so that
    // it has colours to change.
    QApplication::processEvents();
    const test::DarkAppearance dark;
    OrvaneScadaStatusView after(runner());
    after.show();
    QApplication::processEvents();
    for (OrvaneScadaStatusView* shown : {&before, &after}) {
        const char* which = shown == &before ? "opened before" : "opened after";
        ASSERT_EQ(shown->findChildren<QWidget*>(QStringLiteral("alarm")).size(), 3) << which;
        for (QLabel* label : shown->findChildren<QLabel*>()) {
            // Hidden and empty labels have nothing to read, so they are left out.
            if (label->isVisible() && !label->text().isEmpty()) {
                EXPECT_GE(test::textContrast(*label), 4.5)
                    << which << ": " << label->text().toStdString();
            }
        }
    }
}

} // namespace
} // namespace tarvik
