/*
 * Draws the screen in the middle of a block whose type has one, and nothing for other types.
 * paint() chooses the drawing by type and puts the painter's state back afterwards. The
 * seven-segment digit reads the live values of the block's own input pins, while the other screens
 * read the simulator's displays through displays(). Without a simulation each falls back to a
 * resting picture: an unlit digit, an empty screen, dim digits or a stored pattern.
 */
#include "canvas/BlockScreenPainter.h"

#include "comm/LiveValues.h"
#include "shell/EditorColors.h"
#include "simulator/SimDisplays.h"
#include "simulator/TarvikDevices.h"

#include <QFontDatabase>
#include <QPainter>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace tarvik {

namespace {

constexpr qreal lcdCellWidth = 7.2;
constexpr qreal lcdCellHeight = 13;
constexpr qreal lcdMargin = 4;
// Positions and sizes on this screen are added to its corner unscaled, so one dot of the display
// is one page unit.
constexpr qreal oledWidth = 128;
constexpr qreal oledHeight = 64;
// Used when the block's node has no PATTERN attribute.
constexpr const char* defaultMatrixPattern = "01010/11111/11111/01110/00100";

QFont monospaced(int pixels, QFont::Weight weight) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Qt takes only pixel sizes above zero, and the size may be computed from a text's own scale.
    font.setPixelSize(std::max(1, pixels));
    font.setWeight(weight);
    return font;
}

// Leaves the painter without a pen and with this brush; drawSegmentDigit() counts on the missing
// pen for its dot.
void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(rect, radius, radius);
}

} // namespace

BlockScreenPainter::BlockScreenPainter(QPainter& painter, const SheetState& state)
    : m_painter(painter), m_state(state) {}

// Null both without live values and when these have no displays. The drawings treat the two alike,
// as no simulation.
const SimDisplays* BlockScreenPainter::displays() const {
    return m_state.live != nullptr ? m_state.live->displays() : nullptr;
}

// The space between the pin columns and below the header, 6 in from each side. A frame 160 wide
// with columns of 60 and 40 leaves 160 - 100 - 12 = 48.
QRectF BlockScreenPainter::screenArea(const BlockLayout& block) {
    const QRectF& f = block.frame;
    return {f.left() + block.leftWidth + 6, f.top() + BlockLayout::headerHeight + 6,
            f.width() - block.leftWidth - block.rightWidth - 12,
            f.height() - BlockLayout::headerHeight - 12};
}

QRectF BlockScreenPainter::segmentArea(const BlockLayout& block) {
    const QRectF& f = block.frame;
    return {f.left() + block.leftWidth + 4, f.top() + BlockLayout::headerHeight + 4,
            f.width() - block.leftWidth - block.rightWidth - 8,
            f.height() - BlockLayout::headerHeight - 8};
}

void BlockScreenPainter::paint(const BlockLayout& block) const {
    const std::string_view type = block.blockType();
    // The drawings change pen, brush and font freely, and the pair of save() and restore() keeps
    // that from the caller.
    m_painter.save();
    if (type == "Segment") {
        drawSegmentDigit(block);
    } else if (type == "LcdConfig") {
        drawLcd(block);
    } else if (type == "OledConfig") {
        drawOled(block);
    } else if (type == "TM1637") {
        drawTm1637(block);
    } else if (type == "MicrobitMatrix" || type == "MicrobitDisplay") {
        drawMicrobitMatrix(block);
    }
    m_painter.restore();
}

// Finds the pin by its exact label and asks for the live value at its position, so the order of
// the block's inputs has to be that of the live values. No live values, no such pin or no value
// all count as unlit.
bool BlockScreenPainter::segmentLit(const QString& letter, const BlockLayout& block,
                                    const LiveValues* live) {
    if (live == nullptr) {
        return false;
    }
    const std::string label = letter.toStdString();
    const auto found =
        std::find_if(block.inputs.begin(), block.inputs.end(),
                     [&label](const ResolvedPin& pin) { return pin.label == label; });
    if (found == block.inputs.end()) {
        return false;
    }
    const auto position = static_cast<int>(found - block.inputs.begin());
    const std::optional<PinState> state = live->inputValue(block.module.id(), position, false);
    return state && state->value.isTrue();
}

void BlockScreenPainter::drawSegmentDigit(const BlockLayout& block) const {
    const QRectF area = segmentArea(block);
    const qreal W = area.width();
    const qreal H = area.height();
    if (W <= 10 || H <= 20) {
        return;
    }
    // J is the digit's width, L the thickness of a bar and M the height. An area of 48 by 80 gives
    // J = min(44, 42) = 42, L = 6.72 and M = min(75.6, 76) = 75.6. The early return above keeps
    // all three positive.
    const qreal J = std::min(0.55 * H, W - 6);
    const qreal L = std::max(0.16 * J, 2.5);
    const qreal M = std::min(1.8 * J, H - 4);
    const qreal x0 = area.center().x() - J / 2;
    const qreal y0 = area.center().y() - M / 2;
    const qreal h = M / 2;
    // The upright bars are h - 1.5 L long so that they end where the level ones begin. With the
    // numbers above, B runs from 6.72 to 34.44 below the top, just where G starts, and C from
    // 41.16 to 68.88, where D starts.
    const struct {
        const char* letter;
        QRectF rect;
    } segments[] = {
        {"A", {x0 + L, y0, J - 2 * L, L}},
        {"B", {x0 + J - L, y0 + L, L, h - 1.5 * L}},
        {"C", {x0 + J - L, y0 + h + L / 2, L, h - 1.5 * L}},
        {"D", {x0 + L, y0 + M - L, J - 2 * L, L}},
        {"E", {x0, y0 + h + L / 2, L, h - 1.5 * L}},
        {"F", {x0, y0 + L, L, h - 1.5 * L}},
        {"G", {x0 + L, y0 + h - L / 2, J - 2 * L, L}},
    };
    const QColor unlit = m_state.tone(0.24, 0.88);
    for (const auto& segment : segments) {
        const bool lit = segmentLit(QString::fromLatin1(segment.letter), block, m_state.live);
        fillRounded(m_painter, segment.rect, L / 2, lit ? EditorColors::segmentRed() : unlit);
    }
    // The dot has no outline because the last fillRounded() left the painter without a pen.
    m_painter.setBrush(
        segmentLit(QStringLiteral("H"), block, m_state.live) ? EditorColors::segmentRed() : unlit);
    m_painter.drawEllipse(QRectF(x0 + J + 0.4 * L, y0 + M - L, L, L));
}

void BlockScreenPainter::drawLcd(const BlockLayout& block) const {
    const SimDisplays* live = displays();
    const QPointF centre = screenArea(block).center();
    // Without a simulation the size is that of 16 columns and 2 rows: 16 * 7.2 + 8 = 123.2 and 2 *
    // 13 + 8 = 34.
    const qreal width = live ? live->lcdCols * lcdCellWidth + 2 * lcdMargin : 123.2;
    const qreal height = live ? live->lcdRows * lcdCellHeight + 2 * lcdMargin : 34;
    const QRectF screen(centre.x() - width / 2, centre.y() - height / 2, width, height);
    m_painter.setPen(sheetPen(withOpacity(Qt::black, 0.5), 1));
    m_painter.setBrush(!live || live->lcdLight ? EditorColors::lcdBacklight()
                                               : EditorColors::lcdUnlit());
    m_painter.drawRoundedRect(screen, 3, 3);
    if (!live) {
        return;
    }
    m_painter.setFont(monospaced(11, QFont::DemiBold));
    m_painter.setPen(EditorColors::lcdInk());
    for (std::size_t r = 0; r < live->lcd.size(); ++r) {
        const std::u32string& row = live->lcd[r];
        // Each character is centred in its own cell, so columns line up whatever widths the font
        // has. The first one stands 4 + 3.6 = 7.6 from the left and 4 + 6.5 = 10.5 from the top.
        for (std::size_t j = 0; j < row.size(); ++j) {
            if (row[j] == U' ') {
                continue;
            }
            const char32_t character = row[j];
            const QPointF at(
                screen.left() + lcdMargin + (static_cast<qreal>(j) + 0.5) * lcdCellWidth,
                screen.top() + lcdMargin + (static_cast<qreal>(r) + 0.5) * lcdCellHeight);
            drawAnchoredText(m_painter, at, Qt::AlignCenter, QString::fromUcs4(&character, 1));
        }
    }
}

void BlockScreenPainter::drawOled(const BlockLayout& block) const {
    const SimDisplays* live = displays();
    const QPointF centre = screenArea(block).center();
    const QRectF screen(centre.x() - oledWidth / 2, centre.y() - oledHeight / 2, oledWidth,
                        oledHeight);
    if (!live) {
        m_painter.fillRect(screen, Qt::black);
        return;
    }
    // Inversion swaps ink and ground, and texts and bars both follow since they share this ink.
    const QColor ink = live->oledInverted ? QColor(Qt::black) : EditorColors::oledInk();
    m_painter.fillRect(screen, live->oledInverted ? EditorColors::oledInk() : QColor(Qt::black));
    m_painter.setPen(ink);
    for (const auto& [key, entry] : live->oledTexts) {
        m_painter.setFont(monospaced(8 * entry.size, QFont::Normal));
        const QString text = QString::fromStdString(entry.text);
        for (qsizetype j = 0; j < text.size(); ++j) {
            // A character cell is 6 by 8 dots times the text's size. At x = 10 and size 2 the
            // second character is centred at 10 + (6 + 3) * 2 = 28.
            const QPointF at(screen.left() + entry.x + (6 * static_cast<qreal>(j) + 3) * entry.size,
                             screen.top() + entry.y + 4 * entry.size);
            // Characters whose centre falls off the screen are not shown.
            if (at.x() < screen.right() && at.y() < screen.bottom()) {
                drawAnchoredText(m_painter, at, Qt::AlignCenter, text.mid(j, 1));
            }
        }
    }
    for (const auto& [key, bar] : live->oledBars) {
        const QRectF rect =
            QRectF(screen.left() + bar.x, screen.top() + bar.y, bar.w, bar.h).intersected(screen);
        if (rect.isEmpty()) {
            continue;
        }
        m_painter.setBrush(Qt::NoBrush);
        m_painter.setPen(sheetPen(ink, 1));
        // The inset of half a unit keeps the outline, 1 wide, inside the bar. The filling starts
        // within it: a bar 52 wide, wholly on the screen and half full, is filled over 25. The
        // lower limit of 0 covers bars thinner than their own outline.
        m_painter.drawRect(rect.adjusted(0.5, 0.5, -0.5, -0.5));
        m_painter.fillRect(QRectF(rect.left() + 1, rect.top() + 1,
                                  std::max(0.0, (rect.width() - 2) * bar.fill),
                                  std::max(0.0, rect.height() - 2)),
                           ink);
    }
}

void BlockScreenPainter::drawTm1637(const BlockLayout& block) const {
    const SimDisplays* live = displays();
    const QPointF centre = screenArea(block).center();
    const QRectF window(centre.x() - 34, centre.y() - 13, 68, 26);
    fillRounded(m_painter, window, 3, Qt::black);
    std::string text;
    if (live) {
        // Looked up by block id, so several of these blocks can show different texts. An absent
        // entry and an empty text both end in the dim digits below.
        if (const auto found = live->tm1637.find(block.module.id()); found != live->tm1637.end()) {
            text = found->second;
        }
    }
    m_painter.setFont(monospaced(17, QFont::Bold));
    m_painter.setPen(text.empty() ? m_state.tone(0.24, 0.88) : EditorColors::segmentRed());
    drawAnchoredText(m_painter, QPointF(window.right() - 4, centre.y()),
                     Qt::AlignRight | Qt::AlignVCenter,
                     text.empty() ? QStringLiteral("8.8.8.8.") : QString::fromStdString(text));
}

void BlockScreenPainter::drawMicrobitMatrix(const BlockLayout& block) const {
    const SimDisplays* live = displays();
    const QRectF inner = screenArea(block);
    const qreal side = std::min({inner.width(), inner.height(), 44.0});
    const QRectF square(inner.center().x() - side / 2, inner.center().y() - side / 2, side, side);
    fillRounded(m_painter, square, 4, QColor::fromRgbF(0.1F, 0.1F, 0.1F));

    std::optional<std::array<bool, TarvikDevices::matrixLeds>> pattern;
    // Only MicrobitMatrix shows its pattern at rest; MicrobitDisplay stays dark until there is a
    // simulation.
    if (!live && block.blockType() == "MicrobitMatrix") {
        pattern = TarvikDevices::matrixPattern(
            block.module.node->attribute("PATTERN").value_or(defaultMatrixPattern));
    }
    // At the full side of 44 a cell is (44 - 8) / 5 = 7.2, and an LED 3.74 by 5.18. The lower
    // limits keep LEDs visible in a small block.
    const qreal cell = (side - 8) / 5;
    const qreal w = std::max(0.52 * cell, 2.5);
    const qreal h = std::max(0.72 * cell, 3.5);
    for (int r = 0; r < 5; ++r) {
        for (int i = 0; i < 5; ++i) {
            // LEDs are numbered row by row: row 2, column 3 is number 13.
            const auto k = static_cast<std::size_t>(5 * r + i);
            double brightness = 0;
            if (live) {
                brightness = live->microbitMatrix[k] / 255.0;
            } else if (pattern && (*pattern)[k]) {
                brightness = 0.85;
            }
            const QRectF led(square.left() + 4 + (i + 0.5) * cell - w / 2,
                             square.top() + 4 + (r + 0.5) * cell - h / 2, w, h);
            // Opacity starts at 0.25 so that even the faintest lit LED stands out from the grey of
            // an unlit one; the full level of 255 gives 1, and the resting 0.85 gives about 0.89.
            fillRounded(m_painter, led, 1.2,
                        brightness > 0
                            ? withOpacity(EditorColors::matrixLed(), 0.75 * brightness + 0.25)
                            : QColor::fromRgbF(0.24F, 0.24F, 0.24F));
        }
    }
}

} // namespace tarvik
