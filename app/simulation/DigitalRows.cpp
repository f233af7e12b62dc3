/*
 * Builds and paints two rows of cells from a board's pin table, one for digital inputs and one for
 * digital outputs. Each constructor picks its pins, makes captions and tool tips, has layOut fill
 * in the geometry, and then registers the regions, which copy that geometry and so must come last.
 * Afterwards setSnapshot stores new states and asks for a repaint, and paintEvent reads them by
 * each cell's channel. Outputs go through look first, which merges the digital state with PWM into
 * one brightness.
 */
#include "simulation/DigitalRows.h"

#include "simulation/BoardColors.h"
#include "simulation/BoardPaint.h"
#include "simulation/VirtualBoardView.h"

#include <QPainter>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {
namespace {
constexpr int cellSpacing = 4;
constexpr int inputMark = 26;
constexpr int outputBox = 26;

// The pointer to member lets one filter serve both directions by naming the field, di or dout, to
// read on each pin. Every pin returned has that field set, which is why the constructors can
// dereference it unchecked.
std::vector<BoardPinout::Pin> pinsWhere(const BoardPinout& pinout,
                                        std::optional<int> BoardPinout::Pin::*channel) {
    std::vector<BoardPinout::Pin> pins;
    for (const BoardPinout::Pin& pin : pinout.pins) {
        if ((pin.*channel).has_value() && *(pin.*channel) < 8) {
            pins.push_back(pin);
        }
    }
    return pins;
}

/// Lays the cells out side by side, each as wide as its mark or its caption; the height of
/// the row.
int layOut(std::vector<DigitalCell>& cells, const QFontMetrics& caption, int markSize) {
    int x = 0;
    for (DigitalCell& cell : cells) {
        // With a mark of 26 and a caption 40 wide the cell is 40 wide, its mark starts 7 in, and
        // the next cell starts at 44. A caption of 20 leaves the cell at 26 with the mark flush
        // left.
        const int width = std::max(markSize, caption.horizontalAdvance(cell.caption));
        cell.box = QRectF(x, 0, width, markSize + 3 + caption.height());
        cell.mark = QRectF(x + (width - markSize) / 2.0, 0, markSize, markSize);
        x += width + cellSpacing;
    }
    return markSize + 3 + caption.height();
}

QString qText(const std::string& text) {
    return QString::fromStdString(text);
}

void drawCaption(QPainter& painter, const DigitalCell& cell, const QWidget& widget) {
    painter.setPen(BoardPaint::secondary(widget));
    painter.drawText(QRectF(cell.box.left(), cell.mark.bottom() + 3, cell.box.width(),
                            cell.box.bottom() - cell.mark.bottom() - 3),
                     Qt::AlignCenter, cell.caption);
}

} // namespace

namespace DigitalRows {

std::vector<BoardPinout::Pin> inputPins(const BoardPinout& pinout) {
    return pinsWhere(pinout, &BoardPinout::Pin::di);
}

std::vector<BoardPinout::Pin> outputPins(const BoardPinout& pinout) {
    return pinsWhere(pinout, &BoardPinout::Pin::dout);
}

} // namespace DigitalRows

DigitalInputRow::DigitalInputRow(VirtualBoardView& view, QWidget* parent)
    : PaintedSection(view, parent) {
    const BoardPinout& pinout = view.target().pinout;
    for (const BoardPinout::Pin& pin : DigitalRows::inputPins(pinout)) {
        const int ch = *pin.di;
        // The box and mark stay empty here until layOut fills them. The key in the tool tip counts
        // from one, so channel 0 reads as key 1.
        m_cells.push_back(
            {pin,
             ch,
             qText(pinout.channelDescription("8xDI", "DI" + std::to_string(ch))),
             qText(pin.roleTexts(pinout)) + " (klávesa " + QString::number(ch + 1) + ")",
             {},
             {}});
    }
    // Measured with the same font that paintEvent sets, so the widths found here fit the captions
    // drawn later.
    const int rowHeight = layOut(m_cells, QFontMetrics(BoardPaint::font(*this, 9)), inputMark);
    // The pickers stand below the painted row, which the spacer keeps room for.
    const int rowWidth = m_cells.empty() ? 0 : int(m_cells.back().box.right());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->setSizeConstraint(QLayout::SetFixedSize);
    column->addSpacerItem(
        new QSpacerItem(rowWidth, rowHeight, QSizePolicy::Fixed, QSizePolicy::Fixed));
    column->addWidget(view.makeChooserRow(), 0, Qt::AlignLeft);
    for (const DigitalCell& cell : m_cells) {
        // Only the mark carries the channel; the surrounding box repeats the tool tip without one,
        // so the caption explains the input but names no channel.
        m_regions.push_back({cell.mark, cell.toolTip, cell.channel});
        m_regions.push_back({cell.box, cell.toolTip, {}});
    }
}

void DigitalInputRow::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    if (!(snapshot == m_snapshot)) {
        m_snapshot = snapshot;
        update();
    }
}

void DigitalInputRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(BoardPaint::font(*this, 9));
    for (const DigitalCell& cell : m_cells) {
        const std::optional<bool> input = m_snapshot.di[std::size_t(cell.channel)];
        // An input missing from the snapshot is not the same as one that is off: both get the gray
        // square, but the missing one is faded to 0.35 together with its caption.
        painter.setOpacity(input ? 1 : 0.35);
        const bool on = input.value_or(false);
        if (on) {
            BoardPaint::glow(painter, cell.mark.center(), inputMark / 2.0, 3,
                             BoardColors::faded(BoardColors::green(), 0.6));
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(on ? BoardColors::green() : BoardColors::faded(BoardColors::gray(), 0.22));
        painter.drawRoundedRect(cell.mark, 5, 5);
        drawCaption(painter, cell, *this);
    }
}

DigitalOutputRow::DigitalOutputRow(VirtualBoardView& view, QWidget* parent)
    : PaintedSection(view, parent) {
    const BoardPinout& pinout = view.target().pinout;
    for (const BoardPinout::Pin& pin : DigitalRows::outputPins(pinout)) {
        const int ch = *pin.dout;
        m_cells.push_back({pin,
                           ch,
                           qText(pinout.channelDescription("8xDO", "DO" + std::to_string(ch))),
                           qText(pin.roleTexts(pinout)),
                           {},
                           {}});
    }
    const int rowHeight = layOut(m_cells, QFontMetrics(BoardPaint::font(*this, 9)), outputBox);
    setFixedSize(m_cells.empty() ? 0 : int(m_cells.back().box.right()), rowHeight);
    for (const DigitalCell& cell : m_cells) {
        m_regions.push_back({cell.box, cell.toolTip, {}});
    }
}

DigitalOutputRow::Look DigitalOutputRow::look(const BoardPinout& pinout,
                                              const BoardPinout::Pin& pin,
                                              const VirtualBoard::Snapshot& snapshot) {
    const std::size_t ch = std::size_t(*pin.dout);
    const std::optional<bool> digital = snapshot.dout[ch];
    double pwmLevel = 0;
    bool pwmUsed = false;
    if (const std::optional<std::int16_t> pwm = snapshot.pwm[ch]) {
        // A PWM value counts only if the pinout gives it a level on this pin. The level is clamped
        // and scaled, so 51 becomes 0.2 and 300 becomes 1.
        if (const std::optional<int> level = pinout.effectiveLevel(*pwm, pin.number)) {
            pwmLevel = std::clamp(*level, 0, 255) / 255.0;
            pwmUsed = true;
        }
    }
    // A digital 1 wins over any PWM level, while a digital 0 lets the level show through. Dimming
    // needs both to be absent, so an output driven to 0 is still drawn at full opacity.
    return {digital.value_or(false) ? 1.0 : pwmLevel, !digital && !pwmUsed};
}

void DigitalOutputRow::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    if (!(snapshot == m_snapshot)) {
        m_snapshot = snapshot;
        update();
    }
}

void DigitalOutputRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(BoardPaint::font(*this, 9));
    const BoardPinout& pinout = m_view.target().pinout;
    for (const DigitalCell& cell : m_cells) {
        const Look shown = look(pinout, cell.pin, m_snapshot);
        painter.setOpacity(shown.dimmed ? 0.35 : 1);
        const QColor red = BoardColors::red();
        if (shown.level > 0) {
            BoardPaint::glow(painter, cell.mark.center(), 10, 5,
                             BoardColors::faded(red, 0.7 * shown.level));
        }
        painter.setPen(Qt::NoPen);
        // The 0.25 floor keeps a weak level apart from the gray of an unlit lamp: level 0.2 is
        // filled at 0.4 opacity and level 1 at full.
        painter.setBrush(shown.level > 0 ? BoardColors::faded(red, 0.75 * shown.level + 0.25)
                                         : BoardColors::faded(BoardColors::gray(), 0.22));
        painter.drawEllipse(cell.mark.center(), 10, 10);
        drawCaption(painter, cell, *this);
    }
}

} // namespace tarvik
