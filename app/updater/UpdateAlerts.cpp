/*
 * Shows the updater's question and report as message boxes over the best window available. With a
 * window, ask() returns at once and the answer comes later through done; without one it blocks
 * until the box is closed, as inform() does in either case.
 */
#include "updater/UpdateAlerts.h"

#include "shell/DocumentWindow.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tarvik {

namespace {

QWidget* alertWindow() {
    if (QWidget* active = QApplication::activeWindow(); active != nullptr && active->isVisible()) {
        return active;
    }
    QWidget* visible = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() == Qt::ToolTip) {
            continue;
        }
        if (qobject_cast<DocumentWindow*>(window) != nullptr) {
            return window;
        }
        // Only remembered, not returned, because a document window later in the list takes
        // precedence.
        if (visible == nullptr) {
            visible = window;
        }
    }
    return visible;
}

} // namespace

void SystemUpdateAlerts::ask(const QString& text, const QString& informative,
                             std::function<void(bool install)> done) {
    QWidget* window = alertWindow();
    // On the heap because open() returns while the box is still showing; WA_DeleteOnClose frees
    // it.
    auto* box = new QMessageBox(window);
    box->setIcon(QMessageBox::Information);
    box->setText(text);
    box->setInformativeText(informative);
    QPushButton* now = box->addButton(QStringLiteral("Aktualizovat"), QMessageBox::AcceptRole);
    QPushButton* later =
        box->addButton(QStringLiteral("Aktualizovat později"), QMessageBox::RejectRole);
    box->setDefaultButton(now);
    // Escape or closing the box counts as this button, so done gets false.
    box->setEscapeButton(later);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Connected before the box is shown, since exec() returns only after finished has been
    // emitted.
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, now, done = std::move(done)] { done(box->clickedButton() == now); });
    if (window != nullptr) {
        box->setWindowModality(Qt::WindowModal);
        box->open();
    } else {
        box->setWindowModality(Qt::ApplicationModal);
        box->exec();
    }
}

void SystemUpdateAlerts::inform(const QString& text, const QString& informative) {
    QMessageBox box(alertWindow());
    box.setWindowModality(Qt::ApplicationModal);
    box.setIcon(QMessageBox::Information);
    box.setText(text);
    box.setInformativeText(informative);
    box.exec();
}

} // namespace tarvik
