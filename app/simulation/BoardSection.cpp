/*
 * Frames a section's content widget in a rounded card, with an optional caption above it. The
 * constructor stacks the two in a vertical layout, and painting draws only the background behind
 * them, so a new snapshot goes straight to the content and not through the card.
 */
#include "simulation/BoardSection.h"

#include "simulation/BoardColors.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tarvik {

BoardSectionContent::BoardSectionContent(VirtualBoardView& view, QWidget* parent)
    : QWidget(parent), m_view(view) {}

SectionCard::SectionCard(const QString& title, QWidget* content, QWidget* parent)
    : QWidget(parent), m_title(title), m_content(content) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    // Ties the card's size to the layout's size hint, so it grows and shrinks with its content.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    if (!title.isEmpty()) {
        auto* label = new QLabel(title, this);
        label->setFont(titleFont(*this));
        label->setForegroundRole(QPalette::PlaceholderText);
        layout->addWidget(label, 0, Qt::AlignLeft);
    }
    layout->addWidget(content, 0, Qt::AlignLeft);
}

QFont SectionCard::titleFont(const QWidget& widget) {
    QFont font = widget.font();
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setBold(true);
    return font;
}

void SectionCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The outline as a filled ring: stroking a long card's smoothed outline costs many times more.
    painter.setPen(Qt::NoPen);
    // The faint shape fills the whole rect and the base colour then covers all but its outer
    // pixel, so this order matters: 8 less the inset of 1 gives the inner radius of 7.
    painter.setBrush(BoardColors::faded(palette().color(QPalette::WindowText), 0.08));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
}

} // namespace tarvik
