/*
 * Turns the display parts of a snapshot into widgets: the LCD and OLED panels each wrap one screen
 * widget and hand it the new contents, while the segment displays are painted here.
 * SegmentDisplays first reduces the snapshot to the texts to show, and that list decides both its
 * size and whether it repaints.
 */
#include "simulation/DisplayPanels.h"

#include "simulation/BoardColors.h"
#include "simulation/BoardPaint.h"
#include "simulation/LcdScreen.h"
#include "simulation/OledScreen.h"

#include <QPainter>
#include <QVBoxLayout>

namespace tarvik {
namespace {

// The layout belongs to the parent widget and fixes it at the content's size hint, so the panel
// resizes along with its screen.
QVBoxLayout* single(QWidget* parent, QWidget* content) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(content);
    return layout;
}

constexpr int segmentWidth = 104;
constexpr int segmentInsetX = 8;
constexpr int segmentInsetY = 2;
constexpr int segmentSpacing = 6;

QFont segmentFont(const QWidget& widget) {
    return BoardPaint::font(widget, 26 * 0.8, true, true);
}

} // namespace

LcdPanel::LcdPanel(VirtualBoardView& view, QWidget* parent)
    : BoardSectionContent(view, parent), m_screen(new LcdScreen(this)) {
    single(this, m_screen);
}

void LcdPanel::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    QStringList lines;
    // Without an LCD in the snapshot the list stays empty, and the screen is still told so.
    for (const std::string& line : snapshot.lcd.value_or(std::vector<std::string>{})) {
        lines.append(QString::fromStdString(line));
    }
    m_screen->setContents(lines, snapshot.lcdLight);
}

OledPanel::OledPanel(VirtualBoardView& view, QWidget* parent)
    : BoardSectionContent(view, parent), m_screen(new OledScreen(1.5, this)) {
    single(this, m_screen);
}

void OledPanel::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    m_screen->setOled(snapshot.oled.value_or(VirtualBoard::Snapshot::Oled{}));
}

SegmentDisplays::SegmentDisplays(VirtualBoardView& view, QWidget* parent)
    : BoardSectionContent(view, parent) {}

SegmentDisplays::Shown SegmentDisplays::shown(std::int64_t id,
                                              const VirtualBoard::Snapshot& snapshot) {
    const auto found = snapshot.segments.find(id);
    // An unknown block and one with an empty text are treated alike; both get the placeholder.
    if (found == snapshot.segments.end() || found->second.empty()) {
        return {QStringLiteral("8.8.8.8."), true};
    }
    return {QString::fromStdString(found->second), false};
}

int SegmentDisplays::displayHeight() const {
    return QFontMetrics(segmentFont(*this)).height() + 2 * segmentInsetY;
}

void SegmentDisplays::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    std::vector<Shown> now;
    for (const std::int64_t id : snapshot.segmentOrder) {
        now.push_back(shown(id, snapshot));
    }
    // Comparing the reduced list means changes elsewhere in the snapshot cost no resize or
    // repaint.
    if (now == m_shown) {
        return;
    }
    m_shown = std::move(now);
    const int count = int(m_shown.size());
    // Gaps lie only between plates: three displays take three heights and two gaps of 6. The max
    // keeps an empty list at height 0 instead of -6.
    setFixedSize(segmentWidth + 2 * segmentInsetX,
                 count * displayHeight() + std::max(0, count - 1) * segmentSpacing);
    // Needed when only a text changed, as setting the same fixed size again causes no repaint.
    update();
}

void SegmentDisplays::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(segmentFont(*this));
    const int h = displayHeight();
    int y = 0;
    for (const Shown& display : m_shown) {
        const QRectF plate(0, y, width(), h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(plate, 4, 4);
        painter.setPen(display.placeholder ? BoardColors::white(0.24) : BoardColors::segmentRed());
        painter.drawText(
            plate.adjusted(segmentInsetX, segmentInsetY, -segmentInsetX, -segmentInsetY),
            Qt::AlignRight | Qt::AlignVCenter, display.text);
        y += h + segmentSpacing;
    }
}

} // namespace tarvik
