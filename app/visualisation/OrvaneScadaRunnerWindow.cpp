#include "visualisation/OrvaneScadaRunner.h"

#include "visualisation/OrvaneScadaStatusView.h"

#include <QScreen>
#include <QVBoxLayout>

namespace tarvik {

void OrvaneScadaRunner::showWindow() {
    if (!m_window) {
        // Closing only hides the window, so the next showing finds it again; stop ends it.
        m_window = new QWidget(nullptr, Qt::Window);
        m_window->setWindowTitle(QStringLiteral("SCADA server – ") + projectName());
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new OrvaneScadaStatusView(*this, m_window));
        m_window->resize(520, 680);
        if (const QScreen* screen = m_window->screen()) {
            m_window->move(screen->availableGeometry().center() - m_window->rect().center());
        }
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

} // namespace tarvik
