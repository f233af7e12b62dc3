/*
 * Builds the shield's card out of three child widgets and paints the board behind them. The pins
 * and the display stand side by side above the knobs, with the view's chooser row last. Each
 * snapshot given to the card goes on to the children, which do their own comparing and repainting.
 */
#include "simulation/ShieldCard.h"

#include "simulation/BoardColors.h"
#include "simulation/ShieldDisplay.h"
#include "simulation/ShieldKnobs.h"
#include "simulation/ShieldPins.h"
#include "simulation/VirtualBoardView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace tarvik {

// The order of the entries is the order of the columns in ShieldPins, which also takes its width
// from their number.
const std::vector<ShieldCard::PinEntry>& ShieldCard::pinTable() {
    static const std::vector<PinEntry> table{
        {3, 4, BoardColors::red()},
        {2, 5, BoardColors::yellow()},
        {1, 6, BoardColors::green()},
    };
    return table;
}

ShieldCard::ShieldCard(VirtualBoardView& view, QWidget* parent)
    : BoardSectionContent(view, parent), m_pins(new ShieldPins(view, this)),
      m_display(new ShieldDisplay(this)), m_knobs(new ShieldKnobs(view, this)) {
    auto* card = new QVBoxLayout(this);
    card->setContentsMargins(10, 10, 10, 10);
    card->setSpacing(8);
    // Ties the card's size to the layout's size hint, so it follows its children and cannot be
    // stretched.
    card->setSizeConstraint(QLayout::SetFixedSize);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addWidget(m_pins, 0, Qt::AlignTop);
    top->addWidget(m_display, 0, Qt::AlignTop);
    card->addLayout(top);
    card->addWidget(m_knobs, 0, Qt::AlignLeft);
    card->addWidget(view.makeChooserRow(), 0, Qt::AlignLeft);
}

void ShieldCard::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    m_pins->setSnapshot(snapshot);
    m_display->setDigits(snapshot.digits);
    m_knobs->setSnapshot(snapshot);
}

void ShieldCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(BoardColors::faded(Qt::black, 0.25));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    // Inset by one pixel on each side, so the translucent black below stays visible as a thin rim.
    painter.setBrush(QColor::fromRgbF(0.07f, 0.42f, 0.2f));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 7, 7);
}

} // namespace tarvik
