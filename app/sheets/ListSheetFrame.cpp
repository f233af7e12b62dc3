/*
 * Builds the common parts of a list sheet: build makes the title row with the filter field, and
 * prepareTable sets up a table that the caller supplies and places in the returned layout. Nothing
 * here connects the filter to a table.
 */
#include "sheets/ListSheetFrame.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tarvik::ListSheetFrame {

// The sheet owns the returned layout, and `filter` is an output that is overwritten.
QVBoxLayout* build(QDialog& sheet, const QString& title, QLineEdit*& filter) {
    sheet.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&sheet);
    layout->setContentsMargins(20, 20, 20, 20);
    auto* header = new QHBoxLayout;
    auto* heading = new QLabel(title);
    QFont big = heading->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.5);
    heading->setFont(big);
    header->addWidget(heading, 1);
    filter = new QLineEdit;
    filter->setObjectName(QStringLiteral("filter"));
    filter->setPlaceholderText(QStringLiteral("Filtr"));
    filter->setFixedWidth(200);
    header->addWidget(filter);
    layout->addLayout(header);
    return layout;
}

void prepareTable(QTableWidget& table, const QStringList& columns) {
    table.setColumnCount(static_cast<int>(columns.size()));
    table.setHorizontalHeaderLabels(columns);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.verticalHeader()->hide();
    // Section 0 must exist by now, so the column count is set first and `columns` needs at least
    // one entry.
    table.horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
}

} // namespace tarvik::ListSheetFrame
