/*
 * Shows analog outputs as bars with numbers. Each snapshot is first turned into a list of entries
 * with label, value and full scale: the two AO values, then the PWM values in pin order. The
 * widgets are rebuilt when the labels change and otherwise just updated. Row i belongs to entry i,
 * so the list and the rows must keep the same order and length.
 */
#include "simulation/AnalogOutputSection.h"

#include "simulation/BoardPaint.h"
#include "simulation/VirtualBoardView.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace tarvik {

std::optional<AnalogOutputSection::Entry>
AnalogOutputSection::analogOutputEntry(const VirtualBoardView& view,
                                       const VirtualBoard::Snapshot& snapshot, int i) {
    const std::optional<std::int16_t> value = snapshot.ao[std::size_t(i)];
    if (!value) {
        return std::nullopt;
    }
    const BoardPinout& pinout = view.target().pinout;
    // The map is searched by its value, the output number, to learn whether a pin carries this
    // output.
    const bool hasPin = std::any_of(pinout.dacChannel.begin(), pinout.dacChannel.end(),
                                    [i](const auto& dac) { return dac.second == i; });
    const std::string name = "AO" + std::to_string(i);
    if (hasPin) {
        return Entry{QString::fromStdString(pinout.channelDescription("2xAO", name)),
                     double(*value), 1023};
    }
    // On the shield an output without such a pin is still listed, under its bare name; on other
    // boards it is left out.
    if (view.isShield()) {
        return Entry{QString::fromStdString(name), double(*value), 1023};
    }
    return std::nullopt;
}

std::vector<AnalogOutputSection::Entry>
AnalogOutputSection::entries(const VirtualBoardView& view, const VirtualBoard::Snapshot& snapshot) {
    std::vector<Entry> list;
    for (int i = 0; i < 2; ++i) {
        if (std::optional<Entry> entry = analogOutputEntry(view, snapshot, i)) {
            list.push_back(*entry);
        }
    }
    const BoardPinout& pinout = view.target().pinout;
    for (const BoardPinout::Pin& pin : pinout.pins) {
        // The order of the tests matters: the pin must have a dout number, and it must lie within
        // the array, before it indexes the PWM values. Pins that have a digital threshold for PWM
        // are left out.
        if (!pin.dout || *pin.dout < 0 || *pin.dout >= int(snapshot.pwm.size()) ||
            !snapshot.pwm[std::size_t(*pin.dout)] ||
            pinout.pwmDigitalThreshold.contains(pin.number)) {
            continue;
        }
        const std::string name = "AO" + std::to_string(*pin.dout);
        // PWM bars run to 255 where the AO bars run to 1023, so a value of 128 fills about half of
        // this bar.
        list.push_back({QString::fromStdString(pinout.channelDescription("8xPWM", name)),
                        double(*snapshot.pwm[std::size_t(*pin.dout)]), 255});
    }
    return list;
}

AnalogOutputSection::AnalogOutputSection(VirtualBoardView& view, QWidget* parent)
    : BoardSectionContent(view, parent), m_grid(new QGridLayout(this)) {
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(3);
    m_grid->setSizeConstraint(QLayout::SetFixedSize);
}

void AnalogOutputSection::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    const std::vector<Entry> list = entries(m_view, snapshot);
    std::vector<QString> labels;
    for (const Entry& entry : list) {
        labels.push_back(entry.label);
    }
    // Labels stand for the identity of the rows: a changed value keeps the widgets, while an
    // added, removed or renamed output replaces them all. Both lists start empty, so a first
    // snapshot without outputs builds nothing.
    if (labels != m_labels) {
        rebuild(list);
        m_labels = labels;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Entry& entry = list[i];
        const Row& row = m_rows[i];
        row.bar->setRange(0, entry.fullScale);
        // QProgressBar ignores a value outside its range, so the bar gets a clamped one while the
        // number shows the true value: 1100 of 1023 fills the bar and reads 1100.
        row.bar->setValue(int(std::clamp(entry.value, 0.0, double(entry.fullScale))));
        row.value->setText(QString::number(std::llround(entry.value)));
    }
}

// Leaves m_labels to the caller, which must store the new labels afterwards, or the next snapshot
// would rebuild again.
void AnalogOutputSection::rebuild(const std::vector<Entry>& entries) {
    for (const Row& row : m_rows) {
        delete row.label;
        delete row.bar;
        delete row.value;
    }
    m_rows.clear();
    const QFont caption = BoardPaint::font(*this, 10, false, true);
    int line = 0;
    for (const Entry& entry : entries) {
        auto* label = new QLabel(entry.label, this);
        label->setFont(caption);
        auto* bar = new QProgressBar(this);
        bar->setFixedWidth(110);
        bar->setTextVisible(false);
        auto* value = new QLabel(this);
        value->setFont(caption);
        value->setFixedWidth(34);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->addWidget(label, line, 0, Qt::AlignLeft);
        m_grid->addWidget(bar, line, 1);
        m_grid->addWidget(value, line, 2);
        m_rows.push_back({label, bar, value});
        ++line;
    }
}

} // namespace tarvik
