/*
 * Draws a display snapshot of bars and texts, scaled from OLED pixels to widget points. setOled
 * stores a new content and asks for a repaint, paintEvent draws the border and moves the origin
 * inside it, and the static paint does the rest from its arguments alone, so it also works with
 * another widget's painter.
 */
#include "simulation/OledScreen.h"

#include "simulation/BoardColors.h"

#include <QFontDatabase>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <cmath>

namespace tarvik {

OledScreen::OledScreen(double scale, QWidget* parent) : QWidget(parent), m_scale(scale) {
    // Rounded up so that a fractional scale loses no edge: at 1.3 the width is 166.4, taken as
    // 167, plus 6 for the two borders.
    setFixedSize(int(std::ceil(128 * scale)) + 2 * border, int(std::ceil(64 * scale)) + 2 * border);
}

void OledScreen::setOled(const VirtualBoard::Snapshot::Oled& oled) {
    // An equal content causes no repaint.
    if (!(oled == m_oled)) {
        m_oled = oled;
        update();
    }
}

void OledScreen::paint(QPainter& painter, const VirtualBoard::Snapshot::Oled& oled, double s) {
    const QRectF screen(0, 0, 128 * s, 64 * s);
    // Saved here and restored at the end, so the caller's clip, pen and font survive.
    painter.save();
    // Bars and texts that reach past the display are cut off at its edge.
    painter.setClipRect(screen);
    painter.fillRect(screen, oled.inverted ? BoardColors::oledInk() : QColor(Qt::black));
    const QColor ink = oled.inverted ? QColor(Qt::black) : BoardColors::oledInk();

    for (const VirtualBoard::Snapshot::Oled::Bar& bar : oled.bars) {
        const QRectF r(bar.x * s, bar.y * s, bar.w * s, bar.h * s);
        painter.setPen(QPen(ink, s));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(r);
        // The fill grows from the left edge: a bar 50 wide with fill 0.4 is filled for 20 pixels.
        painter.fillRect(QRectF(r.left(), r.top(), r.width() * bar.fill, r.height()), ink);
    }

    // Bars stay crisp as the screen's pixels; the characters are smoothed.
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    painter.setPen(ink);
    for (const VirtualBoard::Snapshot::Oled::Text& text : oled.texts) {
        // QFont accepts no pixel size below 1, which a small scale could round to.
        font.setPixelSize(std::max(1, int(std::lround(8 * text.size * s))));
        painter.setFont(font);
        const QString characters = QString::fromStdString(text.text);
        // One cell per character as the user sees it (a letter with its accents is one).
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, characters);
        int n = 0;
        // start and end are offsets in UTF-16 units, while n counts cells; toNextBoundary returns
        // -1 after the last one, so an empty text draws nothing.
        for (qsizetype start = 0, end = finder.toNextBoundary(); end != -1;
             start = end, end = finder.toNextBoundary(), ++n) {
            // For the third character (n = 2) at size 1 and x = 10 the centre is 15 + 10 = 25, so
            // its cell spans 22 to 28.
            const QPointF centre(((6 * n + 3) * text.size + text.x) * s,
                                 (4 * text.size + text.y) * s);
            const QSizeF cell(6 * text.size * s, 8 * text.size * s);
            painter.drawText(QRectF(centre - QPointF(cell.width() / 2, cell.height() / 2), cell),
                             Qt::AlignCenter, characters.mid(start, end - start));
        }
    }
    painter.restore();
}

void OledScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(BoardColors::white(0.2));
    painter.drawRoundedRect(QRectF(rect()), 3, 3);
    painter.translate(border, border);
    paint(painter, m_oled, m_scale);
}

} // namespace tarvik
