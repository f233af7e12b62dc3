/*
 * Assembles a project window around one document and its own editor state, and passes user actions
 * on to the application's shared services. The constructor builds the widgets, menus and
 * connections, while work that needs the window on screen waits for the first show event. From
 * then on the document's signals drive the title, the state's file path and the choice of shown
 * page. Start options call back into the window through the privately inherited StartServices.
 */
#include "shell/ProjectWindow.h"

#include "catalog/PlcProfiles.h"
#include "shell/Appearance.h"
#include "shell/Application.h"
#include "shell/DocumentController.h"
#include "shell/EditorOptions.h"
#include "shell/EditorState.h"
#include "shell/PageList.h"
#include "shell/PageOperations.h"
#include "shell/PlaceholderWindow.h"
#include "shell/ProjectColumns.h"
#include "shell/ProjectOutline.h"
#include "shell/ProjectToolbar.h"
#include "shell/QvnDocument.h"
#include "shell/SingleWindows.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QShowEvent>
#include <QUndoStack>

namespace tarvik {

ProjectWindow::ProjectWindow(QvnDocument* document, Application& application, QWidget* parent)
    : QMainWindow(parent), m_application(application), m_document(document),
      m_state(new EditorState(this)) {
    // Qt's parent ownership now deletes the document together with the window, so the caller must
    // not delete it.
    m_document->setParent(this);
    resize(1400, 880);

    // The columns take over the outline, which fills the middle area below the page tabs.
    auto* columns = new ProjectColumns(*m_document, *m_state, m_application.options(),
                                       new ProjectOutline(*m_document), this);
    setCentralWidget(columns);
    auto* pageOperations = new PageOperations(*m_document, *m_state, m_application.options(), this);
    pageOperations->connectTabs(*columns->pageTabs());
    auto* toolbar = new ProjectToolbar(*m_document, *m_state, PlcProfiles::shared(),
                                       m_application.settings(), this);
    addToolBar(toolbar);
    // Only the panel command is handled here; other commands pass through this lambda without
    // effect.
    connect(toolbar, &ProjectToolbar::commandRequested, this, [this](ProjectToolbar::Command c) {
        if (c == ProjectToolbar::Command::openPanel) {
            openPanelWindow();
        }
    });

    buildMenus();
    // The connections below report only later changes, so the first title is set directly.
    updateTitle();
    connect(m_document, &QvnDocument::modifiedChanged, this, &ProjectWindow::updateTitle);
    // The state keeps its own copy of the path, which has to follow the document, for instance
    // after saving under a new name.
    connect(m_document, &QvnDocument::filePathChanged, this, [this] {
        m_state->setFilePath(m_document->filePath());
        updateTitle();
    });
    // Both an edit and the hidden-page option can take the shown page off the list, so both lead
    // to the same check.
    connect(m_document, &QvnDocument::revisionChanged, this, &ProjectWindow::keepShownPage);
    connect(&m_application.options(), &EditorOptions::showHiddenPagesChanged, this,
            &ProjectWindow::keepShownPage);
}

QStringList ProjectWindow::listedPages() const {
    // The qualification is needed: inside the class the plain name finds this member, which takes
    // no arguments, and hides the free function.
    return tarvik::listedPages(m_document->project(), m_application.options().showHiddenPages());
}

void ProjectWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Qt sends a show event each time the window is shown again, for example after being hidden.
    // The flag keeps the start options from being applied twice and resetting the user's view.
    if (m_started) {
        return;
    }
    m_started = true;
    m_state->setCurrentDocument(m_document);
    // The path may have been set before the constructor connected filePathChanged, so it is copied
    // once here.
    m_state->setFilePath(m_document->filePath());
    // The state is bound to the document before the options are applied to it. The window is
    // passed twice, first as the StartServices the options may call, then as a widget.
    StartOptions::read(m_application.settings())
        .apply(*m_state, m_document->project(), listedPages(), *this, this);
}

// The close menu item ends up here too, through QWidget::close. An ignored event leaves the window
// open with its document untouched.
void ProjectWindow::closeEvent(QCloseEvent* event) {
    if (m_application.documents().confirmClose(*m_document, this)) {
        event->accept();
    } else {
        event->ignore();
    }
}

void ProjectWindow::buildMenus() {
    // The lambdas capture this reference by reference, which binds them to the controller itself
    // and not to the local name, so they stay valid after the method returns. The same holds for
    // the single windows below.
    DocumentController& documents = m_application.documents();

    QMenu* file = menuBar()->addMenu(QStringLiteral("Soubor"));
    file->addAction(QStringLiteral("Nový"), QKeySequence::New, this,
                    [&documents] { documents.newDocument(); });
    file->addAction(QStringLiteral("Otevřít…"), QKeySequence::Open, this,
                    [this, &documents] { documents.chooseAndOpen(this); });
    file->addSeparator();
    file->addAction(QStringLiteral("Uložit"), QKeySequence::Save, this,
                    [this, &documents] { documents.save(*m_document, this); });
    file->addAction(QStringLiteral("Uložit jako…"), QKeySequence::SaveAs, this,
                    [this, &documents] { documents.saveAs(*m_document, this); });
    file->addSeparator();
    file->addAction(QStringLiteral("Zavřít"), QKeySequence::Close, this, &QWidget::close);
    file->addAction(QStringLiteral("Ukončit"), QKeySequence::Quit, this,
                    [this] { m_application.quit(); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("Úpravy"));
    // Actions made by the undo stack enable and disable themselves and update their text as the
    // stack changes, so no further connection is needed.
    QAction* undo = m_document->undoStack()->createUndoAction(this, QStringLiteral("Zpět"));
    undo->setShortcut(QKeySequence::Undo);
    QAction* redo = m_document->undoStack()->createRedoAction(this, QStringLiteral("Znovu"));
    // Set explicitly because the standard redo key differs between platforms.
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    edit->addAction(undo);
    edit->addAction(redo);

    QMenu* view = menuBar()->addMenu(QStringLiteral("Zobrazení"));
    view->addMenu(Appearance::createMenu(m_application.settings(), view));

    QMenu* window = menuBar()->addMenu(QStringLiteral("Okno"));
    SingleWindows& single = m_application.singleWindows();
    window->addAction(QStringLiteral("Virtuální Braxo"),
                      QKeySequence(QStringLiteral("Ctrl+Shift+D")), this,
                      [&single] { single.show(SingleWindows::fakeBraxo); });
    window->addAction(QStringLiteral("LOGO! 8 – sledování"),
                      QKeySequence(QStringLiteral("Ctrl+Shift+L")), this,
                      [&single] { single.show(SingleWindows::logo8); });
}

// Qt replaces "[*]" with an asterisk while the window is marked modified and removes it otherwise:
// "hala" shows as "hala* – Tarvik" with unsaved changes where the platform uses the asterisk.
// Without the marker setWindowModified has nothing to show.
void ProjectWindow::updateTitle() {
    setWindowTitle(m_document->displayName() + QStringLiteral("[*] – Tarvik"));
    setWindowModified(m_document->isModified());
}

// Leaves the state alone while the shown page is still listed. If page B is shown and an undo
// leaves only A and C, A is selected; with no pages listed the state gets an empty name.
void ProjectWindow::keepShownPage() {
    const QStringList pages = listedPages();
    if (!pages.contains(m_state->page())) {
        m_state->setPage(pages.isEmpty() ? QString() : pages.constFirst());
    }
}

// The simulator, the SCADA runner and the LAN server come with their own parts of the
// program; until then these start options have nothing to start, and a LAN server that does
// not start stays silent.
void ProjectWindow::startSimulation() {}

void ProjectWindow::autoStartScada() {}

void ProjectWindow::startLanServer(const std::optional<QString>&) {}

// Serves both the toolbar command and the start options. Each call creates a new full-screen
// window, which deletes itself on closing.
void ProjectWindow::openPanelWindow() {
    auto* panel = new PlaceholderWindow(QStringLiteral("Orvane Panel"), this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->showFullScreen();
}

} // namespace tarvik
