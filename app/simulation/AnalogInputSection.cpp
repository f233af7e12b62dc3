/*
 * Shows analog inputs as slider rows and carries values both ways. A snapshot picks the channels
 * that have a value, rebuilds the rows if that set changed, then updates sliders and numbers in
 * place. A user's move goes the other way, through the view to the simulator. Signals are blocked
 * while a snapshot is written to a slider, so that displaying a reading does not send it back as
 * input.
 */
#include "simulation/AnalogInputSection.h"

#include "simulation/BoardPaint.h"
#include "simulation/VirtualBoardView.h"
#include "simulator/Simulator.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace tarvik {

AnalogInputSection::AnalogInputSection(VirtualBoardView& view, std::vector<int> channels,
                                       QWidget* parent)
    : BoardSectionContent(view, parent), m_channels(std::move(channels)),
      m_grid(new QGridLayout(this)) {
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(2);
    // Ties the section to its layout's size hint, so it grows and shrinks as rows come and go.
    m_grid->setSizeConstraint(QLayout::SetFixedSize);
}

std::vector<int> AnalogInputSection::channelsFor(const VirtualBoardView& view) {
    switch (view.layout()) {
    case VirtualBoardView::Layout::microbit:
        return {0, 1, 2};
    case VirtualBoardView::Layout::shield:
        return {3, 5, 6, 7};
    default:
        break;
    }
    std::vector<int> channels;
    for (const BoardPinout::AnalogInput& input : view.target().pinout.analog) {
        channels.push_back(input.channel);
    }
    return channels;
}

int AnalogInputSection::rounded(double position) {
    return int(std::lround(position));
}

void AnalogInputSection::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    std::vector<int> shown;
    for (const int channel : m_channels) {
        // The range test must come first, since the channel indexes the snapshot's array.
        if (channel >= 0 && channel < 8 && snapshot.ai[std::size_t(channel)]) {
            shown.push_back(channel);
        }
    }
    // Rows are rebuilt only when the channels or their order differ; replacing them on each
    // snapshot would destroy a slider in the middle of a drag. Equal sizes are checked first
    // because std::equal is given no end for the rows.
    if (shown.size() != m_rows.size() ||
        !std::equal(shown.begin(), shown.end(), m_rows.begin(),
                    [](int channel, const Row& row) { return channel == row.channel; })) {
        rebuild(shown);
    }
    const int maximum = m_view.analogInputMaximum();
    for (const Row& row : m_rows) {
        const std::size_t ch = std::size_t(row.channel);
        // Each row's channel passed the value test above, so the optional holds a reading here.
        const int reading = *snapshot.ai[ch];
        const bool wired = m_view.isAnalogInputWired(row.channel);
        const bool output = m_view.isMicrobit() && (snapshot.dout[ch] || snapshot.pwm[ch]);
        // While the user holds the handle, range and position are left alone, so a snapshot cannot
        // pull it away; the number beside it still follows the reading.
        if (!row.slider->isSliderDown()) {
            const QSignalBlocker quiet(row.slider);
            // The range goes first because setValue clamps to it: a new slider ends at 99 and
            // would cut a reading of 800 down to 99.
            row.slider->setRange(0, maximum);
            row.slider->setValue(reading);
        }
        row.slider->setEnabled(!wired && !output);
        row.slider->setToolTip(wired    ? QStringLiteral("Vstup je připojený k nepájivému poli")
                               : output ? QStringLiteral("Pin právě pracuje jako výstup")
                                        : QString());
        row.value->setText(QString::number(reading));
    }
}

void AnalogInputSection::rebuild(const std::vector<int>& shown) {
    // Deleting a widget also takes it out of the grid, so the cells are free for the new rows.
    for (const Row& row : m_rows) {
        delete row.label;
        delete row.slider;
        delete row.value;
    }
    m_rows.clear();
    const BoardPinout& pinout = m_view.target().pinout;
    const QFont caption = BoardPaint::font(*this, 10, false, true);
    int line = 0;
    for (const int channel : shown) {
        auto* label = new QLabel(QString::fromStdString(pinout.channelDescription(
                                     "8xAI", "AI" + std::to_string(channel))),
                                 this);
        label->setFont(caption);
        auto* slider = new QSlider(Qt::Horizontal, this);
        slider->setFixedWidth(120);
        // Connected before the first reading is set; the signal blocker in setSnapshot keeps that
        // write from reaching the simulator. The channel is captured by value because the lambda
        // outlives the loop.
        connect(slider, &QSlider::valueChanged, this, [this, channel](int position) {
            const auto value = std::int16_t(rounded(position));
            m_view.perform(
                [channel, value](Simulator& sim) { sim.setAnalogInput(channel, value); });
        });
        auto* value = new QLabel(this);
        value->setFont(caption);
        value->setFixedWidth(34);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->addWidget(label, line, 0, Qt::AlignLeft);
        m_grid->addWidget(slider, line, 1);
        m_grid->addWidget(value, line, 2);
        m_rows.push_back({channel, label, slider, value});
        ++line;
    }
}

} // namespace tarvik
