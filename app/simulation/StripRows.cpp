#include "simulation/StripRows.h"

#include "simulation/BoardColors.h"
#include "simulation/BoardPaint.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {
namespace {
constexpr int labelWidth = 42;
constexpr int labelGap = 8;
constexpr int led = 16;
constexpr int ledSpacing = 4;
} // namespace

StripRow::StripRow(VirtualBoardView& view, QWidget* parent) : PaintedSection(view, parent) {}

QColor StripRow::ledColor(std::uint32_t word) {
    return QColor(int((word >> 16) & 0xFF), int((word >> 8) & 0xFF), int(word & 0xFF));
}

void StripRow::paintLed(QPainter& painter, QPointF at, std::uint32_t word, QColor outline) {
    const QPointF centre = at + QPointF(led / 2.0, led / 2.0);
    const QColor color = ledColor(word);
    if (word != 0) {
        BoardPaint::glow(painter, centre, led / 2.0, 4, BoardColors::faded(color, 0.9));
    }
    painter.setBrush(word != 0 ? color : BoardColors::faded(Qt::black, 0.75));
    painter.setPen(QPen(outline, 1));
    painter.drawEllipse(centre, led / 2.0 - 0.5, led / 2.0 - 0.5);
}

void StripRow::setStrip(const VirtualBoard::Snapshot::Strip& strip) {
    if (m_shown && strip == m_strip) {
        return;
    }
    const bool resized = !m_shown || strip.colors.size() != m_strip.colors.size();
    m_strip = strip;
    m_shown = true;
    if (resized) {
        const int count = int(strip.colors.size());
        const int columns = std::min(count, maxColumns);
        const int rows = (count + maxColumns - 1) / maxColumns;
        const int lineHeight = QFontMetrics(BoardPaint::font(*this, 10, false, true)).height();
        setFixedSize(labelWidth + labelGap + columns * (led + ledSpacing),
                     std::max(lineHeight, rows * led + std::max(0, rows - 1) * ledSpacing));
        m_regions.clear();
        for (int i = 0; i < count; ++i) {
            const QPointF at(labelWidth + labelGap + (i % maxColumns) * (led + ledSpacing),
                             (i / maxColumns) * (led + ledSpacing));
            m_regions.push_back({QRectF(at, QSizeF(led, led)), "LED " + QString::number(i), {}});
        }
    }
    update();
}

void StripRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(BoardPaint::font(*this, 10, false, true));
    painter.setPen(BoardPaint::secondary(*this));
    painter.drawText(QRectF(0, 0, labelWidth, QFontMetrics(painter.font()).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, "Pin " + QString::number(m_strip.pin));
    const QColor outline = BoardColors::faded(palette().color(QPalette::WindowText), 0.25);
    for (std::size_t i = 0; i < m_strip.colors.size(); ++i) {
        paintLed(painter, m_regions[i].rect.topLeft(), m_strip.colors[i], outline);
    }
}

StripRows::StripRows(VirtualBoardView& view, QWidget* parent)
    : BoardSectionContent(view, parent), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    m_column->setSizeConstraint(QLayout::SetFixedSize);
}

void StripRows::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    while (m_rows.size() > snapshot.strips.size()) {
        delete m_rows.back();
        m_rows.pop_back();
    }
    while (m_rows.size() < snapshot.strips.size()) {
        m_rows.push_back(new StripRow(m_view, this));
        m_column->addWidget(m_rows.back(), 0, Qt::AlignLeft);
    }
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        m_rows[i]->setStrip(snapshot.strips[i]);
    }
}

} // namespace tarvik
