/*
 * Lays out two digits on a dark rounded plate with a caption beneath, and passes each its pattern.
 * The digits are created once in the constructor, and setDigits only changes what they show.
 */
#include "simulation/ShieldDisplay.h"

#include "simulation/BoardColors.h"
#include "simulation/BoardPaint.h"
#include "simulation/SevenSegmentDigit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace tarvik {
namespace {

/// The dark plate behind the digits.
class DigitPlate : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(BoardColors::white(0.06));
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
    }
};

} // namespace

ShieldDisplay::ShieldDisplay(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    auto* plate = new DigitPlate(this);
    // The layout belongs to the plate, not to the column, so the plate's size follows the digits
    // plus a margin of 6 on each side.
    auto* row = new QHBoxLayout(plate);
    row->setContentsMargins(6, 6, 6, 6);
    row->setSpacing(3);
    // A reference to the array element, so that the new widget is stored in m_digits; setDigits
    // uses both pointers unchecked.
    for (SevenSegmentDigit*& digit : m_digits) {
        digit = new SevenSegmentDigit(plate);
        row->addWidget(digit);
    }
    auto* caption = new QLabel(QStringLiteral("SQ1 · SQ2 (DIO9)"), this);
    caption->setFont(BoardPaint::font(*this, 8));
    QPalette palette = caption->palette();
    palette.setColor(QPalette::WindowText, BoardColors::faded(Qt::white, 0.85));
    caption->setPalette(palette);
    column->addWidget(plate, 0, Qt::AlignHCenter);
    column->addWidget(caption, 0, Qt::AlignHCenter);
}

void ShieldDisplay::setDigits(const std::vector<std::optional<std::uint8_t>>& digits) {
    for (std::size_t i = 0; i < 2; ++i) {
        // The list may be shorter than two: with one entry, digit 1 gets no pattern and goes dark
        // instead of keeping its old one.
        m_digits[i]->setPattern(i < digits.size() ? digits[i] : std::nullopt);
    }
}

} // namespace tarvik
