/*
 * Paints the elements of one area as tiles whose column count follows the widget's width.
 * Painting, hit testing and tooltips take their rectangles from cellRect, and the height uses the
 * same column count, so a tile is found where it was drawn. setValues stores new values and asks
 * for a repaint, during which look and valueText translate them tile by tile.
 */
#include "connection/LogoAreaGrid.h"

#include "connection/TextStyles.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <utility>

namespace tarvik {

namespace {

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

} // namespace

LogoAreaGrid::LogoAreaGrid(LogoArea area, QWidget* parent)
    : QWidget(parent), m_area(std::move(area)) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Fewer columns mean more rows, so the height has to be worked out from the width the layout
    // gives.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void LogoAreaGrid::setValues(std::optional<std::vector<int>> values) {
    // Equal values cause no repaint, which matters when the same readings are handed in
    // repeatedly.
    if (m_values != values) {
        m_values = std::move(values);
        update();
    }
}

LogoAreaGrid::Look LogoAreaGrid::look(int index) const {
    // The list may be shorter than the area; a tile past its end shows no data rather than off.
    if (!m_values || index < 0 || static_cast<std::size_t>(index) >= m_values->size()) {
        return Look::noData;
    }
    return (*m_values)[static_cast<std::size_t>(index)] == 1 ? Look::on : Look::off;
}

QString LogoAreaGrid::valueText(int index) const {
    if (!m_values || index < 0 || static_cast<std::size_t>(index) >= m_values->size()) {
        return QStringLiteral("–");
    }
    return QString::number((*m_values)[static_cast<std::size_t>(index)]);
}

QString LogoAreaGrid::toolTipText(int index) const {
    // Names count from 1 while indexes count from 0: index 11 with prefix M reads "M12", but
    // vmAddress still receives 11.
    return QString::fromStdString(m_area.prefix) + QString::number(index + 1) +
           QStringLiteral(" = ") + QString::fromStdString(m_area.vmAddress(index));
}

int LogoAreaGrid::minimumColumnWidth() const {
    return m_area.kind == LogoArea::Kind::Bits ? 54 : 104;
}

int LogoAreaGrid::columns(int width) const {
    // N columns need only N - 1 gaps, so one gap is added to the width before dividing. With bit
    // tiles, 474 gives 480 / 60 = 8 columns and 473 gives 7. The minimum of 1 keeps the divisions
    // by this count valid on a very narrow widget.
    return std::max(1, (width + spacing) / (minimumColumnWidth() + spacing));
}

QRect LogoAreaGrid::cellRect(int index, int width) const {
    const int count = columns(width);
    // The columns share the width left after the gaps: 500 pixels of bit tiles make 8 columns of
    // (500 - 42) / 8 = 57, and the 2 pixels left over stay at the right. Below one minimum column
    // the tile keeps its minimum width and reaches past the widget.
    const int cellWidth = std::max(minimumColumnWidth(), (width - spacing * (count - 1)) / count);
    const int column = index % count;
    const int row = index / count;
    return {column * (cellWidth + spacing), row * (tileHeight + spacing), cellWidth, tileHeight};
}

std::optional<int> LogoAreaGrid::cellAt(const QPoint& point) const {
    for (int i = 0; i < m_area.count; ++i) {
        if (cellRect(i, width()).contains(point)) {
            return i;
        }
    }
    return std::nullopt;
}

int LogoAreaGrid::heightForWidth(int width) const {
    const int count = columns(width);
    // Division rounded up: 20 elements in 8 columns give 27 / 8 = 3 rows, so 3 * 24 + 2 * 6 = 84
    // pixels. An empty area gets 0, as the gap term would otherwise make the height negative.
    const int rows = (m_area.count + count - 1) / count;
    return rows == 0 ? 0 : rows * tileHeight + (rows - 1) * spacing;
}

QSize LogoAreaGrid::sizeHint() const {
    // Eight columns without the gap after the last one, 474 pixels for bits, which columns() turns
    // back into exactly 8.
    const int width = 8 * (minimumColumnWidth() + spacing) - spacing;
    return {width, heightForWidth(width)};
}

QSize LogoAreaGrid::minimumSizeHint() const {
    return {minimumColumnWidth(), heightForWidth(minimumColumnWidth())};
}

void LogoAreaGrid::paintCells(QPainter& painter, int width) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor grey(128, 128, 128);
    const QColor text = palette().color(QPalette::WindowText);
    const bool bits = m_area.kind == LogoArea::Kind::Bits;
    const QFont nameFont = TextStyles::monospaced(bits);
    const QFont valueFont = TextStyles::monospaced(true);
    const QString prefix = QString::fromStdString(m_area.prefix);
    for (int i = 0; i < m_area.count; ++i) {
        const QRect cell = cellRect(i, width);
        const QString name = prefix + QString::number(i + 1);
        const Look shown = look(i);
        painter.setPen(Qt::NoPen);
        // Word tiles share one background with or without data, since their text carries the
        // value.
        painter.setBrush(!bits                ? withAlpha(grey, 0.10)
                         : shown == Look::on  ? withAlpha(QColor(52, 168, 83), 0.85)
                         : shown == Look::off ? withAlpha(grey, 0.14)
                                              : withAlpha(grey, 0.06));
        painter.drawRoundedRect(cell, cornerRadius, cornerRadius);
        painter.setFont(nameFont);
        if (bits) {
            painter.setPen(shown == Look::on ? QColor(Qt::white) : text);
            painter.drawText(cell, Qt::AlignCenter, name);
            // A bit's state is shown by the tile's colour alone, so no value text follows.
            continue;
        }
        const QRect inner = cell.adjusted(8, 0, -8, 0);
        painter.setPen(grey);
        painter.drawText(inner, Qt::AlignLeft | Qt::AlignVCenter, name);
        painter.setPen(text);
        painter.setFont(valueFont);
        painter.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, valueText(i));
    }
}

void LogoAreaGrid::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCells(painter, width());
}

bool LogoAreaGrid::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<int> cell = cellAt(help->pos())) {
            // The tile's rectangle makes Qt hide the tip as soon as the pointer leaves that tile,
            // so the next one gets its own text.
            QToolTip::showText(help->globalPos(), toolTipText(*cell), this,
                               cellRect(*cell, width()));
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace tarvik
