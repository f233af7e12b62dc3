/*
 * Builds one row of the block library from a block definition: a colour square on the left, then a
 * column with the type and, below it, the title. The category colour is looked up once and serves
 * both the square and the drag preview, so the two match. The drag item, tooltip and preview are
 * handed to the base class, and the row itself only lays out labels.
 */
#include "shell/LibraryRow.h"

#include "shell/EditorColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {

namespace {

// The secondary style picks a palette role rather than a fixed colour, so the text follows the
// palette in use.
QLabel* line(const QString& text, int pixels, QFont::Weight weight, bool secondary,
             QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(weight);
    label->setFont(font);
    if (secondary) {
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    return label;
}

} // namespace

LibraryRow::LibraryRow(const BlockDef& block, QWidget* parent) : LibraryDragSource(parent) {
    const QString type = QString::fromStdString(block.type);
    const QColor color = EditorColors::categoryColor(QString::fromStdString(block.category));
    setItem(QString::fromStdString(block.guid));
    setToolTip(QString::fromStdString(block.description));
    setPreview(type, color);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 3, 2, 3);
    row->setSpacing(8);
    row->addWidget(colorSquare(color, this), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    column->addWidget(line(type, 12, QFont::Medium, false, this));
    // Without a title no second label is added, so the type stays alone in the column.
    if (!block.title.empty()) {
        column->addWidget(line(QString::fromStdString(block.title), 10, QFont::Normal, true, this));
    }
    row->addLayout(column, 1);
}

QWidget* LibraryRow::colorSquare(const QColor& color, QWidget* parent) {
    auto* square = new QLabel(parent);
    square->setFixedSize(10, 10);
    square->setStyleSheet(
        QStringLiteral("background-color: %1; border-radius: 3px;").arg(color.name()));
    return square;
}

} // namespace tarvik
