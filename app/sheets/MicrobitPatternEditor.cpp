/*
 * Lets the user paint a 5x5 LED picture that is stored as text behind a binding. The canvas knows
 * nothing of the text: it draws the flags it was given and emits mouse positions. The editor turns
 * a position into an LED index, changes that flag in the picture read from the binding, and sends
 * the result through write and setPattern, which stores the text and hands the picture back to the
 * canvas. A stroke keeps its state in m_paintValue and m_lastPainted from the first LED it hits
 * until endStroke.
 */
#include "sheets/MicrobitPatternEditor.h"

#include "shell/SymbolIcon.h"
#include "simulator/TarvikDevices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tarvik {

namespace {

constexpr double margin = 8;
// Five cells and two margins fill the canvas exactly: 5 * 22 + 2 * 8 = 126, which is
// MicrobitLedCanvas::side. Change the three together, since painting and hit testing both use
// them.
constexpr double pitch = 22;
const QColor ledRed = QColor::fromRgbF(1.0, 0.2, 0.16);

// Each pattern has five rows from top to bottom, split by '/', with five digits from left to
// right. The order here is the menu order. The first entry equals defaultPattern and the last
// equals emptyPattern.
constexpr std::pair<const char*, const char*> iconTable[] = {
    {"Srdce", "01010/11111/11111/01110/00100"},   {"Malé srdce", "00000/01010/01110/00100/00000"},
    {"Úsměv", "00000/01010/00000/10001/01110"},   {"Smutek", "00000/01010/00000/01110/10001"},
    {"Šipka ↑", "00100/01110/10101/00100/00100"}, {"Šipka ↓", "00100/00100/10101/01110/00100"},
    {"Šipka ←", "00100/01000/11111/01000/00100"}, {"Šipka →", "00100/00010/11111/00010/00100"},
    {"Fajfka", "00000/00001/00010/10100/01000"},  {"Křížek", "10001/01010/00100/01010/10001"},
    {"Diamant", "00100/01010/10001/01010/00100"}, {"Šachovnice", "10101/01010/10101/01010/10101"},
    {"Smazat", "00000/00000/00000/00000/00000"},
};

} // namespace

MicrobitLedCanvas::MicrobitLedCanvas(QWidget* parent) : QWidget(parent) {
    setFixedSize(side, side);
    setObjectName(QStringLiteral("leds"));
}

void MicrobitLedCanvas::setLeds(const std::array<bool, 25>& leds) {
    m_leds = leds;
    update();
}

void MicrobitLedCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.11, 0.11, 0.11));
    painter.drawRoundedRect(QRectF(0, 0, side, side), 8, 8);
    QColor glow = ledRed;
    glow.setAlphaF(0.32);
    QColor outline = Qt::black;
    outline.setAlphaF(0.35);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            // Centre of the cell: column 0 lies at 8 + 0.5 * 22 = 19 and column 4 at 8 + 4.5 * 22
            // = 107.
            const double x = margin + (c + 0.5) * pitch;
            const double y = margin + (r + 0.5) * pitch;
            const QRectF body(x - 5, y - 7, 10, 14);
            const bool lit = m_leds[static_cast<std::size_t>(r * 5 + c)];
            // The previous LED left its outline pen set, which would otherwise draw a border
            // around the glow and the body.
            painter.setPen(Qt::NoPen);
            if (lit) {
                painter.setBrush(glow);
                // The glow is larger than the body and is drawn first, so that it shows only
                // around it.
                painter.drawEllipse(QRectF(x - 9, y - 10, 18, 20));
            }
            painter.setBrush(lit ? ledRed : QColor::fromRgbF(0.25, 0.25, 0.25));
            painter.drawRoundedRect(body, 2.5, 2.5);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(outline, 0.7));
            painter.drawRoundedRect(body, 2.5, 2.5);
        }
    }
}

void MicrobitLedCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit strokeAt(event->position());
    }
}

void MicrobitLedCanvas::mouseMoveEvent(QMouseEvent* event) {
    // A move event has no single causing button, so the held ones are tested through buttons().
    if (event->buttons() & Qt::LeftButton) {
        emit strokeAt(event->position());
    }
}

void MicrobitLedCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit strokeEnded();
    }
}

MicrobitPatternEditor::MicrobitPatternEditor(TextBinding pattern, QWidget* parent)
    : QWidget(parent), m_pattern(std::move(pattern)), m_canvas(new MicrobitLedCanvas(this)) {
    setObjectName(QStringLiteral("pattern"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(m_canvas, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(6);

    auto* iconButton = new QToolButton(this);
    iconButton->setText(QStringLiteral("Ikona…"));
    iconButton->setIcon(symbolIcon(QStringLiteral("heart.square")));
    iconButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    iconButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(iconButton);
    for (const auto& [name, icon] : icons()) {
        // The lambda captures its own QString, so the action does not depend on the loop
        // variables.
        const QString text = QString::fromUtf8(icon);
        menu->addAction(QString::fromUtf8(name), this, [this, text] { setPattern(text); });
    }
    iconButton->setMenu(menu);
    column->addWidget(iconButton, 0, Qt::AlignLeft);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    auto* clearButton = new QPushButton(QStringLiteral("Smazat"), this);
    auto* invertButton = new QPushButton(QStringLiteral("Otočit"), this);
    for (QPushButton* button : {clearButton, invertButton}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    connect(clearButton, &QPushButton::clicked, this, &MicrobitPatternEditor::clear);
    connect(invertButton, &QPushButton::clicked, this, &MicrobitPatternEditor::invert);
    column->addLayout(buttons);
    column->addStretch(1);
    row->addLayout(column);
    row->addStretch(1);
    layout->addLayout(row);

    auto* hint = new QLabel(QStringLiteral("Klikni nebo táhni myší přes LED body."), this);
    QFont small = hint->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    hint->setFont(small);
    hint->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(hint);

    connect(m_canvas, &MicrobitLedCanvas::strokeAt, this, &MicrobitPatternEditor::paintAt);
    connect(m_canvas, &MicrobitLedCanvas::strokeEnded, this, &MicrobitPatternEditor::endStroke);
    // Shows the bound pattern without writing it, so opening the editor changes nothing.
    m_canvas->setLeds(shown(m_pattern.get()));
}

std::span<const std::pair<const char*, const char*>> MicrobitPatternEditor::icons() {
    return iconTable;
}

// An empty text stands for the default heart, so an unlit picture has to be spelled out as zeros.
std::array<bool, 25> MicrobitPatternEditor::shown(const QString& pattern) {
    return TarvikDevices::matrixPattern(pattern.isEmpty() ? std::string(defaultPattern)
                                                          : pattern.toStdString());
}

// For x = 40, (40 - 8) / 22 is 1.45, which gives column 1. For x = 118 the result is 5, which is
// rejected as the right margin.
std::optional<int> MicrobitPatternEditor::ledAt(QPointF point) {
    // Truncation towards zero: the left and top margins belong to the first column and row.
    const int column = static_cast<int>(std::trunc((point.x() - margin) / pitch));
    const int row = static_cast<int>(std::trunc((point.y() - margin) / pitch));
    if (column < 0 || column > 4 || row < 0 || row > 4) {
        return std::nullopt;
    }
    // Row-major, the same order the canvas reads: row 1, column 3 is index 8.
    return row * 5 + column;
}

void MicrobitPatternEditor::paintAt(QPointF point) {
    const std::optional<int> index = ledAt(point);
    // Mouse moves report the same LED many times; repeats are dropped so that it is written once.
    // A point off the LEDs is ignored without ending the stroke.
    if (!index || m_lastPainted == index) {
        return;
    }
    // Read again at each step, so the change is applied to the pattern as it is stored now.
    std::array<bool, 25> leds = shown(m_pattern.get());
    const auto led = static_cast<std::size_t>(*index);
    if (!m_paintValue) {
        // The first LED fixes the value for the whole stroke: starting on a lit one erases,
        // starting on a dark one lights. LEDs that already have the value stay as they are.
        m_paintValue = !leds[led];
    }
    m_lastPainted = index;
    leds[led] = *m_paintValue;
    write(leds);
}

void MicrobitPatternEditor::endStroke() {
    // Must be read before the reset, because stroking() looks at m_paintValue. A press and release
    // that hit no LED emits nothing.
    const bool wasStroking = stroking();
    m_paintValue.reset();
    m_lastPainted.reset();
    if (wasStroking) {
        emit strokeFinished();
    }
}

void MicrobitPatternEditor::clear() {
    // Writes the zeros rather than an empty text, which would be shown as the heart.
    setPattern(QString::fromUtf8(emptyPattern));
}

void MicrobitPatternEditor::invert() {
    // Inverts what is shown, so with an empty text the result is the inverted heart.
    std::array<bool, 25> leds = shown(m_pattern.get());
    for (bool& led : leds) {
        led = !led;
    }
    write(leds);
}

// Painting, icons, clearing and inverting all end here, which keeps the stored text and the canvas
// in step.
void MicrobitPatternEditor::setPattern(const QString& pattern) {
    m_pattern.set(pattern);
    m_canvas->setLeds(shown(pattern));
}

void MicrobitPatternEditor::write(const std::array<bool, 25>& leds) {
    setPattern(QString::fromStdString(TarvikDevices::patternText(leds)));
}

} // namespace tarvik
