/*
 * Builds modal Qt dialogs and turns their outcome into plain values: an index, a truth value or an
 * optional. alert() and confirm() both go through ask(), and prompt() runs the dialog that
 * makePrompt() prepares. exec() spins its own event loop, so timers and queued calls go on running
 * while the caller waits.
 */
#include "visualisation/OrvaneDialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace tarvik::OrvaneDialogs {

int ask(QWidget* parent, const QString& message, const QString& informative,
        const QStringList& buttons) {
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Tarvik"));
    box.setText(message);
    box.setInformativeText(informative);
    QList<QAbstractButton*> added;
    for (const QString& label : buttons) {
        added.append(box.addButton(label, added.isEmpty() ? QMessageBox::AcceptRole
                                                          : QMessageBox::RejectRole));
    }
    // front() needs an element, so callers must pass at least one label.
    box.setDefaultButton(qobject_cast<QPushButton*>(added.front()));
    box.exec();
    return static_cast<int>(added.indexOf(box.clickedButton()));
}

// Matches inside words as well: "Zadej pin" is hidden, and so is a prompt with "typing" in it.
bool isSecretPrompt(const QString& prompt) {
    return prompt.contains(QStringLiteral("PIN"), Qt::CaseInsensitive);
}

void alert(QWidget* parent, const QString& message) {
    ask(parent, message, QString(), {QStringLiteral("OK")});
}

bool confirm(QWidget* parent, const QString& message) {
    // Any outcome but the first button, closing the dialog included, counts as a refusal.
    return ask(parent, message, QString(), {QStringLiteral("OK"), QStringLiteral("Zrušit")}) == 0;
}

// The caller owns the dialog and deletes it; otherwise it lives as long as its parent.
QInputDialog* makePrompt(QWidget* parent, const QString& prompt, const QString& defaultText) {
    auto* dialog = new QInputDialog(parent);
    dialog->setWindowTitle(QStringLiteral("Tarvik"));
    dialog->setLabelText(prompt);
    dialog->setInputMode(QInputDialog::TextInput);
    dialog->setTextEchoMode(isSecretPrompt(prompt) ? QLineEdit::Password : QLineEdit::Normal);
    dialog->setTextValue(defaultText);
    dialog->setOkButtonText(QStringLiteral("OK"));
    dialog->setCancelButtonText(QStringLiteral("Zrušit"));
    // QInputDialog has no accessor for its field, so it is looked up among the children; if none
    // is found, size and focus stay as they are.
    if (auto* field = dialog->findChild<QLineEdit*>()) {
        field->setFixedSize(260, 24);
        field->setFocus();
    }
    return dialog;
}

std::optional<QString> prompt(QWidget* parent, const QString& prompt, const QString& defaultText) {
    QInputDialog* dialog = makePrompt(parent, prompt, defaultText);
    const bool accepted = dialog->exec() == QDialog::Accepted;
    // Read before the dialog is deleted, whether or not it was accepted.
    const QString text = dialog->textValue();
    delete dialog;
    return accepted ? std::optional<QString>(text) : std::nullopt;
}

std::optional<QStringList> chooseFiles(QWidget* parent, bool multiple) {
    QFileDialog panel(parent);
    panel.setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (panel.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return panel.selectedFiles();
}

} // namespace tarvik::OrvaneDialogs
