/*
 * Paints a panel from back to front: shadow, background, value, caption, input marker and finally
 * the outline, which therefore lies over the marker's inner half. paint fetches the value once
 * through shownValue, then STYLE decides whether it becomes text or the rectangles from segments.
 * The static helpers need no painter, so sizes and lit states can be computed without drawing.
 * Nothing is kept between calls; the node's attributes are read again for each paint.
 */
#include "canvas/DisplayBlockPainter.h"

#include "canvas/BlockPainter.h"
#include "comm/LiveValues.h"
#include "shell/EditorColors.h"

#include <QFontDatabase>
#include <QPainter>

#include <cmath>

namespace tarvik {

namespace {

constexpr qreal panelRadius = 4;

} // namespace

DisplayBlockPainter::DisplayBlockPainter(QPainter& painter, const SheetState& state)
    : m_painter(painter), m_state(state) {}

SimValue DisplayBlockPainter::shownValue(const BlockLayout& block, const LiveValues* live) {
    if (live != nullptr) {
        if (const std::optional<PinState> state = live->inputValue(block.module.id(), 0, false)) {
            return state->value;
        }
    }
    return SimValue(0.0F);
}

qreal DisplayBlockPainter::digitPixels(const BlockLayout& block) {
    const std::optional<std::int64_t> size = block.module.node->intAttribute("FONT_SIZE");
    // FONT_SIZE 14 gives 14 * 96 / 72 * 0.9 = 16.8, the same size as without the attribute.
    return size ? static_cast<qreal>(*size) * 96 / 72 * 0.9 : 16.8;
}

std::vector<DisplayBlockPainter::Segment> DisplayBlockPainter::segments(const BlockLayout& block,
                                                                        const SimValue& value) {
    const XmlNode& node = *block.module.node;
    const std::int64_t count = node.intAttribute("BIT_COUNT").value_or(8);
    // At least one segment, so that the division for the width below never meets zero or a
    // negative count.
    const std::int64_t n = count < 2 ? 1 : count;
    const std::int64_t bits = value.longValue();
    const QRectF& frame = block.frame;
    const bool horizontal = node.intAttribute("STYLE") == 1;
    // A frame 86 wide with 8 segments gives a step of (86 - 6) / 8 = 10, of which 8 are drawn and
    // 2 remain as the gap.
    const qreal width = (frame.width() - 6) / static_cast<qreal>(n);
    std::vector<Segment> list;
    for (std::int64_t i = 0; i < n; ++i) {
        // Shifting a 64-bit number by 64 or more is undefined, so segments past bit 63 repeat the
        // sign: lit for a negative value, dark otherwise.
        const bool lit = i < 64 ? ((bits >> i) & 1) != 0 : bits < 0;
        const auto at = static_cast<qreal>(i);
        // Only the row divides the frame among its segments. The column uses a fixed step of 10,
        // its first segment reaching from 11 to 3 units above the bottom edge.
        const QRectF rect = horizontal
                                ? QRectF(frame.left() + 3 + at * width + 1, frame.top() + 5,
                                         width - 2, frame.height() - 10)
                                : QRectF(frame.left() + 5, frame.bottom() - 1 - 10 * (at + 1),
                                         frame.width() - 10, 8);
        list.push_back({rect, lit});
    }
    return list;
}

void DisplayBlockPainter::paint(const BlockLayout& block) const {
    const QRectF& frame = block.frame;
    const XmlNode& node = *block.module.node;
    const bool highlighted = m_state.isHighlighted(block.module.id());
    const QColor background = m_state.dark ? QColor::fromRgbF(0.05F, 0.09F, 0.08F)
                                           : QColor::fromRgbF(0.86F, 0.92F, 0.86F);
    const QColor ink =
        m_state.dark ? QColor::fromRgbF(0.45F, 1.0F, 0.62F) : QColor::fromRgbF(0.08F, 0.22F, 0.12F);
    BlockPainter::paintShadow(m_painter, frame, panelRadius, 3, m_state.dark ? 0.5 : 0.14);
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(background);
    m_painter.drawRoundedRect(frame, panelRadius, panelRadius);

    const SimValue value = shownValue(block, m_state.live);
    const std::optional<std::int64_t> style = node.intAttribute("STYLE");
    // A missing STYLE counts as 0 and shows digits; every other number shows segments.
    if (!style || *style == 0) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        // A font needs a positive pixel size, so a FONT_SIZE of zero or below still gives 1.
        font.setPixelSize(std::max(1, qRound(digitPixels(block))));
        font.setWeight(QFont::DemiBold);
        m_painter.setFont(font);
        m_painter.setPen(ink);
        drawAnchoredText(m_painter, QPointF(frame.right() - 6, frame.center().y()),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QString::fromStdString(value.description()));
    } else {
        for (const Segment& segment : segments(block, value)) {
            m_painter.setPen(Qt::NoPen);
            m_painter.setBrush(segment.lit ? EditorColors::segmentRed() : withOpacity(ink, 0.15));
            m_painter.drawRoundedRect(segment.rect, 2, 2);
        }
    }

    QFont caption;
    caption.setPixelSize(9);
    caption.setWeight(QFont::Medium);
    m_painter.setFont(caption);
    m_painter.setPen(m_state.tone(0.6, 0.45));
    drawAnchoredText(m_painter, QPointF(frame.left() + 2, frame.top() - 7),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(node.attribute("NAME").value_or("")));

    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(QColor::fromRgbF(0.95F, 0.55F, 0.10F));
    m_painter.drawRoundedRect(QRectF(frame.left() - 2, frame.center().y() - 3.5, 4, 7), 2, 2);

    // Without clearing the brush, the outline would fill the whole panel with the marker's orange
    // and hide the value.
    m_painter.setBrush(Qt::NoBrush);
    m_painter.setPen(highlighted ? sheetPen(m_state.accent, 2)
                                 : sheetPen(m_state.tone(0.32, 0.78), 0.8));
    m_painter.drawRoundedRect(frame, panelRadius, panelRadius);
}

} // namespace tarvik
