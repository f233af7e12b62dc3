#include "simulation/ShieldKnobs.h"

#include "simulation/BoardColors.h"
#include "simulation/BoardPaint.h"
#include "simulation/Knob.h"
#include "simulation/VirtualBoardView.h"
#include "simulator/Simulator.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarvik {
namespace {

QLabel* whiteLabel(const QString& text, const QFont& font, double opacity, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, BoardColors::faded(Qt::white, opacity));
    label->setPalette(palette);
    return label;
}

} // namespace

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
        cell->setGraphicsEffect(new QGraphicsOpacityEffect(cell));
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        column->addWidget(
            whiteLabel("AI" + QString::number(channel), BoardPaint::font(*this, 9, true), 1, cell));
        auto* knob = new Knob(cell);
        column->addWidget(knob, 0, Qt::AlignHCenter);
        auto* value =
            whiteLabel(QStringLiteral("0"), BoardPaint::font(*this, 9, false, true), 0.85, cell);
        column->addWidget(value);
        knob->onChange = [this, channel](int next) {
            if (m_view.isAnalogInputWired(channel)) {
                return;
            }
            m_view.perform([channel, next](Simulator& sim) {
                sim.setAnalogInput(channel, std::int16_t(next));
            });
        };
        row->addWidget(cell);
        m_cells.push_back({channel, cell, knob, value});
    }
}

void ShieldKnobs::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    const int maximum = m_view.analogInputMaximum();
    for (const Cell& cell : m_cells) {
        const std::optional<std::int16_t> reading = snapshot.ai[std::size_t(cell.channel)];
        const bool wired = m_view.isAnalogInputWired(cell.channel);
        const QString n = QString::number(cell.channel);
        static_cast<QGraphicsOpacityEffect*>(cell.widget->graphicsEffect())
            ->setOpacity(reading ? 1 : 0.5);
        cell.knob->setValue(reading.value_or(0), maximum);
        cell.knob->setOpacity(wired ? 0.4 : 1);
        cell.value->setText(QString::number(reading.value_or(0)));
        cell.widget->setToolTip(
            wired ? "AI" + n + " měří kondenzátor na nepájivém poli (potenciometr odpojen)"
            : reading ? "Potenciometr AI" + n + ": táhni nahoru / dolů"
                      : "Program AI" + n + " nečte");
    }
}

} // namespace tarvik
