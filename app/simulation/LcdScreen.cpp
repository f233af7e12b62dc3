/*
 * Draws lines of text on a glass inside a frame and sizes the widget to them. setContents() stores
 * the lines and the light and asks for a new size or only a redraw. sizeHint() and paintEvent()
 * use the same font, insets and line spacing, and must keep doing so for the text to fit the
 * glass.
 */
#include "simulation/LcdScreen.h"

#include "simulation/BoardColors.h"
#include "simulation/BoardPaint.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace tarvik {
namespace {
// Glass inset within the glass, and the module frame around it.
constexpr int textInsetX = 8;
constexpr int textInsetY = 6;
constexpr int frameInset = 4;
constexpr int lineSpacing = 1;
} // namespace

LcdScreen::LcdScreen(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QFont LcdScreen::lineFont(const QWidget& widget) {
    QFont font = BoardPaint::font(widget, 14, false, true);
    font.setWeight(QFont::DemiBold);
    return font;
}

void LcdScreen::setContents(const QStringList& lines, bool light) {
    if (lines == m_lines && light == m_light) {
        return;
    }
    // Compared before the lines are overwritten. The light has no effect on the size, so a change
    // of it alone only repaints.
    const bool resized = lines != m_lines;
    m_lines = lines;
    m_light = light;
    if (resized) {
        updateGeometry();
        // Takes the new size at once, also where no layout manages the widget.
        resize(sizeHint());
    }
    update();
}

QSize LcdScreen::sizeHint() const {
    const QFontMetrics metrics(lineFont(*this));
    int width = 0;
    for (const QString& line : m_lines) {
        width = std::max(width, metrics.horizontalAdvance(line));
    }
    const int lines = int(m_lines.size());
    // Spacing lies only between lines: two lines of height 17 take 35, and the insets add 20 for
    // 55. The guard keeps the spacing from going negative without lines, when the size is 24 x 20.
    const int height = lines * metrics.height() + std::max(0, lines - 1) * lineSpacing;
    return {width + 2 * (textInsetX + frameInset), height + 2 * (textInsetY + frameInset)};
}

void LcdScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.1f, 0.25f, 0.55f));
    painter.drawRoundedRect(QRectF(rect()), 4, 4);
    painter.setBrush(m_light ? BoardColors::lcdBacklight() : BoardColors::lcdUnlit());
    painter.drawRoundedRect(
        QRectF(rect()).adjusted(frameInset, frameInset, -frameInset, -frameInset), 3, 3);

    const QFont font = lineFont(*this);
    const QFontMetrics metrics(font);
    painter.setFont(font);
    painter.setPen(BoardColors::faded(BoardColors::lcdInk(), m_light ? 1 : 0.75));
    int y = frameInset + textInsetY;
    for (const QString& line : m_lines) {
        // drawText() places the baseline at the given point, so the ascent is added to the top of
        // the line.
        painter.drawText(frameInset + textInsetX, y + metrics.ascent(), line);
        y += metrics.height() + lineSpacing;
    }
}

} // namespace tarvik
