/*
 * Checks the LOGO! connection against a fake device served inside the process. The drive check
 * builds a small AND project, lets LogoDriveController run it against the server, flips input bits
 * there and waits for the output bit to follow; a second server, not set as a slave, has to bring
 * up a warning. The monitor check fills the server's memory, lets the shared LogoMonitorController
 * read it and renders the window and two demo pictures. That controller belongs to the whole
 * application, so its host, port and watch list are saved first and put back at the end.
 */
#include "selftest/LogoSelfChecks.h"

#include "ai/PlanBuilder.h"
#include "ai/ProjectPlan.h"
#include "catalog/BlockCatalog.h"
#include "comm/CommError.h"
#include "comm/CommProfile.h"
#include "comm/LogoProfile.h"
#include "comm/LogoTestServer.h"
#include "connection/LogoDemoPicture.h"
#include "connection/LogoDriveController.h"
#include "connection/LogoDriveSelfCheck.h"
#include "connection/LogoMonitorController.h"
#include "connection/LogoWindow.h"
#include "project/QvnProject.h"
#include "selftest/LightPictures.h"
#include "selftest/OffscreenWriters.h"
#include "selftest/RenderHarness.h"
#include "selftest/SelfCheckWait.h"
#include "simulation/SimulationController.h"

#include <exception>
#include <memory>
#include <ostream>
#include <sstream>

namespace tarvik {

namespace {

using namespace std::chrono_literals;

// Byte addresses in the fake device's memory. I1 is bit 0 of the input byte and I2 bit 1; Q1 is
// bit 0 of the output byte.
constexpr int inputByte = 1024;
constexpr int outputByte = 1064;
constexpr int flagByte = 1104;
constexpr std::chrono::milliseconds driveStep = 20ms;
constexpr std::chrono::milliseconds monitorStep = 50ms;

// Q1 = I1 AND I2, the smallest program in which an output needs both inputs and drops when either
// one goes.
const char* const drivePlan = R"({"blocks": [
  {"id": "In", "type": "8xDI"},
  {"id": "A", "type": "And"},
  {"id": "Out", "type": "8xDO"}
 ],
 "wires": [["In.DI0", "A.X0"], ["In.DI1", "A.X1"], ["A.Q", "Out.DO0"]]})";

// Turns a failed start into null, so the checks can print a failure instead of ending in an
// exception. Callers ask the server for its port afterwards.
std::unique_ptr<LogoTestServer> startServer(std::uint16_t tsap) {
    try {
        return std::make_unique<LogoTestServer>(0, std::set<std::uint16_t>{tsap}, 240);
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool q1(const LogoTestServer& server) {
    // A read that yields no byte counts as off.
    const std::vector<std::uint8_t> byte = server.read(outputByte, 1);
    return !byte.empty() && (byte[0] & 0x01) != 0;
}

// The server's threads end with it, whichever way the check leaves.
struct ServerStop {
    // Not owned. Declare the guard after the unique_ptr, so that it runs before the server is
    // deleted. On the normal path the server has already been stopped by hand, so stop() must stay
    // callable twice.
    LogoTestServer* server;
    ~ServerStop() {
        if (server) {
            server->stop();
        }
    }
};

} // namespace

// Gives none when the plan cannot be decoded, when the new project has no page or when a block or
// wire of the plan cannot be built.
std::optional<QvnProject> LogoSelfChecks::driveProject() {
    QvnProject project(QvnProject::newProjectRoot(QvnProject::creatorName()));
    project.root()->setAttribute(std::string(LogoProfile::name), "PROFILE");
    std::optional<ProjectPlan> plan;
    try {
        plan = ProjectPlan::decode(drivePlan);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (project.pages().empty()) {
        return std::nullopt;
    }
    const PlanBuilder::Result built = PlanBuilder::buildPage(
        *plan, project, project.pages().front().caption(), BlockCatalog::shared());
    if (!built.errors.empty()) {
        return std::nullopt;
    }
    return project;
}

bool LogoSelfChecks::runDriveCheck() {
    std::ostream& out = m_context.out;
    const std::unique_ptr<LogoTestServer> server = startServer(0x0102);
    if (!server) {
        out << "FAIL: no fake LOGO!" << std::endl;
        return false;
    }
    ServerStop stopFirst{server.get()};
    // Set before the controller connects, since the first half expects to be allowed to drive the
    // outputs.
    server->setSlave(true);
    std::optional<QvnProject> project = driveProject();
    if (!project) {
        out << "FAIL: project" << std::endl;
        return false;
    }

    SimulationController simulation;
    bool passed = true;
    const auto report = [&out, &passed](const char* name, bool ok) {
        // The report call stands left of &&, so a check is printed even after an earlier one has
        // failed; one failure keeps passed false to the end.
        passed = reportDriveCheck(out, name, ok) && passed;
        out << std::flush;
    };
    {
        // Lives in its own block, so this controller is gone before its server is stopped.
        LogoDriveController drive(m_context.settings);
        drive.setPort(server->port());
        // Written into the project before start. The second half starts the same project again and
        // so reuses this loopback profile; the port is set on the controller both times.
        CommProfile::logo8("127.0.0.1").write(*project);
        drive.start(*project, simulation);

        report("connected and driving", waitUntil(
                                            [&drive] {
                                                return drive.state().connected &&
                                                       drive.state().controlling;
                                            },
                                            4s, driveStep));
        server->setBit(inputByte, 0, true);
        server->setBit(inputByte, 1, true);
        report("I1 AND I2 → Q1 on (relay of the slave)",
               waitUntil([&server] { return q1(*server); }, 3s, driveStep));
        // One input is enough to break the AND, so Q1 has to fall although I1 is still on.
        server->setBit(inputByte, 1, false);
        report("I2 released → Q1 off",
               waitUntil([&server] { return !q1(*server); }, 3s, driveStep));
        // Q1 has to be on before stop() is called; otherwise the check that stopping switches it
        // off would prove nothing.
        server->setBit(inputByte, 1, true);
        report("Q1 on again", waitUntil([&server] { return q1(*server); }, 3s, driveStep));
        report("no warning", !drive.warning().has_value());
        drive.stop();
        report("stop → outputs off at once",
               waitUntil([&server] { return !q1(*server); }, 1s, driveStep));
        report("simulation stopped with it",
               simulation.status() == SimulationController::Status::stopped);
    }
    server->stop();

    const std::unique_ptr<LogoTestServer> master = startServer(0x0102);
    if (!master) {
        return false;
    }
    ServerStop stopSecond{master.get()};
    // Both inputs are on, but setSlave is not called on this server, and that is the difference
    // under test.
    master->setBit(inputByte, 0, true);
    master->setBit(inputByte, 1, true);
    LogoDriveController drive(m_context.settings);
    drive.setPort(master->port());
    drive.start(*project, simulation);
    report("not a slave → warning about Slave mode", waitUntil(
                                                         [&drive] {
                                                             return drive.warning() &&
                                                                    drive.warning()->contains(
                                                                        QStringLiteral("Slave"));
                                                         },
                                                         5s, driveStep));
    // Printed for the reader; it does not count towards the result.
    out << "     " << drive.statusText().toStdString() << std::endl;
    drive.stop();
    master->stop();
    return passed;
}

int LogoSelfChecks::runMonitorCheck(const QString& path) {
    const LightPictures light;
    const QString canvasPath = path + QStringLiteral(".canvas.png");
    // Used for the error message alone. For "logo.png" the pictures are named
    // "logo.png.canvas.png" and "logo.png.board.png".
    QString boardPath = canvasPath;
    boardPath.replace(QStringLiteral(".canvas.png"), QStringLiteral(".board.png"));
    const auto missing = [this](const QString& file) {
        m_context.err << "cannot write " << file.toLocal8Bit().toStdString() << std::endl;
    };

    const std::unique_ptr<LogoTestServer> server = startServer(0x0200);
    if (!server) {
        m_context.err << "no fake LOGO!" << std::endl;
        missing(path);
        missing(canvasPath);
        missing(boardPath);
        return 1;
    }
    ServerStop stop{server.get()};
    // The memory is filled before the monitor connects, so its first read already finds these
    // values.
    server->setBit(inputByte, 0, true);
    server->setBit(inputByte, 2, true);
    server->setBit(outputByte, 0, true);
    server->setBit(outputByte, 1, true);
    server->setBit(flagByte, 0, true);
    server->setWord(1032, 734);
    server->setWord(1072, 250);
    server->setWord(1118, 42);
    // 0x012C is 300 with the high byte first; the watch item at address 20 reads these two bytes
    // as one word.
    const std::uint8_t time[] = {0x01, 0x2C};
    server->write(20, time);

    LogoMonitorController& controller = LogoMonitorController::shared();
    const QString host = controller.host();
    const std::uint16_t port = controller.port();
    const std::vector<LogoWatchItem> watch = controller.watch();
    controller.setHost(QStringLiteral("127.0.0.1"));
    controller.setPort(server->port());
    controller.setWatch(
        {LogoWatchItem::make("T001 aktuální čas", 20, 0, LogoWatchItem::Format::Word)});
    controller.toggle();
    // Waits for a second read. The result is not used: after 3 s the window is rendered in
    // whatever state it has reached.
    waitUntil([&controller] { return controller.state().reads > 1; }, 3s, monitorStep);

    bool windowWritten = false;
    {
        // The window is destroyed at the end of this block, before the controller it shows is
        // switched off.
        LogoWindow window(controller);
        windowWritten = OffscreenWriters::renderViewPNG(window, path, 980, 900);
    }
    // toggle() flips the state, so calling it on a monitor that has already stopped would start it
    // again.
    if (controller.running()) {
        controller.toggle();
    }
    server->stop();

    // The board render says nothing of its own here: the missing files are named below.
    std::ostringstream quiet;
    // quiet is passed by reference and has to live as long as this context.
    HarnessContext boardContext{m_context.out, quiet, m_context.settings, m_context.editorState};
    const LogoDemoPicture::Written demo = LogoDemoPicture::renderLogoDemoPNG(
        canvasPath,
        [&boardContext](const std::string& project, const std::string& png) {
            return RenderHarness(boardContext).renderBoard(project, png) == 0;
        },
        m_context.err);

    // Restored after the monitor has stopped, whether or not the pictures were written.
    controller.setHost(host);
    controller.setPort(port);
    controller.setWatch(watch);

    if (!windowWritten) {
        missing(path);
    }
    if (!demo.page) {
        missing(canvasPath);
    }
    if (!demo.board) {
        missing(boardPath);
    }
    // All three pictures must have been written for status 0.
    return windowWritten && demo.page && demo.board ? 0 : 1;
}

} // namespace tarvik
