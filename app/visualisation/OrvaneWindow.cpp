/*
 * Puts a visualisation view into a top-level window and manages its coming and going. open()
 * builds and shows it; the page's exit, or Escape in the panel, leads to exit(), which closes it
 * and reactivates the window noted at construction. The window deletes itself after closing, so a
 * caller must not rely on a plain pointer to it.
 */
#include "visualisation/OrvaneWindow.h"

#include "shell/QvnDocument.h"
#include "visualisation/OrvaneWebView.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QVBoxLayout>

namespace tarvik {

OrvaneWindow* OrvaneWindow::open(QvnDocument& document, EditorState& state,
                                 BoardConnections& connections, bool panel) {
    auto* window = new OrvaneWindow(document, state, connections, panel);
    if (panel) {
        window->showFullScreen();
    } else {
        window->show();
    }
    window->activateWindow();
    window->m_view->setFocus();
    return window;
}

QString OrvaneWindow::title(const QvnDocument& document, bool panel) {
    if (panel) {
        return QStringLiteral("Orvane Panel");
    }
    // Only the last extension goes: hala.v2.qvn gives "Orvane – hala.v2".
    const QString name = document.filePath() ? QFileInfo(*document.filePath()).completeBaseName()
                                             : QStringLiteral("vizualizace");
    return QStringLiteral("Orvane – ") + name;
}

// The active window is noted before this one is shown; otherwise exit() could return to the very
// window being closed.
OrvaneWindow::OrvaneWindow(QvnDocument& document, EditorState& state, BoardConnections& connections,
                           bool panel)
    : QWidget(nullptr, Qt::Window),
      m_view(new OrvaneWebView(document, state, connections, true, this)),
      m_previous(QApplication::activeWindow()) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title(document, panel));
    resize(1280, 800);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setOnExit([this] { exit(); });
    if (panel) {
        // A full-screen window has no frame to close it by.
        auto* leave = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(leave, &QShortcut::activated, this, &OrvaneWindow::exit);
    }
    // The window goes with its document's project window.
    connect(&document, &QObject::destroyed, this, &QWidget::close);
}

void OrvaneWindow::exit() {
    if (isFullScreen()) {
        showNormal();
    }
    close();
    // Deletion on close is deferred to the event loop, so m_previous can still be read here; it is
    // null if that window has gone meanwhile.
    if (m_previous) {
        m_previous->activateWindow();
        m_previous->raise();
    }
}

} // namespace tarvik
