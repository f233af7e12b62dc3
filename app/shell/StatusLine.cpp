/*
 * Shows in one label what a project window is doing. A new document revision and a changed
 * activity both lead to update(), which builds the whole text afresh from the two, so no partial
 * state has to be kept in step. The document is held by reference and must still exist whenever
 * update() runs.
 */
#include "shell/StatusLine.h"

#include "CzechNoun.h"
#include "shell/QvnDocument.h"

namespace tarvik {

StatusLine::StatusLine(QvnDocument& document, QWidget* parent)
    : QLabel(parent), m_document(document) {
    setObjectName(QStringLiteral("statusLine"));
    // The board profile is the project's own text.
    setTextFormat(Qt::PlainText);
    connect(&m_document, &QvnDocument::revisionChanged, this, &StatusLine::update);
    update();
}

void StatusLine::setActivity(const WindowActivity& activity) {
    if (m_activity != activity) {
        m_activity = activity;
        update();
    }
}

QString StatusLine::statusText(const WindowActivity& activity, QvnProject& project) {
    if (activity.logoDrive) {
        return *activity.logoDrive;
    }
    if (activity.watch) {
        return *activity.watch;
    }
    switch (activity.simulation) {
    // Stopped leaves the switch and falls to the idle text; the other two states return their own.
    case SimulationStatus::stopped:
        break;
    case SimulationStatus::paused:
        return QStringLiteral("Simulace pozastavena");
    case SimulationStatus::running:
        return QStringLiteral("Simulace běží");
    }
    return idleStatusText(project);
}

QString StatusLine::idleStatusText(QvnProject& project) {
    const std::size_t count = project.modules().size();
    return QString::fromStdString(project.root()->attribute("PROFILE").value_or("")) +
           QStringLiteral(" · ") +
           QString::fromStdString(blockNoun.counted(static_cast<std::int64_t>(count)));
}

// Hides QWidget::update(), so calling it on a StatusLine rebuilds the text; setText() takes care
// of the repaint.
void StatusLine::update() {
    setText(statusText(m_activity, m_document.project()));
}

} // namespace tarvik
