/*
 * Draws a one-row legend of three output channels, each a dot followed by its text. The items are
 * computed from the view's snapshot on demand, and both the size hint and the painting walk
 * through them with the same spacing. A new snapshot only triggers a repaint: the texts are
 * constant, so the width does not change with the levels.
 */
#include "simulation/MicrobitLegend.h"

#include "simulation/BoardPaint.h"
#include "simulation/MicrobitBoardView.h"

#include <QPainter>

namespace tarvik {

namespace {

constexpr std::pair<int, const char*> outputs[] = {{3, "P8"}, {4, "P12"}, {5, "P16"}};

} // namespace

MicrobitLegend::MicrobitLegend(MicrobitBoardView& view, QWidget* parent)
    : QWidget(parent), m_view(view) {
    // The font is set on the widget because sizeHint and paintEvent both measure with font().
    setFont(BoardPaint::font(*this, 9, false, true));
    connect(&view, &MicrobitBoardView::snapshotChanged, this, qOverload<>(&QWidget::update));
}

std::vector<MicrobitLegend::Item> MicrobitLegend::items() const {
    std::vector<Item> list;
    for (const auto& [channel, name] : outputs) {
        const std::optional<double> level =
            MicrobitBoardView::outputLevel(m_view.snapshot(), channel);
        // The dot's opacity runs from 0.3 to 1, so a dim output stays visible: level 0.5 gives
        // 0.65. A channel driven at 0 has the same grey dot as an undriven one, but its item is
        // not faded.
        QColor dot = level && *level > 0
                         ? QColor::fromRgbF(1, 0.23f, 0.19f, float(0.3 + 0.7 * *level))
                         : QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.25f);
        list.push_back({QStringLiteral("%1·DO%2").arg(QLatin1String(name)).arg(channel), dot,
                        level ? 1.0 : 0.45});
    }
    return list;
}

QSize MicrobitLegend::sizeHint() const {
    const QFontMetrics metrics(font());
    int width = 0;
    for (const Item& item : items()) {
        // Each item takes 12 for the dot and its gap, then the text, then 8 of space. The steps of
        // x in paintEvent must match, or the last item would be cut off or leave a gap.
        width += 12 + metrics.horizontalAdvance(item.text) + 8;
    }
    return {width, std::max(10, metrics.height())};
}

void MicrobitLegend::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    double x = 0;
    const double middle = height() / 2.0;
    for (const Item& item : items()) {
        p.setOpacity(item.opacity);
        p.setPen(Qt::NoPen);
        p.setBrush(item.dot);
        p.drawEllipse(QPointF(x + 4, middle), 4, 4);
        x += 12;
        p.setPen(BoardPaint::secondary(*this));
        const int width = metrics.horizontalAdvance(item.text);
        p.drawText(QRectF(x, 0, width + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, item.text);
        x += width + 8;
    }
}

} // namespace tarvik
