#include "visualisation/OrvaneScadaRunner.h"

namespace tarvik {

void OrvaneScadaRunner::showWindow() {
    if (!m_window) {
        // Closing only hides the window, so the next showing finds it again; stop ends it.
        m_window = new QWidget(nullptr, Qt::Window);
        m_window->setWindowTitle(QStringLiteral("SCADA server – ") + projectName());
        m_window->resize(520, 680);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace tarvik
