/*
 * Keeps one row of name, slider and readout for each channel of each sensor. setSnapshot rebuilds
 * the rows only when the list of device ids and types changes, and otherwise just updates them. A
 * slider move travels the other way, through rawValue and the view's perform to the simulator's
 * setUserValue.
 */
#include "simulation/SensorGrid.h"

#include "simulation/BoardPaint.h"
#include "simulation/VirtualBoardView.h"
#include "simulator/NumberText.h"
#include "simulator/Simulator.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

#include <cmath>

namespace tarvik {

// Limits are in raw units and the last number divides them for display: -400 to 1250 with 10 means
// -40.0 to 125.0 °C. An unknown type has no channels and so gets no row.
std::vector<SensorChannel> SensorGrid::sensorChannels(const std::string& type) {
    const QString celsius = QStringLiteral("°C");
    if (type == "DS18B20") {
        return {{"T", celsius, -400, 1250, 10}};
    }
    if (type == "DHT22") {
        return {{"T", celsius, -400, 800, 10}, {"H", "%", 0, 1000, 10}};
    }
    if (type == "Distance") {
        return {{"D", "cm", 2, 400, 1}};
    }
    if (type == "I2CRead") {
        return {{"Y", "", 0, 65535, 1}};
    }
    if (type == "I2CReadN") {
        std::vector<SensorChannel> bytes;
        for (int b = 0; b < 8; ++b) {
            bytes.push_back({"B" + QString::number(b), "", 0, 255, 1});
        }
        return bytes;
    }
    return {};
}

QString SensorGrid::sensorName(const std::string& type) {
    return type == "Distance" ? QStringLiteral("HC-SR04") : QString::fromStdString(type);
}

int SensorGrid::reading(const VirtualBoard::Device& device, int channel,
                        const SensorChannel& info) {
    // A device that reports fewer values than it has channels reads as 0 there.
    if (channel >= int(device.values.size())) {
        return 0;
    }
    // With the upper limit 65535, a stored -1 reads as 65535; with the limit 1250, a stored -55
    // stays -55.
    const std::int16_t word = device.values[std::size_t(channel)];
    // A register of 16 bits reads back as it was written, not as a negative number.
    return info.high > 32767 ? int(std::uint16_t(word)) : int(word);
}

QString SensorGrid::valueText(int reading, const SensorChannel& info) {
    const QString number =
        info.scale != 1 ? QString::fromStdString(NumberText::fixed(double(reading) / info.scale, 1))
                        : QString::number(reading);
    return number + " " + info.unit;
}

std::int16_t SensorGrid::rawValue(double position) {
    // Keeps the low 16 bits, the reverse of reading: 40000 is stored as -25536, and -55 stays -55.
    return std::int16_t(std::uint16_t(std::lround(position) & 0xFFFF));
}

SensorGrid::SensorGrid(VirtualBoardView& view, QWidget* parent)
    : BoardSectionContent(view, parent), m_grid(new QGridLayout(this)) {
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(2);
    // The widget follows the size its rows need, also after a rebuild.
    m_grid->setSizeConstraint(QLayout::SetFixedSize);
}

void SensorGrid::setSnapshot(const VirtualBoard::Snapshot& snapshot) {
    std::vector<std::pair<std::int64_t, std::string>> devices;
    for (const VirtualBoard::Device& device : snapshot.sensors) {
        devices.emplace_back(device.id, device.type);
    }
    // Rebuilding deletes the sliders and would break off a drag, so changed values alone do not
    // cause it.
    if (devices != m_devices) {
        rebuild(snapshot.sensors);
        m_devices = std::move(devices);
    }
    // Runs on across all devices: rows stand in sensor order, so each device takes the rows with
    // its id and one without channels takes none.
    std::size_t row = 0;
    for (const VirtualBoard::Device& device : snapshot.sensors) {
        for (; row < m_rows.size() && m_rows[row].id == device.id; ++row) {
            const Row& r = m_rows[row];
            const int raw = reading(device, r.channel, r.info);
            // A slider being dragged is left to the user, while its readout still follows the
            // snapshot.
            if (!r.slider->isSliderDown()) {
                // A value outside the slider's range is clamped by setValue; unblocked, the
                // clamped number would be written to the simulator.
                const QSignalBlocker quiet(r.slider);
                r.slider->setValue(raw);
            }
            r.value->setText(valueText(raw, r.info));
        }
    }
}

void SensorGrid::rebuild(const std::vector<VirtualBoard::Device>& sensors) {
    for (const Row& row : m_rows) {
        // Deleting a widget also removes it from the grid layout.
        delete row.name;
        delete row.slider;
        delete row.value;
    }
    m_rows.clear();
    const QFont caption = BoardPaint::font(*this, 10);
    const QFont digits = BoardPaint::font(*this, 10, false, true);
    int line = 0;
    for (const VirtualBoard::Device& device : sensors) {
        const std::vector<SensorChannel> channels = sensorChannels(device.type);
        for (int channel = 0; channel < int(channels.size()); ++channel) {
            const SensorChannel& info = channels[std::size_t(channel)];
            auto* name = new QLabel(sensorName(device.type) + " " + info.label, this);
            name->setFont(caption);
            auto* slider = new QSlider(Qt::Horizontal, this);
            slider->setFixedWidth(120);
            // Set before the connect: a range of 2 to 400 moves the initial 0 to 2, which must not
            // count as a user's edit.
            slider->setRange(info.low, info.high);
            const std::int64_t id = device.id;
            connect(slider, &QSlider::valueChanged, this, [this, id, channel](int position) {
                const std::int16_t raw = rawValue(position);
                m_view.perform(
                    [id, channel, raw](Simulator& sim) { sim.setUserValue(id, channel, raw); });
            });
            auto* value = new QLabel(this);
            value->setFont(digits);
            value->setFixedWidth(58);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->addWidget(name, line, 0, Qt::AlignLeft);
            m_grid->addWidget(slider, line, 1);
            m_grid->addWidget(value, line, 2);
            m_rows.push_back({id, channel, info, name, slider, value});
            ++line;
        }
    }
}

} // namespace tarvik
