/*
 * Draws the program's LED strips, one row widget per strip. A snapshot enters at the container,
 * which matches its number of rows to the strips and hands each row its strip by position. A row
 * that sees a change lays out its LED regions if the count differs, then composes the LEDs into an
 * off-screen image from cached dot pictures. Painting later only draws the pin label and copies
 * that image, so repaints without new data stay cheap.
 */
#include "simulation/StripRows.h"

#include "simulation/BoardColors.h"
#include "simulation/BoardPaint.h"

#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>

namespace tarvik {
namespace {
constexpr int labelWidth = 42;
constexpr int labelGap = 8;
constexpr int led = 16;
constexpr int ledSpacing = 4;
} // namespace

StripRow::StripRow(VirtualBoardView& view, QWidget* parent) : PaintedSection(view, parent) {}

// Takes red from bits 16-23, green from 8-15 and blue from 0-7: 0xFF8000 gives 255, 128, 0. Higher
// bits are ignored.
QColor StripRow::ledColor(std::uint32_t word) {
    return QColor(int((word >> 16) & 0xFF), int((word >> 8) & 0xFF), int(word & 0xFF));
}

namespace {

constexpr int glowRadius = 4;

/// One LED with its glow, drawn once per colour and pixel ratio: strips show few colours at a
/// time, and a smoothed, glowing dot costs far more to draw than to copy.
QPixmap ledSprite(std::uint32_t word, QColor outline, qreal ratio) {
    struct Key {
        std::uint32_t word;
        QRgb outline;
        qreal ratio;
        bool operator==(const Key&) const = default;
    };
    // The word fills the upper 32 bits and the outline the lower, so the two do not overlap before
    // hashing; the ratio's hash is mixed in afterwards.
    struct Hash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::uint64_t>()((std::uint64_t(k.word) << 32) ^ k.outline) ^
                   std::hash<qreal>()(k.ratio);
        }
    };
    static std::unordered_map<Key, QPixmap, Hash> sprites;
    // Words above 24 bits draw as their low 24; 0 alone is off.
    const Key key{word == 0 ? 0 : (word & 0xFFFFFF) | 0x01000000, outline.rgba(), ratio};
    // The key's bit 24 keeps a lit word with a black colour apart from off: 0xFF000000 becomes
    // 0x01000000, while 0 stays 0.
    if (const auto found = sprites.find(key); found != sprites.end()) {
        return found->second;
    }
    // Bounds the memory when a program fades through many colours. Dropping everything is harmless
    // to callers, as they hold their own implicitly shared QPixmap copies.
    if (sprites.size() > 4096) {
        sprites.clear();
    }
    // The glow needs room on both sides: 16 + 2 * 4 = 24 points, multiplied by the pixel ratio
    // below for the real pixels.
    const int side = led + 2 * glowRadius;
    QPixmap sprite(QSize(side, side) * ratio);
    sprite.setDevicePixelRatio(ratio);
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(side / 2.0, side / 2.0);
    const QColor color = StripRow::ledColor(word);
    if (word != 0) {
        BoardPaint::glow(painter, centre, led / 2.0, glowRadius, BoardColors::faded(color, 0.9));
    }
    painter.setBrush(word != 0 ? color : BoardColors::faded(Qt::black, 0.75));
    painter.setPen(QPen(outline, 1));
    // The radius is half a point short so that the one-point outline, centred on the edge, stays
    // within the 16-point dot.
    painter.drawEllipse(centre, led / 2.0 - 0.5, led / 2.0 - 0.5);
    // The painter must let go of the pixmap before it is copied into the cache.
    painter.end();
    return sprites.emplace(key, sprite).first->second;
}

} // namespace

void StripRow::paintLed(QPainter& painter, QPointF at, std::uint32_t word, QColor outline) {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // The sprite carries its glow margin, so it starts 4 points up and left of the dot's own
    // corner.
    painter.drawPixmap(at - QPointF(glowRadius, glowRadius), ledSprite(word, outline, ratio));
}

void StripRow::setStrip(const VirtualBoard::Snapshot::Strip& strip) {
    // Snapshots arrive with every refresh; an unchanged strip costs one comparison. The flag lets
    // the first strip through even when it equals the default one.
    if (m_shown && strip == m_strip) {
        return;
    }
    // Only the LED count decides the geometry, so a mere colour change keeps the size and regions.
    const bool resized = !m_shown || strip.colors.size() != m_strip.colors.size();
    m_strip = strip;
    m_shown = true;
    if (resized) {
        const int count = int(strip.colors.size());
        const int columns = std::min(count, maxColumns);
        // Rounds up: 23 LEDs give (23 + 9) / 10 = 3 rows, 10 columns and a width of 42 + 8 + 10 *
        // 20 + 4 = 254.
        const int rows = (count + maxColumns - 1) / maxColumns;
        const int lineHeight = QFontMetrics(BoardPaint::font(*this, 10, false, true)).height();
        // Room for the glow around the outer LEDs, which would otherwise be cut off.
        setFixedSize(labelWidth + labelGap + columns * (led + ledSpacing) + glowRadius,
                     std::max(lineHeight, rows * led + std::max(0, rows - 1) * ledSpacing) +
                         2 * glowRadius);
        m_regions.clear();
        for (int i = 0; i < count; ++i) {
            // LED 12 sits in column 2 of row 1, at x = 50 + 2 * 20 = 90 and y = 4 + 20 = 24.
            const QPointF at(labelWidth + labelGap + (i % maxColumns) * (led + ledSpacing),
                             glowRadius + (i / maxColumns) * (led + ledSpacing));
            m_regions.push_back({QRectF(at, QSizeF(led, led)), "LED " + QString::number(i), {}});
        }
    }
    drawLeds();
    update();
}

// Needs m_regions to hold one entry per colour, which setStrip ensures by rebuilding them before
// this call.
void StripRow::drawLeds() {
    const qreal ratio = devicePixelRatioF();
    const QSize area(width() - labelWidth - labelGap + glowRadius, height());
    if (m_leds.size() != area * ratio) {
        m_leds = QImage(area * ratio, QImage::Format_ARGB32_Premultiplied);
        m_leds.setDevicePixelRatio(ratio);
    }
    m_leds.fill(Qt::transparent);
    QPainter painter(&m_leds);
    const QColor outline = BoardColors::faded(palette().color(QPalette::WindowText), 0.25);
    // The image begins 4 points left of the first LED to take in its glow; paintEvent draws it at
    // the same offset, so the two must change together.
    const QPointF origin(labelWidth + labelGap - glowRadius, 0);
    for (std::size_t i = 0; i < m_strip.colors.size(); ++i) {
        paintLed(painter, m_regions[i].rect.topLeft() - origin, m_strip.colors[i], outline);
    }
}

void StripRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(BoardPaint::font(*this, 10, false, true));
    painter.setPen(BoardPaint::secondary(*this));
    painter.drawText(QRectF(0, glowRadius, labelWidth, QFontMetrics(painter.font()).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, "Pin " + QString::number(m_strip.pin));
    painter.drawImage(QPointF(labelWidth + labelGap - glowRadius, 0), m_leds);
}

StripRows::StripRows(VirtualBoardView& view, QWidget* parent)
    : BoardSectionContent(view, parent), m_column(new QVBoxLayout(this)) {
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(6);
    m_column->setSizeConstraint(QLayout::SetFixedSize);
}

void StripRows::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    // Surplus rows go from the end. Deleting a widget also takes it out of its layout, so only the
    // vector needs the pop.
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
