#pragma once

#include "simulation/BoardSection.h"

#include <vector>

class QGridLayout;
class QLabel;
class QSlider;

namespace tarvik {

/// One reading of a sensor block that the user sets with a slider.
struct SensorChannel {
    /// Shown after the sensor's name.
    QString label;
    /// Shown after the value; may be empty.
    QString unit;
    /// The raw values the slider covers.
    int low;
    int high;
    /// Raw units per shown unit; 1 shows the raw value as a whole number.
    int scale;

    bool operator==(const SensorChannel&) const = default;
};

/// The sliders of the program's sensor blocks: each writes its raw value into the block's
/// output of the same number, which the program reads as a measurement.
class SensorGrid : public BoardSectionContent {
    Q_OBJECT

public:
    /// The channels of a sensor block type; none for a type that is not a sensor.
    static std::vector<SensorChannel> sensorChannels(const std::string& type);
    /// "HC-SR04" for the distance block, else the type.
    static QString sensorName(const std::string& type);
    /// The raw reading of a channel: 0 without one; read unsigned where the range needs it.
    static int reading(const VirtualBoard::Device& device, int channel, const SensorChannel& info);
    /// The value as shown: "%.1f" of reading / scale, or the whole reading, then " " + unit.
    static QString valueText(int reading, const SensorChannel& info);
    /// The 16-bit word written for a slider position: the position rounded, halves away from
    /// zero; above 32767 the low 16 bits, as a register gives them.
    static std::int16_t rawValue(double position);

    explicit SensorGrid(VirtualBoardView& view, QWidget* parent = nullptr);
    void setSnapshot(const VirtualBoard::Snapshot& snapshot) override;

    struct Row {
        std::int64_t id;
        int channel;
        SensorChannel info;
        QLabel* name;
        QSlider* slider;
        QLabel* value;
    };
    const std::vector<Row>& rows() const { return m_rows; }

private:
    void rebuild(const std::vector<VirtualBoard::Device>& sensors);

    QGridLayout* m_grid;
    std::vector<Row> m_rows;
    /// The devices the rows were built for: id and type.
    std::vector<std::pair<std::int64_t, std::string>> m_devices;
};

} // namespace tarvik
