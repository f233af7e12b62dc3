/*
 * Shows a PlaceholderWindow as the body of a dialog, above a button that rejects it.
 */
#include "shell/PlaceholderSheet.h"

#include "shell/PlaceholderWindow.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvik {

PlaceholderSheet::PlaceholderSheet(const QString& title, QWidget* parent) : QDialog(parent) {
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* body = new PlaceholderWindow(title, this);
    // The body makes itself a top-level window in its constructor; without this reset it would
    // open separately instead of sitting in the layout.
    body->setWindowFlags(Qt::Widget);
    layout->addWidget(body);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Zavřít"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace tarvik
