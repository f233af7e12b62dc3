/*
 * Builds the window of one project and keeps its parts working on the same document and
 * EditorState. The constructor creates the canvas, columns, toolbar, simulation session and board
 * connections and joins them by signals; the first show event binds the state to the document and
 * applies the start options. Simulation frames feed the board panel, oscilloscope and graph, watch
 * frames feed the graph, and document changes drive the title, the shown page and the cloud
 * upload. Closing flushes the breadboard, asks about changes unless told not to, then stops the
 * services.
 */
#include "window/ProjectWindow.h"

#include "account/AccountToolbarButton.h"
#include "account/TarvikAccount.h"
#include "addons/Addons.h"
#include "ai/AIChatView.h"
#include "canvas/CanvasView.h"
#include "catalog/PlcProfiles.h"
#include "cloud/CloudLibrary.h"
#include "connection/BoardConnections.h"
#include "connection/WatchController.h"
#include "shell/Application.h"
#include "shell/DocumentController.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/ExtensionStore.h"
#include "shell/LibraryPalette.h"
#include "shell/PageList.h"
#include "shell/PageOperations.h"
#include "shell/QvnDocument.h"
#include "shell/StatusLine.h"
#include "signals/GraphRecorder.h"
#include "signals/ScopePanel.h"
#include "simulation/SimulationController.h"
#include "simulation/SimulationLiveSession.h"
#include "simulator/SimulatorScopeBoard.h"
#include "updater/UpdateBanner.h"
#include "updater/Updater.h"
#include "visualisation/OrvaneLanServer.h"
#include "visualisation/OrvanePublicLink.h"
#include "visualisation/OrvaneRemoteHub.h"
#include "visualisation/OrvaneScadaRunner.h"
#include "visualisation/OrvaneSharing.h"
#include "visualisation/OrvaneStations.h"
#include "visualisation/OrvaneWindow.h"
#include "window/BoardPanel.h"
#include "window/BreadboardAttachment.h"
#include "window/ConnectionWiring.h"
#include "window/ProjectColumns.h"
#include "window/ProjectCommands.h"
#include "window/ProjectToolbar.h"
#include "window/SimulationWiring.h"
#include "window/SingleWindows.h"
#include "window/StoreExtensionGate.h"
#include "window/WindowControllers.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QStatusBar>

#include <exception>
#include <iostream>

namespace tarvik {

namespace {

// The board connections need the simulation at once, so the state comes with its controllers.
EditorState* stateWithControllers(QObject* window) {
    auto* state = new EditorState(window);
    WindowControllers::attach(*state);
    return state;
}

} // namespace

// Members are initialised in the order the class declares them, so m_state has to stay declared
// ahead of m_connections, whose initialiser already calls m_state->sim().
ProjectWindow::ProjectWindow(QvnDocument* document, Application& application, QWidget* parent)
    : DocumentWindow(parent), m_application(application), m_document(document),
      m_state(stateWithControllers(this)), m_breadboard(new BreadboardAttachment(this)),
      m_statusLine(new StatusLine(*document)),
      m_connections(new BoardConnections(application.settings(), m_state->sim(), *document, this)) {
    // As a child of the window the document is deleted only after the destructor's body has run,
    // so it outlives m_connections, which was built with a reference to it.
    m_document->setParent(this);
    resize(1400, 880);

    auto* canvas = new CanvasView(*m_document, *m_state, m_application.options());
    // Blocks of extensions the account has not installed are refused; a program without the
    // store (a test's window) checks nothing.
    if (ExtensionStore::shared() != nullptr) {
        canvas->setExtensionGate(&StoreExtensionGate::shared());
    }
    auto* columns =
        new ProjectColumns(*m_document, *m_state, m_application.options(), *m_breadboard,
                           *m_connections, Addons::shared(), canvas, this);
    // simulationFrame() casts the central widget back to ProjectColumns without a check, so no
    // other kind of widget may take this place.
    setCentralWidget(columns);
    UpdateBanner::attach(*this, Updater::shared());
    columns->aiPanel()->setDocuments(m_application.documents());
    statusBar()->addWidget(m_statusLine, 1);
    connect(columns->library(), &LibraryPalette::accountWindowRequested, this,
            [this] { m_application.singleWindows().show(SingleWindows::tarvikID); });
    auto* pageOperations = new PageOperations(*m_document, *m_state, m_application.options(), this);
    pageOperations->connectTabs(*columns->pageTabs());
    auto* toolbar = new ProjectToolbar(*m_document, *m_state, PlcProfiles::shared(),
                                       m_application.settings(), this);
    addToolBar(toolbar);
    auto* accountButton = new AccountToolbarButton(TarvikAccount::shared(), toolbar);
    toolbar->addWidget(accountButton);
    connect(accountButton, &AccountToolbarButton::accountWindowRequested, this,
            [this] { m_application.singleWindows().show(SingleWindows::tarvikID); });
    auto* simulation = new SimulationLiveSession(m_state->sim(), *canvas, this);
    // Before the simulation's handling: a start from the toolbar first ends the watch or drive.
    wireConnections(*m_connections, *toolbar, *m_statusLine, *canvas, *simulation);
    // Qt runs the slots of one signal in the order they were connected, so this call has to stay
    // below wireConnections().
    wireSimulation(m_state->sim(), *m_document, *toolbar, *m_statusLine);
    SimulationController& sim = m_state->sim();
    columns->boardPanel()->setSimulation([&sim] { return sim.boardSnapshot(); },
                                         [&sim](const auto& action) { sim.perform(action); });
    // The simulator pointer may be null here; simulationFrame() still passes it to the
    // oscilloscope panel and only skips the graph's sample.
    connect(&sim, &SimulationController::frameChanged, this, [this, &sim, columns] {
        columns->boardPanel()->setFrame(static_cast<int>(sim.frame()));
        simulationFrame(sim.frame(), sim.simulator().get());
    });
    // A callback with one receiver, not a signal: assigning onSample again elsewhere would end the
    // sampling of this window's oscilloscope.
    sim.onSample = [this](Simulator& simulator, double time) {
        recordScopeSample(simulator, time);
    };
    WatchController& watch = m_connections->watch();
    connect(&watch, &WatchController::frameChanged, this, [this, &watch] {
        // The watch may have no values for a frame; the graph then gets no sample.
        if (const LiveValues* values = watch.liveValues()) {
            recordGraphSample(*values);
        }
    });
    // Commands without a branch here, such as startSimulation or watch, do nothing in this slot.
    // The toolbar is also handed to wireConnections() and wireSimulation() above.
    connect(toolbar, &ProjectToolbar::commandRequested, this, [this](ProjectToolbar::Command c) {
        if (c == ProjectToolbar::Command::openPanel) {
            openPanelWindow();
        } else if (c == ProjectToolbar::Command::openVisualisationWindow) {
            // False is the only difference from openPanelWindow(), which passes true for the same
            // window.
            OrvaneWindow::open(*m_document, *m_state, *m_connections, false);
        } else if (c == ProjectToolbar::Command::toggleLanSharing) {
            OrvaneSharing::toggleLanShare(*m_document, *m_state, *m_connections, this);
        } else if (c == ProjectToolbar::Command::togglePublicLink) {
            OrvaneSharing::togglePublicLink(*m_document, *m_state, *m_connections,
                                            TarvikAccount::shared(), this);
        } else if (c == ProjectToolbar::Command::togglePinControl) {
            OrvaneSharing::togglePinControl(*m_document, this);
        } else if (c == ProjectToolbar::Command::startScada) {
            OrvaneScadaRunner::open(*m_document, *m_state, *m_connections);
        } else if (c == ProjectToolbar::Command::openCloudWindow) {
            m_application.singleWindows().show(SingleWindows::tarvikCloud);
        }
    });

    installProjectCommands(*this);
    updateTitle();
    connect(m_document, &QvnDocument::modifiedChanged, this, &ProjectWindow::updateTitle);
    // Set before the slot below is connected, so that the first change of file already has a
    // previous path to compare with.
    m_shownPath = m_document->filePath();
    connect(m_document, &QvnDocument::filePathChanged, this, [this] {
        m_state->setFilePath(m_document->filePath());
        updateTitle();
        // A local copy of a cloud project saved under another name leaves the cloud library.
        const auto previous = std::exchange(m_shownPath, m_document->filePath());
        // Example: a project moves from path A in the cloud folder to path B. The exchange leaves
        // A in previous and B in m_shownPath, and detach() receives both.
        if (CloudLibrary::isInCloudFolder(previous)) {
            CloudLibrary::instance().detach(*previous, m_shownPath);
        }
    });
    // keepShownPage() compares with this list, so it has to be filled before the first revision
    // arrives.
    m_listed = listedPages();
    connect(m_document, &QvnDocument::revisionChanged, this, &ProjectWindow::keepShownPage);
    connect(m_document, &QvnDocument::revisionChanged, this, [this] {
        if (CloudLibrary::isInCloudFolder(m_document->filePath())) {
            CloudLibrary::instance().scheduleUpload(m_document->filePath());
        }
    });
    // listedPages() depends on this option as well as on the document, so a change of the option
    // needs the same check as a new revision.
    connect(&m_application.options(), &EditorOptions::showHiddenPagesChanged, this,
            &ProjectWindow::keepShownPage);
}

ProjectWindow::~ProjectWindow() {
    // The board connections hand the canvas back to the simulation as they go, and the canvas
    // reads the editor state then: they go first, while both are still there.
    delete m_connections;
}

QStringList ProjectWindow::listedPages() const {
    // The qualified name reaches the free function; a plain listedPages would find this member and
    // not compile with two arguments.
    return tarvik::listedPages(m_document->project(), m_application.options().showHiddenPages());
}

void ProjectWindow::showEvent(QShowEvent* event) {
    DocumentWindow::showEvent(event);
    // A window gets a show event each time it is shown again, but binding and start options belong
    // to the first one. The flag is set before that work, so a show event arriving during it
    // returns here.
    if (m_started) {
        return;
    }
    m_started = true;
    m_state->setCurrentDocument(m_document);
    m_state->setFilePath(m_document->filePath());
    m_breadboard->attach(*m_document);
    // Last, because the options may call back through the StartServices methods of this window,
    // which expect the state, file path and breadboard to be bound.
    StartOptions::read(m_application.settings())
        .apply(*m_state, m_document->project(), listedPages(), *this, this);
}

void ProjectWindow::closeEvent(QCloseEvent* event) {
    // A breadboard change still waiting to be written belongs to the project the user is
    // asked to save.
    m_breadboard->flush();
    // The flag is tested first, so closeWithoutSaving() skips the question but still passes
    // through the flush and the stops. The services stop only once the close is agreed: after a
    // refusal the window stays open with its watch and sharing untouched.
    if (m_closingUnasked || m_application.documents().confirmClose(*m_document, this)) {
        m_connections->stopAll();
        OrvaneLanServer::stop(*m_document);
        OrvanePublicLink::stop(*m_document);
        OrvaneStations::stop(*m_document);
        event->accept();
    } else {
        event->ignore();
    }
}

void ProjectWindow::closeWithoutSaving() {
    m_closingUnasked = true;
    close();
}

void ProjectWindow::updateTitle() {
    // Qt replaces [*] with its mark for unsaved changes when the window is set as modified and
    // hides it otherwise; without the placeholder setWindowModified() could not show the state in
    // the title.
    setWindowTitle(m_document->displayName() + QStringLiteral("[*] – Tarvik"));
    setWindowModified(m_document->isModified());
}

void ProjectWindow::keepShownPage() {
    const QStringList pages = listedPages();
    const QString shown = m_state->page();
    bool exists = false;
    // Looks through all pages of the project, hidden ones too, because a page that exists without
    // being listed may be allowed to stay.
    for (const QvnPage& page : m_document->project().pages()) {
        exists = exists || QString::fromStdString(page.caption()) == shown;
    }
    // Example with A and B listed before and B shown: hiding B leaves only A listed, B still
    // exists and was listed, so the window moves to A. A hidden macro page M that was never listed
    // also exists, but is not in m_listed, so it stays. A deleted page no longer exists and is
    // left in either case.
    const bool leaves = !pages.contains(shown) && (!exists || m_listed.contains(shown));
    // Replaced only after the decision above, which needs the list from before the change.
    m_listed = pages;
    if (leaves) {
        // With no page listed the state gets an empty caption.
        m_state->setPage(pages.isEmpty() ? QString() : pages.constFirst());
    }
}

void ProjectWindow::startSimulation() {
    m_state->sim().start(m_document->project());
}

void ProjectWindow::autoStartScada() {
    OrvaneScadaRunner::autoStart(*m_document, *m_state, *m_connections);
}

void ProjectWindow::startLanServer(const std::optional<QString>& pin) {
    // The line tells whoever started the program where the viewers reach it, 0 when nothing
    // listens.
    const auto announce = [](unsigned port) {
        // Flushed at once, since output to a pipe is buffered and its reader would otherwise wait
        // for the port while the program runs on.
        std::cout << StartOptions::lanPortLine(port) << std::flush;
    };
    try {
        // The PIN is set before the port is announced, so whoever reads the line finds the control
        // already in place. A missing or empty PIN leaves the hub's control as it is. A
        // std::exception from any of these steps ends in the line for port 0, and the window
        // carries on.
        OrvaneLanServer& server = OrvaneLanServer::start(*m_document, *m_state, *m_connections);
        if (pin && !pin->isEmpty()) {
            server.hub().setControl(OrvaneRemoteHub::Control::forPin(pin->toStdString()));
        }
        announce(server.port());
    } catch (const std::exception&) {
        announce(0);
    }
}

void ProjectWindow::openPanelWindow() {
    OrvaneWindow::open(*m_document, *m_state, *m_connections, true);
}

void ProjectWindow::recordGraphSample(const LiveValues& source) {
    if (m_state->showGraph()) {
        m_state->graph().record(source);
    }
}

void ProjectWindow::simulationFrame(std::int64_t frame, const Simulator* simulator) {
    // The panel is called for a null simulator too, so that it learns of the stop; the graph needs
    // values and is left out then.
    static_cast<ProjectColumns*>(centralWidget())->scopePanel()->simulationFrame(frame, simulator);
    if (simulator != nullptr) {
        recordGraphSample(*simulator);
    }
}

void ProjectWindow::recordScopeSample(Simulator& simulator, double time) {
    // The board adapter is a temporary that lives until record() returns, so record() must not
    // keep a reference to it.
    m_state->scope().record(simulator, SimulatorScopeBoard(simulator), time);
}

} // namespace tarvik
