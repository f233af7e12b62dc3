/*
 * Paints a lamp and a button for each entry of the card's pin table and keeps the regions that
 * make the buttons respond to the mouse. setSnapshot rebuilds the regions and stores the snapshot,
 * and paintEvent draws from that stored copy. Both walk the columns with the same offsets, so a
 * change to the geometry has to be made in both and in sizeHint.
 */
#include "simulation/ShieldPins.h"

#include "simulation/BoardColors.h"
#include "simulation/BoardPaint.h"
#include "simulation/ShieldCard.h"

#include <QPainter>

namespace tarvik {
namespace {
constexpr int cellWidth = 58;
constexpr int cellSpacing = 14;
constexpr int lampSize = 16;
constexpr int faceSize = 30;
constexpr int rowSpacing = 6;

QString number(int value) {
    return QString::number(value);
}
} // namespace

ShieldPins::ShieldPins(VirtualBoardView& view, QWidget* parent) : PaintedSection(view, parent) {
    setFixedSize(sizeHint());
}

int ShieldPins::lineHeight() const {
    return QFontMetrics(BoardPaint::font(*this, 8)).height();
}

QSize ShieldPins::sizeHint() const {
    const int columns = int(ShieldCard::pinTable().size());
    // Three columns give 3 * 58 + 2 * 14 = 202 pixels. The height adds the lamp, the button face,
    // two caption lines with a gap of 2 above each, and the space between the rows.
    return {columns * cellWidth + (columns - 1) * cellSpacing,
            lampSize + faceSize + 2 * (2 + lineHeight()) + rowSpacing};
}

void ShieldPins::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    // The regions are rebuilt for every snapshot, even an equal one, since their tips depend on
    // whether the program reads the input.
    m_regions.clear();
    const int buttonTop = lampSize + 2 + lineHeight() + rowSpacing;
    int x = 0;
    for (const ShieldCard::PinEntry& entry : ShieldCard::pinTable()) {
        const bool reads = snapshot.di[std::size_t(entry.pin)].has_value();
        const QString tip = reads ? "TL" + number(entry.key) + " = DI" + number(entry.pin) +
                                        " (klávesa " + number(entry.key) + ")"
                                  : "Program vstup DI" + number(entry.pin) + " nečte";
        const QRectF face(x + (cellWidth - faceSize) / 2.0, buttonTop, faceSize, faceSize);
        // Only the face carries a pin. The region after it covers the whole cell from the button
        // down with the same tip but no pin, so the caption explains itself without acting as the
        // button.
        m_regions.push_back({face, tip, entry.pin});
        m_regions.push_back({QRectF(x, buttonTop, cellWidth, height() - buttonTop), tip, {}});
        x += cellWidth + cellSpacing;
    }
    // The comparison spares a repaint when nothing visible has changed.
    if (!(snapshot == m_snapshot)) {
        m_snapshot = snapshot;
        update();
    }
}

void ShieldPins::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont caption = BoardPaint::font(*this, 8);
    painter.setFont(caption);
    const int line = lineHeight();
    const int buttonTop = lampSize + 2 + line + rowSpacing;
    int x = 0;
    for (const ShieldCard::PinEntry& entry : ShieldCard::pinTable()) {
        const std::size_t pin = std::size_t(entry.pin);
        // A driven output wins even when it is false: with output false and input true the lamp
        // stays dark. With neither present it is dark too.
        const bool lit =
            m_snapshot.dout[pin] ? *m_snapshot.dout[pin] : m_snapshot.di[pin].value_or(false);
        const QPointF lamp(x + cellWidth / 2.0, lampSize / 2.0);
        // Drawn before the lamp, so that the glow lies beneath it.
        if (lit) {
            BoardPaint::glow(painter, lamp, lampSize / 2.0, 6, entry.color);
        }
        painter.setBrush(lit ? entry.color : BoardColors::faded(entry.color, 0.22));
        painter.setPen(QPen(BoardColors::faded(Qt::black, 0.3), 1));
        painter.drawEllipse(lamp, lampSize / 2.0, lampSize / 2.0);
        painter.setPen(BoardColors::faded(Qt::white, 0.85));
        painter.drawText(QRectF(x, lampSize + 2, cellWidth, line), Qt::AlignCenter,
                         "LED" + number(entry.key) + " · DIO" + number(entry.pin));

        const std::optional<bool> input = m_snapshot.di[pin];
        // Fades the button and its caption while the program does not read the input; the lamp
        // above is already drawn and keeps its full strength.
        painter.setOpacity(input ? 1 : 0.55);
        const QRectF face(x + (cellWidth - faceSize) / 2.0, buttonTop, faceSize, faceSize);
        painter.setPen(Qt::NoPen);
        painter.setBrush(BoardColors::white(0.78));
        painter.drawRoundedRect(face, 3, 3);
        const bool down = input.value_or(false);
        // A pressed cap is smaller and lighter, 17 pixels across instead of 20.
        const double cap = down ? 17 : 20;
        painter.setBrush(BoardColors::white(down ? 0.28 : 0.1));
        painter.drawEllipse(face.center(), cap / 2, cap / 2);
        painter.setPen(BoardColors::faded(Qt::white, 0.85));
        painter.drawText(QRectF(x, buttonTop + faceSize + 2, cellWidth, line), Qt::AlignCenter,
                         "TL" + number(entry.key) + " [" + number(entry.key) + "]");
        // Without this reset the next column's lamp would be drawn faint as well.
        painter.setOpacity(1);
        x += cellWidth + cellSpacing;
    }
}

} // namespace tarvik
