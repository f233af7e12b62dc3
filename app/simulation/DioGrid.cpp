/*
 * Draws a fixed grid of twenty pins with a two-entry legend, and keeps the press regions in step
 * with what is drawn. markRect is the one source of pin positions, used both for the regions that
 * setSnapshot rebuilds and for the marks that paintEvent draws. Both methods test the output
 * before the input, so a pin's tool tip and its mark agree.
 */
#include "simulation/DioGrid.h"

#include "simulation/BoardColors.h"
#include "simulation/BoardPaint.h"
#include "simulation/VirtualBoardView.h"

#include <QPainter>

namespace tarvik {
namespace {
constexpr int columns = 10;
constexpr int mark = 20;
constexpr int spacingX = 4;
constexpr int spacingY = 6;
constexpr int legendGap = 6;
} // namespace

DioGrid::DioGrid(VirtualBoardView& view, QWidget* parent) : PaintedSection(view, parent) {
    setFixedSize(sizeHint());
}

int DioGrid::numberHeight() const {
    return QFontMetrics(BoardPaint::font(*this, 9, false, true)).height();
}

// The height has to follow markRect and the legend offset in paintEvent: two rows of mark, gap of
// 2 and number, then the legend line. The width is 10 * 20 + 9 * 4 = 236.
QSize DioGrid::sizeHint() const {
    const int row = mark + 2 + numberHeight();
    return {columns * mark + (columns - 1) * spacingX,
            2 * row + spacingY + legendGap + QFontMetrics(BoardPaint::font(*this, 9)).height()};
}

QRectF DioGrid::markRect(int pin) const {
    // Pin 13 is row 1, column 3: its left edge is 3 * 24 = 72 and its top is 28 plus the number
    // height.
    const int row = pin / columns;
    const int column = pin % columns;
    return {double(column * (mark + spacingX)),
            double(row * (mark + 2 + numberHeight() + spacingY)), double(mark), double(mark)};
}

void DioGrid::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    // Regions are rebuilt on every call, even for an equal snapshot, because the tool tips also
    // depend on the view's switch mode.
    m_regions.clear();
    const bool switches = m_view.switches();
    for (int pin = 0; pin < 2 * columns; ++pin) {
        const std::size_t i = std::size_t(pin);
        const QString n = QString::number(pin);
        // A pin with both an output and an input value counts as an output, and only the input
        // branch puts the pin number into its region.
        if (snapshot.dout[i]) {
            m_regions.push_back({markRect(pin), "DO" + n + " – výstup", {}});
        } else if (snapshot.di[i]) {
            m_regions.push_back(
                {markRect(pin), "DI" + n + (switches ? " – přepnout" : " – drž pro 1"), pin});
        } else {
            m_regions.push_back({markRect(pin), "DIO" + n + " program nepoužívá", {}});
        }
    }
    if (!(snapshot == m_snapshot) || switches != m_switches) {
        m_snapshot = snapshot;
        m_switches = switches;
        update();
    }
}

void DioGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor gray = BoardColors::gray();
    painter.setFont(BoardPaint::font(*this, 9, false, true));
    for (int pin = 0; pin < 2 * columns; ++pin) {
        const std::size_t i = std::size_t(pin);
        const QRectF box = markRect(pin);
        painter.setPen(Qt::NoPen);
        if (const std::optional<bool> out = m_snapshot.dout[i]) {
            const QColor red = BoardColors::red();
            if (*out) {
                BoardPaint::glow(painter, box.center(), 8, 4, BoardColors::faded(red, 0.7));
            }
            painter.setBrush(*out ? red : BoardColors::faded(gray, 0.22));
            painter.drawEllipse(box.center(), 8, 8);
        } else if (const std::optional<bool> in = m_snapshot.di[i]) {
            painter.setBrush(*in ? BoardColors::green() : BoardColors::faded(gray, 0.22));
            painter.drawRoundedRect(box, 4, 4);
        } else {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(BoardColors::faded(gray, 0.35), 1));
            painter.drawEllipse(box.center(), 6, 6);
        }
        painter.setPen(BoardPaint::secondary(*this));
        // The text box reaches half a gap past the mark on each side, so neighbouring numbers meet
        // without overlapping.
        painter.drawText(
            QRectF(box.left() - spacingX / 2.0, box.bottom() + 2, mark + spacingX, numberHeight()),
            Qt::AlignCenter, QString::number(pin));
    }

    const QFont legendFont = BoardPaint::font(*this, 9);
    painter.setFont(legendFont);
    const QFontMetrics metrics(legendFont);
    const int icon = metrics.height() - 2;
    double x = 0;
    // Pin 10 opens the second row, so the legend is measured from below that row's numbers.
    const double y = markRect(columns).bottom() + 2 + numberHeight() + legendGap;
    const struct {
        const char* symbol;
        QColor color;
        QString title;
    } entries[] = {{"circle.fill", BoardColors::red(), QStringLiteral("výstup")},
                   {"square.fill", BoardColors::green(), QStringLiteral("vstup")}};
    for (const auto& entry : entries) {
        painter.drawPixmap(QPointF(x, y + 1), BoardPaint::symbol(entry.symbol, entry.color, icon));
        x += icon + 3;
        painter.setPen(palette().color(QPalette::WindowText));
        // Drawing at a point places the baseline, hence the ascent added to the line's top.
        painter.drawText(QPointF(x, y + metrics.ascent()), entry.title);
        x += metrics.horizontalAdvance(entry.title) + 10;
    }
}

} // namespace tarvik
