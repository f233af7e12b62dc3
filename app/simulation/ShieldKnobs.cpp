/*
 * Shows a column of name, knob and reading for each potentiometer and links it with the simulator
 * in both directions. Turning a knob writes the analog input through the view's perform, and
 * setSnapshot brings the simulator's readings back into the knobs and labels. The cells are built
 * once, and later snapshots only update them.
 */
#include "simulation/ShieldKnobs.h"

#include "simulation/BoardColors.h"
#include "simulation/BoardPaint.h"
#include "simulation/Knob.h"
#include "simulation/VirtualBoardView.h"
#include "simulator/Simulator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {
namespace {

// The name's and the reading's white, fainter for a reading.
constexpr double nameOpacity = 1;
constexpr double readingOpacity = 0.85;

QLabel* whiteLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Sets the text colour only when it changes: a new palette lays the label out again.
void setWhite(QLabel& label, double opacity) {
    const QColor white = BoardColors::faded(Qt::white, opacity);
    if (label.palette().color(QPalette::WindowText) != white) {
        QPalette palette = label.palette();
        palette.setColor(QPalette::WindowText, white);
        label.setPalette(palette);
    }
}

} // namespace

// The constructor makes one cell per entry in this order, and setSnapshot uses each number as an
// index into the snapshot's analog inputs.
const std::vector<int>& ShieldKnobs::channels() {
    static const std::vector<int> list{0, 1, 2, 4};
    return list;
}

ShieldKnobs::ShieldKnobs(VirtualBoardView& view, QWidget* parent)
    : BoardSectionContent(view, parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    for (const int channel : channels()) {
        auto* cell = new QWidget(this);
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* name =
            whiteLabel("AI" + QString::number(channel), BoardPaint::font(*this, 9, true), cell);
        setWhite(*name, nameOpacity);
        column->addWidget(name);
        auto* knob = new Knob(cell);
        column->addWidget(knob, 0, Qt::AlignHCenter);
        auto* value =
            whiteLabel(QStringLiteral("0"), BoardPaint::font(*this, 9, false, true), cell);
        setWhite(*value, readingOpacity);
        column->addWidget(value);
        knob->onChange = [this, channel](int next) {
            // Asked at every turn rather than once at construction, so wiring changed later counts
            // at once. A wired input gets its value from the circuit, and a write from the knob
            // would compete with it.
            if (m_view.isAnalogInputWired(channel)) {
                return;
            }
            m_view.perform([channel, next](Simulator& sim) {
                // The input is a 16-bit word, so the knob's range has to stay within 32767 for the
                // value to survive the conversion.
                sim.setAnalogInput(channel, std::int16_t(next));
            });
        };
        row->addWidget(cell);
        m_cells.push_back({channel, cell, name, knob, value});
    }
}

void ShieldKnobs::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    // Read anew for each snapshot, so the knobs follow a change of the input range.
    const int maximum = m_view.analogInputMaximum();
    for (const Cell& cell : m_cells) {
        // Empty while the program does not read the input; the knob and the label then show 0.
        const std::optional<std::int16_t> reading = snapshot.ai[std::size_t(cell.channel)];
        const bool wired = m_view.isAnalogInputWired(cell.channel);
        const QString n = QString::number(cell.channel);
        // A knob the program does not read is faint. Each part fades itself: an opacity
        // effect over the cell is drawn out of place in pictures at a pixel ratio above 1.
        const double faint = reading ? 1 : unreadOpacity;
        setWhite(*cell.name, nameOpacity * faint);
        setWhite(*cell.value, readingOpacity * faint);
        cell.knob->setValue(reading.value_or(0), maximum);
        // The two reasons for fading multiply: a wired knob that is also unread is drawn at 0.4 *
        // 0.5 = 0.2.
        cell.knob->setOpacity((wired ? 0.4 : 1) * faint);
        cell.value->setText(QString::number(reading.value_or(0)));
        // Wiring is tested first, so a wired input shows that message even when the program does
        // not read it.
        cell.widget->setToolTip(
            wired ? "AI" + n + " měří kondenzátor na nepájivém poli (potenciometr odpojen)"
            : reading ? "Potenciometr AI" + n + ": táhni nahoru / dolů"
                      : "Program AI" + n + " nečte");
    }
}

} // namespace tarvik
