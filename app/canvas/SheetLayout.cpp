/*
 * Builds the common top and bottom of a property sheet. begin() gives the dialog its layout and
 * title, the caller adds its own rows to the returned stack, and end() must come last because it
 * appends the buttons below whatever is there.
 */
#include "canvas/SheetLayout.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace tarvik {

QVBoxLayout* SheetLayout::begin(QDialog& dialog, const QString& title, int titlePixels) {
    auto* stack = new QVBoxLayout(&dialog);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(12);
    // A title may carry a block's or a graphic's own text.
    auto* label = new QLabel(title, &dialog);
    // Plain text keeps a title that looks like markup from being rendered as such.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("sheetTitle"));
    QFont font = label->font();
    font.setPixelSize(titlePixels);
    font.setBold(true);
    label->setFont(font);
    stack->addWidget(label);
    return stack;
}

void SheetLayout::end(QDialog& dialog, QVBoxLayout& stack, std::function<void()> save) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Zrušit"), &dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    // Otherwise Cancel would take over Return whenever it has the focus.
    cancel->setAutoDefault(false);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // The dialog is the context object, so the connection ends with it and the captured reference
    // is not used afterwards. save returns nothing and so cannot keep the sheet open.
    QObject::connect(ok, &QPushButton::clicked, &dialog, [&dialog, save = std::move(save)] {
        save();
        dialog.accept();
    });
    row->addWidget(cancel);
    row->addWidget(ok);
    stack.addLayout(row);
}

} // namespace tarvik
