/*
 * Checks how the sensor section of a board view turns raw 16-bit sensor values into slider rows,
 * and how a moved slider gets back into the simulator. The channels of a sensor type decide its
 * rows, ranges and texts; static functions convert between slider position, raw word and text. The
 * last test closes the circle by moving a slider, redrawing the view and reading both the snapshot
 * and the row.
 */
#include "BoardRig.h"

#include "simulation/BoardSections.h"
#include "simulation/SensorGrid.h"

#include <QLabel>
#include <QSlider>

namespace tarvik::testing {
namespace {

using Kind = BoardSections::Kind;

SensorGrid* grid(VirtualBoardView& view) {
    return qobject_cast<SensorGrid*>(view.sections().content(Kind::sensors));
}

TEST(SensorGrid, RowsPerChannelWithTheirRangesAndTexts) {
    BoardRig rig;
    VirtualBoard::Snapshot s;
    s.sensors = {{1, "DS18B20", {215}},  {2, "DHT22", {230, 455}},
                 {3, "Distance", {100}}, {4, "I2CReadN", {1, 2, 3, 4, 5, 6, 7, 8}},
                 {5, "DHT22", {250}},    {6, "Unknown", {1}}};
    rig.forced = s;
    auto view = rig.view(rig.target());
    SensorGrid* sensors = grid(*view);
    ASSERT_NE(sensors, nullptr);
    const auto& rows = sensors->rows();
    // The rows follow the type's channels, not the number of values: the second DHT22 has one
    // value but still gets two rows, and the unknown type gets none.
    ASSERT_EQ(rows.size(), 1u + 2 + 1 + 8 + 2);

    // Temperature and humidity count in tenths, so 215 reads as 21.5 °C; distance is in whole
    // centimetres. Row 13 is the humidity that has no value, which reads as 0.
    const struct {
        std::size_t row;
        const char* name;
        int low, high, position;
        const char* value;
    } cases[] = {
        {0, "DS18B20 T", -400, 1250, 215, "21.5 °C"}, {1, "DHT22 T", -400, 800, 230, "23.0 °C"},
        {2, "DHT22 H", 0, 1000, 455, "45.5 %"},       {3, "HC-SR04 D", 2, 400, 100, "100 cm"},
        {4, "I2CReadN B0", 0, 255, 1, "1 "},          {11, "I2CReadN B7", 0, 255, 8, "8 "},
        {13, "DHT22 H", 0, 1000, 0, "0.0 %"},
    };
    for (const auto& c : cases) {
        const SensorGrid::Row& row = rows[c.row];
        EXPECT_EQ(row.name->text(), QString::fromUtf8(c.name)) << c.row;
        EXPECT_EQ(row.slider->minimum(), c.low) << c.row;
        EXPECT_EQ(row.slider->maximum(), c.high) << c.row;
        EXPECT_EQ(row.slider->value(), c.position) << c.row;
        EXPECT_EQ(row.value->text(), QString::fromUtf8(c.value)) << c.row;
    }
}

// Positions above 32767 wrap: 40000 - 65536 = -25536, and 65535 becomes -1.
TEST(SensorGrid, PositionsRoundHalvesAwayAndKeepTheLow16Bits) {
    const struct {
        double position;
        std::int16_t raw;
    } cases[] = {
        {215.4, 215}, {215.5, 216}, {-0.5, -1}, {40000, std::int16_t(-25536)}, {65535, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(SensorGrid::rawValue(c.position), c.raw) << c.position;
    }
    // The register's word reads back as written, so the slider does not snap to 0.
    const SensorChannel y = SensorGrid::sensorChannels("I2CRead").at(0);
    // This is the way back: -25536 + 65536 = 40000.
    EXPECT_EQ(SensorGrid::reading({1, "I2CRead", {-25536}}, 0, y), 40000);
    EXPECT_EQ(SensorGrid::valueText(40000, y), QStringLiteral("40000 "));
    EXPECT_TRUE(SensorGrid::sensorChannels("DS18").empty());
}

TEST(SensorGrid, SliderWritesTheBlocksOutput) {
    BoardRig rig;
    auto view = rig.view(rig.target());
    SensorGrid* sensors = grid(*view);
    ASSERT_NE(sensors, nullptr);
    ASSERT_EQ(sensors->rows().size(), 1u);
    sensors->rows()[0].slider->setValue(215);
    // No snapshot is forced here, so the new frame is drawn from the simulator the slider wrote
    // to.
    view->setFrame(1);
    EXPECT_EQ(rig.snapshot().sensors.at(0).values.at(0), 215);
    EXPECT_EQ(sensors->rows()[0].value->text(), QStringLiteral("21.5 °C"));
}

} // namespace
} // namespace tarvik::testing
