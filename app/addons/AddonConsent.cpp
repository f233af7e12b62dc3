/*
 * Asks the user in a message box whether an add-on may run and passes the choice to a callback,
 * without stopping the event loop.
 */
#include "addons/AddonConsent.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace tarvik {

QString AddonConsent::question(const std::string& name) {
    return QStringLiteral("Účet nabízí doplněk „") + QString::fromStdString(name) +
           QStringLiteral("“. Doplněk je program, který poběží uvnitř Tarviku. Povolit ho?");
}

void AddonConsent::ask(const std::string& name, std::function<void(bool)> answer) {
    auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Tarvik"), question(name),
                                QMessageBox::NoButton, QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* allow = box->addButton(QStringLiteral("Povolit"), QMessageBox::AcceptRole);
    // Refusing is the default, so pressing Enter at once does not let the add-on in.
    box->setDefaultButton(box->addButton(QStringLiteral("Nepovolit"), QMessageBox::RejectRole));
    // Closing the box also ends here; only a click on the allowing button compares equal.
    QObject::connect(box, &QMessageBox::finished, box, [box, allow, answer = std::move(answer)] {
        answer(box->clickedButton() == allow);
    });
    box->open();
}

} // namespace tarvik
