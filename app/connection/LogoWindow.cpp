#include "connection/LogoWindow.h"

#include "connection/LogoMonitorController.h"
#include "connection/LogoMonitorView.h"

#include <QVBoxLayout>

namespace tarvik {

LogoWindow::LogoWindow(QWidget* parent) : LogoWindow(LogoMonitorController::shared(), parent) {}

LogoWindow::LogoWindow(LogoMonitorController& controller, QWidget* parent)
    : QWidget(parent), m_view(new LogoMonitorView(controller)) {
    setWindowTitle(QStringLiteral("LOGO! 8"));
    // Each opening starts a new view, with the disclosure and the editor's fields afresh; the
    // connection lives in the controller.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

} // namespace tarvik
