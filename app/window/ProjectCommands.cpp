/*
 * Connects one project window to its menu commands, its sheets and its request handler by handing
 * each a set of callbacks. The callbacks hold the window by reference and look up its document,
 * state and connections when they are called, so none may run after the window is gone. The sheet
 * router additionally gets live values and is told of new frames by both the simulation and the
 * watch.
 */
#include "window/ProjectCommands.h"

#include "checking/LiveSource.h"
#include "connection/BoardConnections.h"
#include "connection/WatchController.h"
#include "sheets/ProjectPrint.h"
#include "shell/Application.h"
#include "shell/EditorState.h"
#include "shell/PaperSize.h"
#include "shell/ProjectExport.h"
#include "shell/QvnDocument.h"
#include "shell/RequestHandler.h"
#include "simulation/SimulationController.h"
#include "window/BreadboardAttachment.h"
#include "window/EditorCommands.h"
#include "window/ProjectWindow.h"
#include "window/SheetRouter.h"

#include <QApplication>
#include <QFileInfo>
#include <QStatusBar>

namespace tarvik {

namespace {

// Long enough to read a path.
constexpr int noteMilliseconds = 15000;

} // namespace

void installProjectCommands(ProjectWindow& window) {
    auto* commands = new EditorCommands(window.application(), window.state(), window);
    commands->beforeFileCommand = [&window] { window.breadboard().flush(); };
    SheetRouter::BoardServices services;
    services.stopSimulation = [&window] { window.state().sim().stop(); };
    services.startWatch = [&window] { window.connections().startWatch(); };
    services.stopWatch = [&window] { window.connections().watch().stop(); };
    services.startLogoDrive = [&window] { window.connections().startLogoDrive(); };
    // The port need not be free when this returns: what the caller wants to do next travels along
    // as `done`, and the watch decides when to call it.
    services.releasePort = [&window](std::function<void()> done) {
        window.connections().watch().releasePort(std::move(done));
    };
    services.watch = &window.connections().watch();
    auto* router = new SheetRouter(window.document(), window.state(), &window, std::move(services));
    SimulationController& sim = window.state().sim();
    WatchController& watch = window.connections().watch();
    // The sources are functions, not stored pointers, so that each query sees the simulator and
    // the watched values that exist at that moment; the simulator's may be null.
    router->setLiveValues(preferredLiveSource(
        [&sim]() -> const LiveValues* { return sim.simulator().get(); },
        [&watch] { return watch.liveValues(); }));
    QObject::connect(&sim, &SimulationController::frameChanged, router,
                     &SheetRouter::liveValuesChanged);
    QObject::connect(&watch, &WatchController::frameChanged, router,
                     &SheetRouter::liveValuesChanged);
    auto* exports = new ProjectExport(window.document(), &window);
    RequestHandler::Actions actions{
        .listedPages = [&window] { return window.listedPages(); },
        .exportProject = [exports](ExportKind kind) { exports->run(kind); },
        .printOut =
            [&window](bool print, const QString& title) {
                // The two message callbacks end in different places: the first text becomes the
                // editor's message, the second appears in the status bar for 15 seconds.
                const ProjectPrint::Seams seams =
                    ProjectPrint::desktopSeams(
                        &window,
                        [&window](const QString& text) { window.state().setEditorMessage(text); },
                        [&window](const QString& text) {
                            window.statusBar()->showMessage(text, noteMilliseconds);
                        });
                // Read at each request, so a paper size changed in the settings counts from the
                // next print on.
                const PaperSize paper = currentPaperSize(window.application().settings());
                if (print) {
                    ProjectPrint::printProject(window.document().project(), title, paper,
                                               ProjectPrint::sharedPrinter(), seams);
                } else {
                    // A saved project passes its own folder, for example /work for /work/plan.xml;
                    // one without a file passes an empty string.
                    const std::optional<QString> file = window.state().filePath();
                    ProjectPrint::saveProjectPDF(window.document().project(), title, paper, seams,
                                                 file ? QFileInfo(*file).absolutePath()
                                                      : QString());
                }
            },
        .beep = [] { QApplication::beep(); },
    };
    new RequestHandler(window.document(), window.state(), std::move(actions), &window);
}

} // namespace tarvik
