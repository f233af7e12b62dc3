/*
 * Drives a simulated board end to end, with real UDP traffic on loopback: a controller switches
 * the board on, a master made for its port uploads a compiled program, and the status text,
 * snapshots and scope samples are read back. The first group of tests uses the controller alone,
 * the second goes through the window that wraps one. Where a result depends on the running board,
 * the tests poll with `eventually`, because the program, the tick and the sampling advance on
 * their own time. The order is the same throughout: set the port, toggle on, make the master,
 * upload.
 */
#include "SimulationSupport.h"

#include "breadboard/Breadboard.h"
#include "comm/CommProfile.h"
#include "comm/PlcError.h"
#include "comm/PlcUploader.h"
#include "comm/UdpSocket.h"
#include "compiler/PlcCompiler.h"
#include "signals/ScopePanel.h"
#include "simulation/FakeBraxoBoardArea.h"
#include "simulation/FakeBraxoController.h"
#include "simulation/FakeBraxoView.h"
#include "simulation/VirtualBoardView.h"
#include "simulator/FakePlc.h"
#include "simulator/ScopeCapture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <memory>
#include <thread>

namespace tarvik::test {
namespace {

using testing::moduleXml;

/// A school-board program: digital input 0 drives digital output 0.
CompiledProgram inputToOutput() {
    // One output pin per input of the 8xDI block; only the first is wired below.
    std::string eightOutputs;
    for (int i = 0; i < 8; ++i) {
        eightOutputs += "<OUT_PIN/>";
    }
    QvnProject project = simulationProject(
        moduleXml(1, "8xDI",
                  "<IN_PINS><IN_PIN VALUE=\"1\"/></IN_PINS><OUT_PINS>" + eightOutputs +
                      "</OUT_PINS>") +
            moduleXml(2, "8xDO", "<IN_PINS><IN_PIN VALUE=\"1\"/><IN_PIN/><IN_PIN/></IN_PINS>",
                      R"(PIN_COUNT="2")"),
        testing::wireXml(1, 0, 2, 1));
    // The attribute has to be in place before compile(), which reads the project on the next line.
    project.root()->setAttribute("Braxo-P", "PROFILE");
    return PlcCompiler(project, BlockCatalog::shared()).compile();
}

/// A master on the board's port over loopback, as the project's upload sheet makes one.
std::shared_ptr<QbnMaster> masterFor(const FakeBraxoController& controller, int timeoutMs = 2000) {
    // Reads the port from the running board, not from the typed text, so a typed "0" still leads
    // to the port the system chose. The board must therefore be on: plc() is null while it is off.
    // It also expects the board to keep its default password.
    return CommProfile::virtualBoard(controller.plc()->port(), defaultBoardPassword)
        .makeMaster(std::nullopt, timeoutMs);
}

// Parsing is strict and silent: text that is not wholly a number in range gives the default
// instead of an error.
TEST(FakeBraxoControllerTest, TypedPortsAndPasswordsFallBackWithoutAMessage) {
    // A leading plus is accepted, but spaces anywhere, a lone sign and a negative number are not.
    // The range ends at 65535, so 70000 gives 59 rather than the 4464 that cutting it to 16 bits
    // would leave. "0" counts as a valid port, not as a missing one.
    const struct {
        const char* text;
        std::uint16_t port;
    } ports[] = {{"60", 60},    {"+60", 60}, {"0", 0},    {"65535", 65535},
                 {"70000", 59}, {" 60", 59}, {"60 ", 59}, {"", 59},
                 {"abc", 59},   {"-1", 59},  {"+", 59},   {"6 0", 59}};
    for (const auto& c : ports) {
        EXPECT_EQ(FakeBraxoController::portNumber(QString::fromUtf8(c.text)), c.port) << c.text;
    }
    // The limit is the largest 32-bit value: 4294967295 is kept, and one more falls back to the
    // default instead of wrapping to 0. The 23-digit case is too long even for 64 bits.
    const struct {
        const char* text;
        std::uint32_t password;
    } passwords[] = {{"5", 5},
                     {"+5", 5},
                     {"4294967295", 4294967295u},
                     {"4294967296", defaultBoardPassword},
                     {"", defaultBoardPassword},
                     {"heslo", defaultBoardPassword},
                     {"99999999999999999999999", defaultBoardPassword}};
    for (const auto& c : passwords) {
        EXPECT_EQ(FakeBraxoController::passwordNumber(QString::fromUtf8(c.text)), c.password)
            << c.text;
    }

    const FakeBraxoController controller;
    EXPECT_EQ(controller.port(), "59");
    EXPECT_EQ(controller.password(), "3105248607");
    EXPECT_EQ(controller.statusText(), "Vypnuto");
}

TEST(FakeBraxoControllerTest, AnUploadedProgramRunsOnTheBoardAndTheBoardViewReachesIt) {
    const CompiledProgram program = inputToOutput();
    ASSERT_TRUE(program.errors.empty());
    FakeBraxoController controller;
    // Port 0 lets the system pick a free port, so the test does not depend on 59 being available.
    controller.setPort("0");
    controller.toggle();
    ASSERT_NE(controller.plc(), nullptr);
    EXPECT_NE(controller.plc()->port(), 0) << "the system's free port, read back from the board";
    EXPECT_EQ(controller.statusText(), "Čeká na program");
    // Taken once and used until the end of the test. Its functions look up the controller's
    // current state on each call, which is why the same target later reports no snapshot after a
    // stop and does nothing after a switch-off.
    BoardTarget target = controller.target();
    EXPECT_TRUE(target.braxo);
    EXPECT_FALSE(target.zariZez || target.microbit);
    EXPECT_EQ(target.breadboard, Breadboard::shared()) << "the application's one breadboard";
    EXPECT_EQ(target.snapshot(), std::nullopt) << "no program runs yet";

    const std::shared_ptr<QbnMaster> master = masterFor(controller);
    // The stopped state between writing and starting is brief, so it is caught from inside the
    // progress callback, at the step that announces the start.
    QString beforeStart;
    PlcUploader(master).upload(program, [&](const std::string& text, double) {
        if (text == "Spuštění programu") {
            beforeStart = controller.statusText();
        }
    });
    EXPECT_EQ(beforeStart, "Zastaveno") << "program memory written, not started yet";
    EXPECT_EQ(controller.statusText(), "Program běží · 2 bloky · nahrání: 1");
    EXPECT_EQ(controller.plc()->lastError(), std::nullopt);
    // An empty result means that the board's memory matches the program. Verifying does not count
    // as an upload, so the status still says 1 afterwards.
    EXPECT_TRUE(PlcUploader(master).verify(program, {}).empty());
    EXPECT_EQ(controller.statusText(), "Program běží · 2 bloky · nahrání: 1");

    // The input is set at once, but the output follows only when the program has run again, hence
    // the polling. The snapshot is tested before it is read because it is empty when no program
    // runs.
    target.perform([](Simulator& sim) { sim.setDigitalInput(0, true); });
    EXPECT_TRUE(eventually([&] {
        const auto snapshot = target.snapshot();
        return snapshot && snapshot->di[0] == true && snapshot->dout[0] == true;
    })) << "the board's program reads the input and drives the output";

    const std::int64_t tick = controller.tick();
    EXPECT_TRUE(eventually([&] { return controller.tick() >= tick + 2; })) << "a 0.1 s tick";

    // Writing the control bytes over the network stops the program but leaves the board on: the
    // status is "Zastaveno", not "Vypnuto", and the snapshot is empty as it was before the upload.
    const std::uint8_t stop[] = {1, 0};
    ASSERT_TRUE(master->writeVM(0, PlcUploader::controlAddress, stop));
    EXPECT_EQ(controller.statusText(), "Zastaveno");
    EXPECT_EQ(target.snapshot(), std::nullopt);

    // Created right before the toggle, with no event processing in between, so a periodic tick
    // cannot slip into the count of exactly one.
    QSignalSpy ticks(&controller, &FakeBraxoController::tickChanged);
    controller.toggle();
    EXPECT_EQ(controller.plc(), nullptr);
    EXPECT_EQ(ticks.count(), 1) << "switching off redraws once more";
    EXPECT_EQ(controller.statusText(), "Vypnuto");
    target.perform([](Simulator&) { FAIL() << "no board to act on"; });
    // Longer than two 0.1 s periods, so a tick that went on running would have raised the count.
    QTest::qWait(250);
    EXPECT_EQ(ticks.count(), 1) << "the tick stops with the board";
}

TEST(FakeBraxoControllerTest, ATakenPortLeavesTheBoardOffWithTheTypedTextAndTheCause) {
    // Holds a free port until the end of the test, so the controller's attempt to open the same
    // one has to fail.
    UdpSocket holder(0, 100, "127.0.0.1");
    const QString taken = QString::number(holder.localPort());
    FakeBraxoController controller;
    QSignalSpy errors(&controller, &FakeBraxoController::errorChanged);
    // The plus tells the two numbers in the message apart: for port 50000 it starts with "Port
    // +50000", as typed, while the cause names the parsed "port 50000".
    controller.setPort("+" + taken);
    controller.toggle();
    EXPECT_EQ(controller.plc(), nullptr);
    EXPECT_EQ(controller.error(), "Port +" + taken + " nelze otevřít: Síťová chyba: port " + taken +
                                      " je obsazený jiným programem – zvol jiný, od 1024 výš");
    EXPECT_EQ(controller.statusText(), "Vypnuto");

    controller.setPort("0");
    controller.toggle();
    EXPECT_NE(controller.plc(), nullptr);
    EXPECT_EQ(controller.error(), std::nullopt) << "a good switch-on clears the message";
    // One change sets the message and one clears it; typing a new port in between does not touch
    // it.
    EXPECT_EQ(errors.count(), 2);
}

// Showing the scope is what makes it active, even before the board is on. The test follows one
// capture through hiding, showing again, a switch-off and a second run.
TEST(FakeBraxoControllerTest, TheCaptureSamplesOnlyWhileShownAndASwitchOnEmptiesIt) {
    const CompiledProgram program = inputToOutput();
    FakeBraxoController controller;
    controller.setPort("0");
    ScopeCapture& scope = controller.scope();
    scope.setSources({ScopeSource::digitalOut(0)});
    controller.setShowScope(true);
    EXPECT_TRUE(scope.active());
    controller.toggle();
    PlcUploader(masterFor(controller)).upload(program, {});
    // Asserted, because the steps below index the samples and read the last one, which needs a
    // list that is not empty.
    ASSERT_TRUE(eventually([&] { return scope.times().size() >= 3; }));

    controller.setShowScope(false);
    EXPECT_FALSE(scope.active());
    // Samples already on their way may still arrive just after hiding, so the count is taken after
    // a pause and compared with a later one.
    QTest::qWait(100);
    const std::size_t hidden = scope.times().size();
    QTest::qWait(200);
    EXPECT_EQ(scope.times().size(), hidden) << "samples computed while hidden are dropped";
    const double last = scope.times().back();

    controller.setShowScope(true);
    ASSERT_TRUE(eventually([&] { return scope.times().size() > hidden; }));
    // The old count is also the index of the first new sample: with 12 samples kept, times()[12]
    // is the thirteenth. It must lie later than `last`, since the board's time went on while the
    // scope was hidden.
    EXPECT_GT(scope.times()[hidden], last) << "new samples follow the old ones of the run";

    controller.toggle();
    EXPECT_FALSE(scope.times().empty()) << "the samples survive a switch-off";
    controller.toggle();
    EXPECT_TRUE(scope.times().empty()) << "and go at the next switch-on";
    // The second switch-on made a new board with no program and possibly another port, so it needs
    // its own master and upload before samples appear.
    PlcUploader(masterFor(controller)).upload(program, {});
    ASSERT_TRUE(eventually([&] { return !scope.times().empty(); }));
    EXPECT_LT(scope.times().front(), last) << "a new board counts its time from 0 again";
}

// Works the window as a user would, with key presses and clicks on its named controls, and checks
// after each step that the controls show the controller's state.
TEST(FakeBraxoViewTest, TheWindowFollowsTheBoardAndClosingItSwitchesTheBoardOff) {
    FakeBraxoView view;
    // Asks for less than the minimum width, so the check after show() proves that the window
    // enforces 620.
    view.resize(480, 520);
    view.show();
    EXPECT_GE(view.width(), 620);
    FakeBraxoController& controller = view.controller();
    auto* power = view.findChild<QCheckBox*>("power");
    auto* port = view.findChild<QLineEdit*>("port");
    auto* password = view.findChild<QLineEdit*>("password");
    auto* status = view.findChild<QLabel*>("status");
    auto* error = view.findChild<QLabel*>("error");
    auto* hint = view.findChild<QLabel*>("hint");
    auto* scopeSwitch = view.findChild<QCheckBox*>("scopeSwitch");
    auto* scopePanel = view.findChild<QWidget*>("scopePanel");
    // findChild gives null for a name it cannot find, so all the pointers are checked before the
    // first is used.
    ASSERT_TRUE(power && port && password && status && error && hint && scopeSwitch && scopePanel);
    EXPECT_EQ(status->text(), "Vypnuto");
    EXPECT_EQ(port->text(), "59");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(view.boardArea().isVisible());
    EXPECT_FALSE(error->isVisible());

    UdpSocket holder(0, 100, "127.0.0.1");
    // The field starts with "59"; without clearing it, the typed digits would be added to that
    // text.
    port->clear();
    QTest::keyClicks(port, QString::number(holder.localPort()));
    EXPECT_EQ(controller.port(), QString::number(holder.localPort()));
    QTest::mouseClick(power, Qt::LeftButton);
    // A click checks a checkbox by itself, so the window has to set it back when the board fails
    // to start.
    EXPECT_FALSE(power->isChecked()) << "the switch shows the board, which stayed off";
    EXPECT_TRUE(error->isVisible());
    EXPECT_TRUE(error->text().startsWith("Port " + port->text() + " nelze otevřít: "));
    EXPECT_TRUE(port->isEnabled());

    port->clear();
    QTest::keyClicks(port, "0");
    QTest::mouseClick(power, Qt::LeftButton);
    ASSERT_NE(controller.plc(), nullptr);
    EXPECT_TRUE(power->isChecked());
    EXPECT_FALSE(error->isVisible());
    // Port and password take effect at switch-on, so both fields are locked while the board is on.
    // After the failed attempt above the port stayed editable, which lets the user correct it.
    EXPECT_FALSE(port->isEnabled());
    EXPECT_FALSE(password->isEnabled());
    EXPECT_EQ(status->text(), "Čeká na program");
    EXPECT_FALSE(hint->isVisible());
    EXPECT_TRUE(view.boardArea().isVisible());
    EXPECT_GE(view.boardArea().height(), FakeBraxoBoardArea::minimumBoardHeight);
    EXPECT_FALSE(scopePanel->isVisible());
    // A test click lands in the widget's centre by default. A checkbox reacts only around its box
    // and text, so one stretched wider could miss it; this aims at the box on the left.
    QTest::mouseClick(scopeSwitch, Qt::LeftButton, Qt::NoModifier,
                      QPoint(8, scopeSwitch->height() / 2));
    EXPECT_TRUE(controller.showScope());
    EXPECT_TRUE(controller.scope().active());
    EXPECT_TRUE(scopePanel->isVisible());
    auto* scope = qobject_cast<ScopePanel*>(scopePanel);
    ASSERT_NE(scope, nullptr);
    // Compares addresses: the panel must show this very capture, not an equal one.
    EXPECT_EQ(&scope->logic().scope(), &controller.scope()) << "the window's own capture";
    EXPECT_EQ(scope->logic().source().project, nullptr);
    EXPECT_TRUE(scope->status()->text().startsWith("Čeká na program"));

    auto* board = qobject_cast<VirtualBoardView*>(view.boardArea().boardView());
    ASSERT_NE(board, nullptr) << "the board view shows while the board is on";
    EXPECT_TRUE(board->target().braxo);
    EXPECT_TRUE(board->showsIdle()) << "no program yet";

    // Closing removes the board view as well as the board, so `board` is not used after this.
    view.close();
    EXPECT_EQ(view.boardArea().boardView(), nullptr);
    EXPECT_EQ(controller.plc(), nullptr);
    view.close();
    EXPECT_EQ(controller.plc(), nullptr) << "closing while off changes nothing";
}

// Opened as the window list opens it, the window shows its content at its preferred size, and
// it grows with the board view, the uploaded program and the oscilloscope, never past the
// screen.
TEST(FakeBraxoViewTest, TheWindowTakesTheSizeItsContentNeedsWithinTheScreen) {
    FakeBraxoView view;
    view.show();
    const QSize screen = view.screen()->availableGeometry().size();
    // Events are processed first because layout changes are applied through the event loop. The
    // wanted size is the size hint cut to the screen: for a hint of 700 x 900 on a screen of 1024
    // x 768, the window must be at least 700 x 768. The upper limit is the screen, or the window's
    // minimum where that is larger.
    const auto fitsItsContent = [&](const char* when) {
        QApplication::processEvents();
        const QSize wanted = view.sizeHint().boundedTo(screen);
        EXPECT_GE(view.width(), wanted.width()) << when;
        EXPECT_GE(view.height(), wanted.height()) << when;
        EXPECT_LE(view.width(), std::max(screen.width(), view.minimumWidth())) << when;
        EXPECT_LE(view.height(), std::max(screen.height(), view.minimumHeight())) << when;
    };
    fitsItsContent("off");

    FakeBraxoController& controller = view.controller();
    controller.setPort("0");
    controller.toggle();
    ASSERT_NE(controller.plc(), nullptr);
    fitsItsContent("on, no program");
    PlcUploader(masterFor(controller)).upload(inputToOutput(), {});
    auto* board = qobject_cast<VirtualBoardView*>(view.boardArea().boardView());
    ASSERT_NE(board, nullptr);
    // The view notices the uploaded program only at a later refresh, and measuring before that
    // would repeat the idle case.
    ASSERT_TRUE(eventually([&] { return !board->showsIdle(); }));
    fitsItsContent("after an upload");
    controller.setShowScope(true);
    fitsItsContent("with the oscilloscope");
    const QSize grown = view.size();

    controller.setShowScope(false);
    QApplication::processEvents();
    EXPECT_EQ(view.size(), grown) << "a window never shrinks under the user's hands";
}

// Two promises fix the order between the threads: the upload stops at a known step and reports it,
// the window is closed and destroyed, and only then may the upload go on to a board that no longer
// exists.
TEST(FakeBraxoViewTest, ClosingTheWindowDuringAnUploadIsSafe) {
    const CompiledProgram program = inputToOutput();
    auto view = std::make_unique<FakeBraxoView>();
    view->controller().setPort("0");
    view->controller().toggle();
    std::promise<void> reached;
    std::promise<void> closed;
    std::shared_future<void> closedSignal = closed.get_future().share();
    std::string failure;
    // The master is made here, in the test's thread, while the board is still on to give its port.
    // Its 200 ms timeout keeps the wait for the missing board short. The other variables are
    // captured by reference, so the thread must be joined before they go out of scope.
    std::thread upload([&, master = masterFor(view->controller(), 200)] {
        // An exception leaving a thread's function would end the whole process, so the expected
        // failure is caught and kept as text.
        try {
            bool first = true;
            PlcUploader(master).upload(program, [&](const std::string& text, double) {
                // The step may be reported more than once, and setting a promise a second time
                // throws, so only the first report counts.
                if (first && text == "Konstanty") {
                    first = false;
                    reached.set_value();
                    closedSignal.wait();
                }
            });
        } catch (const std::exception& error) {
            failure = error.what();
        }
    });
    reached.get_future().wait();
    view->close();
    EXPECT_EQ(view->controller().plc(), nullptr);
    // Destroyed before the upload resumes, so the uploader has to manage with the master alone.
    view.reset();
    closed.set_value();
    // The join also makes `failure` readable here without a lock, since the other thread has
    // finished writing it.
    upload.join();
    EXPECT_FALSE(failure.empty()) << "the upload reports the board that went away";
}

} // namespace
} // namespace tarvik::test
