/*
 * Lays out a library row for one block: a colour square on the left, then a column with the name
 * above a detail line in a fixed-width font. Dragging comes from the base class LibraryDragSource;
 * the constructor only builds the labels and keeps no pointer to them, so changed data needs a new
 * row.
 */
#include "shell/ProjectBlockRow.h"

#include "shell/LibraryRow.h"
#include "shell/SymbolIcon.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

ProjectBlockRow::ProjectBlockRow(const QString& name, const QString& detail, const QColor& color,
                                 const std::optional<QString>& badge, QWidget* parent)
    : LibraryDragSource(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 3, 2, 3);
    row->setSpacing(8);
    row->addWidget(LibraryRow::colorSquare(color, this), 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    auto* title = new QHBoxLayout;
    title->setSpacing(4);
    // Names and pin summaries of saved blocks come from the account service: never markup.
    auto* nameLabel = new QLabel(name, this);
    nameLabel->setTextFormat(Qt::PlainText);
    QFont nameFont = nameLabel->font();
    nameFont.setPixelSize(12);
    nameFont.setWeight(QFont::Medium);
    nameLabel->setFont(nameFont);
    title->addWidget(nameLabel);
    // The badge is a symbol name, not a text to show; without one no label is made and the name
    // stands alone.
    if (badge) {
        auto* symbol = new QLabel(this);
        symbol->setPixmap(symbolIcon(*badge).pixmap(10, 10));
        title->addWidget(symbol);
    }
    // Keeps the badge next to the name instead of at the far edge.
    title->addStretch(1);
    column->addLayout(title);

    auto* detailLabel = new QLabel(detail, this);
    detailLabel->setTextFormat(Qt::PlainText);
    QFont detailFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    detailFont.setPixelSize(10);
    detailLabel->setFont(detailFont);
    detailLabel->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(detailLabel);
    row->addLayout(column, 1);
}

} // namespace tarvik
