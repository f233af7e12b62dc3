/*
 * Draws one digit from a byte of segment bits. setPattern keeps the byte and requests a repaint
 * only when it changes, and paintEvent passes it with the widget's size to the static paint, which
 * keeps no state and can draw a digit on another painter too.
 */
#include "simulation/SevenSegmentDigit.h"

#include "simulation/BoardColors.h"

#include <QPainter>

namespace tarvik {

SevenSegmentDigit::SevenSegmentDigit(QWidget* parent) : QWidget(parent) {
    setFixedSize(digitSize);
}

void SevenSegmentDigit::setPattern(std::optional<std::uint8_t> pattern) {
    if (pattern != m_pattern) {
        m_pattern = pattern;
        update();
    }
}

void SevenSegmentDigit::paint(QPainter& painter, QSizeF size, std::optional<std::uint8_t> pattern) {
    const double w = size.width();
    const double h = size.height();
    // Segments a to g in bit order, then the point.
    const QRectF bars[] = {
        {7, 1, w - 18, 5},
        {w - 11, 5, 5, h / 2 - 6},
        {w - 11, h / 2 + 1, 5, h / 2 - 6},
        {7, h - 6, w - 18, 5},
        {2, h / 2 + 1, 5, h / 2 - 6},
        {2, 5, 5, h / 2 - 6},
        {7, h / 2 - 2.5, w - 18, 5},
    };
    // An absent pattern and a pattern of 0 look the same here, though setPattern tells them apart.
    const std::uint8_t bits = pattern.value_or(0);
    const QColor lit = BoardColors::segmentRed();
    const QColor dark = BoardColors::white(0.17);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int bit = 0; bit < 7; ++bit) {
        // The bar's index is its bit number, so the order of bars must stay: 0x06 sets bits 1 and
        // 2, lighting the two right-hand bars, a 1.
        painter.setBrush(bits & (1 << bit) ? lit : dark);
        painter.drawRoundedRect(bars[bit], 2.5, 2.5);
    }
    painter.setBrush(bits & 0x80 ? lit : dark);
    painter.drawEllipse(QRectF(w - 5, h - 6, 5, 5));
    painter.restore();
}

void SevenSegmentDigit::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, size(), m_pattern);
}

} // namespace tarvik
