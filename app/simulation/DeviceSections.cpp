/*
 * Shows the encoders, servos and buzzers of a board snapshot in three sections. Each setSnapshot
 * compares the new devices with what the section holds: encoder rows are real widgets, rebuilt
 * only when the ids change, while dials and buzzer rows are painted from stored values. Actions go
 * the other way, encoder steps through perform to the simulator and the sound choice to the
 * settings. A device's values are read by position and may be too few, so small static readers
 * supply the defaults.
 */
#include "simulation/DeviceSections.h"

#include "shell/SymbolIcon.h"
#include "simulation/BoardColors.h"
#include "simulation/BoardPaint.h"
#include "simulation/BoardSettings.h"
#include "simulation/ServoDial.h"
#include "simulation/VirtualBoardView.h"
#include "simulator/Simulator.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarvik {
namespace {

constexpr int dialWidth = 64;
constexpr int dialHeight = 38;
constexpr int dialSpacing = 10;

QToolButton* turnButton(const QString& symbol, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(symbolIcon(symbol));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

EncoderRows::EncoderRows(VirtualBoardView& view, QWidget* parent)
    : BoardSectionContent(view, parent), m_grid(new QGridLayout(this)) {
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(8);
    // The widget takes the size its rows need and follows when they are rebuilt.
    m_grid->setSizeConstraint(QLayout::SetFixedSize);
}

int EncoderRows::pinOf(const VirtualBoard::Device& encoder) {
    return encoder.values.empty() ? 6 : encoder.values[0];
}

int EncoderRows::countOf(const VirtualBoard::Device& encoder) {
    return encoder.values.size() < 2 ? 0 : encoder.values[1];
}

void EncoderRows::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    const std::vector<VirtualBoard::Device>& encoders = snapshot.encoders;
    // The sizes are compared first because std::equal walks m_rows without knowing its end.
    // Matching ids in the same order keep the existing widgets, so a button being pressed survives
    // a refresh that only changes counts.
    if (encoders.size() != m_rows.size() ||
        !std::equal(encoders.begin(), encoders.end(), m_rows.begin(),
                    [](const VirtualBoard::Device& d, const Row& row) { return d.id == row.id; })) {
        rebuild(encoders);
    }
    for (std::size_t i = 0; i < encoders.size(); ++i) {
        // Pins are refreshed even without a rebuild, since an encoder may keep its id and change
        // its pin.
        m_pins[i] = pinOf(encoders[i]);
        m_rows[i].pin->setText("pin " + QString::number(m_pins[i]));
        m_rows[i].count->setText(QString::number(countOf(encoders[i])));
    }
}

void EncoderRows::rebuild(const std::vector<VirtualBoard::Device>& encoders) {
    // Deleting a widget also removes it from its parent and from the grid, so the cells are free
    // for the new rows.
    for (const Row& row : m_rows) {
        delete row.pin;
        delete row.left;
        delete row.count;
        delete row.right;
    }
    m_rows.clear();
    // 6 only fills the places until setSnapshot writes the real pins straight after the rebuild.
    m_pins.assign(encoders.size(), 6);
    const QColor secondary = BoardPaint::secondary(*this);
    for (std::size_t i = 0; i < encoders.size(); ++i) {
        auto* pin = new QLabel(this);
        pin->setFont(BoardPaint::font(*this, 10, false, true));
        QPalette palette = pin->palette();
        palette.setColor(QPalette::WindowText, secondary);
        pin->setPalette(palette);
        auto* left = turnButton(QStringLiteral("arrow.counterclockwise"),
                                QStringLiteral("Otočit o krok doleva"), this);
        auto* count = new QLabel(this);
        count->setMinimumWidth(36);
        count->setAlignment(Qt::AlignCenter);
        auto* right = turnButton(QStringLiteral("arrow.clockwise"),
                                 QStringLiteral("Otočit o krok doprava"), this);
        for (auto [button, steps] : {std::pair{left, -1}, std::pair{right, 1}}) {
            // The handler keeps the row index and looks the pin up at the click, so it turns the
            // pin of the latest snapshot. The index stays valid because the buttons are deleted
            // whenever the rows are replaced.
            connect(button, &QToolButton::clicked, this, [this, i, steps = steps] {
                const int key = m_pins[i];
                m_view.perform([key, steps](Simulator& sim) { sim.turnEncoder(key, steps); });
            });
        }
        const int line = int(i);
        m_grid->addWidget(pin, line, 0, Qt::AlignVCenter);
        m_grid->addWidget(left, line, 1);
        m_grid->addWidget(count, line, 2);
        m_grid->addWidget(right, line, 3);
        m_rows.push_back({encoders[i].id, pin, left, count, right});
    }
}

ServoDials::ServoDials(VirtualBoardView& view, QWidget* parent)
    : BoardSectionContent(view, parent) {}

// A servo without a value counts as 0, and 200 becomes 180, so the dial never gets an angle
// outside its range.
int ServoDials::angleOf(const VirtualBoard::Device& servo) {
    return servo.values.empty() ? 0 : std::clamp<int>(servo.values[0], 0, 180);
}

void ServoDials::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    std::vector<int> angles;
    for (const VirtualBoard::Device& servo : snapshot.servos) {
        angles.push_back(angleOf(servo));
    }
    // Clamped angles are compared, so a change from 190 to 200 causes no repaint.
    if (angles == m_angles) {
        return;
    }
    // Must be worked out before the move below replaces the old list.
    const bool resized = angles.size() != m_angles.size();
    m_angles = std::move(angles);
    if (resized) {
        const int count = int(m_angles.size());
        // Three servos need 3 * 64 + 2 * 10 = 212 points. max keeps an empty list from giving a
        // negative spacing.
        setFixedSize(count * dialWidth + std::max(0, count - 1) * dialSpacing,
                     dialHeight + 2 +
                         QFontMetrics(BoardPaint::font(*this, 10, false, true)).height());
    }
    update();
}

void ServoDials::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& p = palette();
    const ServoDial::Colors colors{BoardColors::faded(BoardPaint::secondary(*this), 0.5),
                                   p.color(QPalette::Highlight), p.color(QPalette::WindowText)};
    painter.setFont(BoardPaint::font(*this, 10, false, true));
    int x = 0;
    for (const int angle : m_angles) {
        painter.save();
        // The dial is painted at the origin, so the painter is shifted for it and restored before
        // the text, which uses x itself.
        painter.translate(x, 0);
        ServoDial::paint(painter, QSizeF(dialWidth, dialHeight), angle, colors);
        painter.restore();
        painter.setPen(p.color(QPalette::WindowText));
        painter.drawText(QRectF(x, dialHeight + 2, dialWidth, height() - dialHeight - 2),
                         Qt::AlignCenter, QString::number(angle) + "°");
        x += dialWidth + dialSpacing;
    }
}

BuzzerRows::BuzzerRows(VirtualBoardView& view, QWidget* parent)
    : BoardSectionContent(view, parent),
      m_sound(new QCheckBox(QStringLiteral("Přehrávat zvuk"), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    // The checkbox sits at the bottom, below the top margin that setSnapshot reserves for the
    // painted rows.
    column->addStretch();
    column->addWidget(m_sound);
    QFont small = m_sound->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_sound->setFont(small);
    m_sound->setChecked(view.sound());
    // The two connections cannot go round in circles: setChecked emits toggled only when the state
    // really changes.
    connect(m_sound, &QCheckBox::toggled, this,
            [this](bool on) { m_view.settings().setSound(on); });
    connect(&view.settings(), &BoardSettings::soundChanged, m_sound, &QCheckBox::setChecked);
}

bool BuzzerRows::isOn(const VirtualBoard::Device& buzzer) {
    return !buzzer.values.empty() && buzzer.values[0] != 0;
}

// An entry 0 other than zero means on, and entry 1 is the frequency: 1 and 440 give "440 Hz", a
// lone 1 gives "0 Hz".
QString BuzzerRows::text(const VirtualBoard::Device& buzzer) {
    if (!isOn(buzzer)) {
        return QStringLiteral("ticho");
    }
    return QString::number(buzzer.values.size() < 2 ? 0 : buzzer.values[1]) + " Hz";
}

// 22 leaves 3 points above and below the 16-point symbol; a taller font raises the row.
// setSnapshot and paintEvent must both use this height, or the rows would run into the checkbox.
int BuzzerRows::rowHeight() const {
    return std::max(22, QFontMetrics(BoardPaint::font(*this, 10, false, true)).height());
}

void BuzzerRows::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    if (snapshot.tones == m_buzzers) {
        return;
    }
    m_buzzers = snapshot.tones;
    const int rows = int(m_buzzers.size());
    // The layout knows nothing of painted rows, so the margin holds their place: two rows of 22
    // make 2 * 22 + 4 = 48.
    layout()->setContentsMargins(0, rows * rowHeight() + 4, 0, 0);
    setMinimumWidth(120);
    update();
}

void BuzzerRows::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(BoardPaint::font(*this, 10, false, true));
    const int h = rowHeight();
    int y = 0;
    for (const VirtualBoard::Device& buzzer : m_buzzers) {
        const bool on = isOn(buzzer);
        const QPixmap symbol = on ? BoardPaint::symbol(QStringLiteral("speaker.wave.3.fill"),
                                                       BoardColors::orange(), 16)
                                  : BoardPaint::symbol(QStringLiteral("speaker.fill"),
                                                       BoardPaint::secondary(*this), 16);
        // Centred in the row: at a height of 22 the symbol starts 3 points down.
        painter.drawPixmap(QPointF(3, y + (h - 16) / 2.0), symbol);
        painter.setPen(palette().color(QPalette::WindowText));
        // The text starts at 28, after a 22-point symbol column and a gap of 6, and its width is
        // cut by the same 28.
        painter.drawText(QRectF(22 + 6, y, width() - 28, h), Qt::AlignLeft | Qt::AlignVCenter,
                         text(buzzer));
        y += h;
    }
}

} // namespace tarvik
