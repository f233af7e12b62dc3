/*
 * Connects one project window's commands and requests to the objects that carry them out. The
 * lambdas hold the window by reference and look up its breadboard, connections and simulator when
 * they run, not while being installed. They must therefore not be called once the window is gone.
 */
#include "shell/ProjectCommands.h"

#include "connection/BoardConnections.h"
#include "connection/WatchController.h"
#include "shell/BreadboardAttachment.h"
#include "shell/EditorCommands.h"
#include "shell/EditorState.h"
#include "shell/PlaceholderWindow.h"
#include "shell/ProjectExport.h"
#include "shell/ProjectWindow.h"
#include "shell/RequestHandler.h"
#include "shell/SheetRouter.h"
#include "simulation/SimulationController.h"

#include <QApplication>

namespace tarvik {

void installProjectCommands(ProjectWindow& window) {
    auto* commands = new EditorCommands(window.application(), window.state(), window);
    // The hook flushes the breadboard ahead of a file command, so the command does not run with
    // breadboard work still held back.
    commands->beforeFileCommand = [&window] { window.breadboard().flush(); };
    SheetRouter::BoardServices services;
    services.stopSimulation = [&window] { window.state().sim().stop(); };
    services.startWatch = [&window] { window.connections().startWatch(); };
    services.stopWatch = [&window] { window.connections().watch().stop(); };
    services.startLogoDrive = [&window] { window.connections().startLogoDrive(); };
    // The callback is handed on rather than called here, since calling it at once would report the
    // port as released too early.
    services.releasePort = [&window](std::function<void()> done) {
        window.connections().watch().releasePort(std::move(done));
    };
    // The window is passed as parent, which keeps the router alive without a variable to hold it.
    new SheetRouter(window.document(), window.state(), &window, std::move(services));
    // The raw pointer captured below stays valid because the window owns the exports.
    auto* exports = new ProjectExport(window.document(), &window);
    // Designated initialisers must follow the order in which Actions declares its members.
    RequestHandler::Actions actions{
        .listedPages = [&window] { return window.listedPages(); },
        .exportProject = [exports](ExportKind kind) { exports->run(kind); },
        // Printing comes with the page renderer of the printout; until then it opens a
        // window saying so, under the title the printout would carry.
        .printOut =
            [&window](bool print, const QString& title) {
                auto* placeholder = new PlaceholderWindow(
                    (print ? QStringLiteral("Tisk – ") : QStringLiteral("Tisk do PDF – ")) + title,
                    &window);
                // Each request creates a new window, which would otherwise stay in memory after
                // closing until the project window goes.
                placeholder->setAttribute(Qt::WA_DeleteOnClose);
                placeholder->show();
            },
        .beep = [] { QApplication::beep(); },
    };
    new RequestHandler(window.document(), window.state(), std::move(actions), &window);
}

} // namespace tarvik
