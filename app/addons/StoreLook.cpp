/*
 * Puts a symbol beside a label in one row, the symbol at the top and the label taking the
 * remaining width.
 */
#include "addons/StoreLook.h"

#include "shell/SymbolIcon.h"

namespace tarvik::StoreLook {

QWidget* symbolRow(const QString& symbol, QLabel* text, int size) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The gap follows the symbol: size 16 gives 16 / 3 + 1 = 6.
    layout->setSpacing(size / 3 + 1);
    auto* icon = new QLabel;
    icon->setPixmap(symbolIcon(symbol).pixmap(size, size));
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

} // namespace tarvik::StoreLook
