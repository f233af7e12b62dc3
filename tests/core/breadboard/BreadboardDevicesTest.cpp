/*
 * Tests the parts that talk to program blocks: thermometers, servos, humidity and distance
 * sensors, and displays. Each case wires a part, runs an update against a BoardSim holding
 * matching or mismatching blocks, and checks the values forced on the block together with the
 * Czech note kept under the part's id. The wiring is found through shared columns and rails, then
 * the block is looked up by its pin parameters; outside the school board the pins have to match
 * exactly. Notes, angles and shown displays stay in the circuit between updates, so several tests
 * edit the wiring and update again.
 */
#include "breadboard/BreadboardCircuit.h"

#include "core/breadboard/BoardSimFixture.h"
#include "core/breadboard/BreadboardFixture.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Hole = BreadboardHole;
using Kind = ComponentKind;
using testing::BoardSim;
using testing::TestBlock;

constexpr auto integer = PinDataType::integer;
constexpr auto boolean = PinDataType::boolean;

/// A board like the school board under another name (so pins must match exactly), with the
/// given supply text and I²C pins.
BoardPinout testBoard(std::string supply = "+5V", std::optional<int> sda = std::nullopt,
                      std::optional<int> scl = std::nullopt) {
    BoardPinout pinout = BoardPinout::braxoP();
    pinout.name = "Test board";
    pinout.supply = std::move(supply);
    pinout.sda = sda;
    pinout.scl = scl;
    return pinout;
}

// The id is 100 plus the current size, so it stays unique only while parts are added and none is
// removed. Use the returned reference at once, because adding another part may move the storage.
PlacedComponent& add(BreadboardCircuit& circuit, Kind kind, Hole pin1, Hole pin2,
                     std::optional<Hole> pin3 = std::nullopt) {
    circuit.components.push_back(
        PlacedComponent::make(testing::testId(static_cast<int>(circuit.components.size()) + 100),
                              kind, std::move(pin1), std::move(pin2), std::move(pin3)));
    return circuit.components.back();
}

// Ids start at 500 to keep cables apart from the parts that add() numbers from 100.
void cable(BreadboardCircuit& circuit, PlcPinSource source, Hole hole) {
    circuit.cables.push_back(PlcCable::make(
        testing::testId(static_cast<int>(circuit.cables.size()) + 500), source, std::move(hole)));
}

// Block outputs hold 16-bit values, so the expected number has to be made the same kind before the
// two are compared.
SimValue i16(int v) {
    return SimValue(static_cast<std::int16_t>(v));
}

TEST(BreadboardDevicesTest, ThermometersOnOneDataPinTakeBusIndicesInLayoutOrder) {
    // The two parameters are the pin and the index on the bus: both blocks read pin 2, T1 as the
    // first thermometer and T2 as the second.
    BoardSim board({{"DS18B20", "T1", {2, 0}, {}, {integer, boolean}},
                    {"DS18B20", "T2", {2, 1}, {}, {integer, boolean}}});
    BreadboardCircuit circuit;
    circuit.loadDallasExample(); // DQ on pin 2 with its pull-up
    circuit.components[0].temperatureCelsius = 23.45;
    // The data legs of this and the next sensor sit in column 15 and so join the example's data
    // line. Outputs are in tenths of a degree: 23.45 becomes 235, and 200 is held at 125 °C, which
    // gives 1250.
    add(circuit, Kind::dallas, Hole::topMinus(5), Hole::row("B", 15), Hole::topPlus(5))
        .temperatureCelsius = 200;
    // As third in the component list it gets index 2, for which there is no block, so only its
    // note tells of it.
    const std::string third =
        add(circuit, Kind::dallas, Hole::topMinus(6), Hole::row("E", 15), Hole::topPlus(6)).id;
    board.update(circuit);
    EXPECT_EQ(board.block(0).outputs[0].value, i16(235));
    EXPECT_EQ(board.block(0).outputs[1].value, SimValue(true));
    EXPECT_EQ(board.block(1).outputs[0].value, i16(1250));
    EXPECT_EQ(circuit.deviceNotes.at(circuit.components[0].id), "Blok T1 čte 23,5 °C");
    EXPECT_EQ(circuit.deviceNotes.at(circuit.components[5].id), "Blok T2 čte 125,0 °C");
    EXPECT_EQ(circuit.deviceNotes.at(third), "Program nemá blok DS18B20 s Pin = 2, Idx = 2");
    // Nothing changed: the values already forced are not written again.
    const int before = board.performs;
    board.update(circuit);
    EXPECT_EQ(board.performs, before + 1); // the one device pass, writing nothing
}

TEST(BreadboardDevicesTest, AThermometerWithoutPullUpOrPowerReadsMinus127) {
    const struct {
        const char* supply;
        bool pullUp;
        bool powered;
        const char* note;
    } cases[] = {
        {"+5V", false, true, "Chybí pull-up 4,7 kΩ z DQ na +5V – blok čte −127,0 °C"},
        {"+3,3V", false, true, "Chybí pull-up 4,7 kΩ z DQ na +3,3V – blok čte −127,0 °C"},
        {"+5V", true, false, "Bez napájení (VDD a GND) – blok čte −127,0 °C"},
    };
    for (const auto& c : cases) {
        // With no index parameter the block counts as index 0, so it still finds the first
        // thermometer.
        BoardSim board({{"DS18B20", "T", {2}, {}, {integer, boolean}}});
        BreadboardCircuit circuit;
        circuit.pinout = testBoard(c.supply);
        circuit.loadDallasExample();
        // The positions follow the order in which loadDallasExample places its parts: 3 is the
        // pull-up and 2 belongs to the sensor's supply. Each case takes away one part at most, so
        // no index shifts before it is used.
        if (!c.pullUp) {
            circuit.removeComponent(circuit.components[3].id);
        }
        if (!c.powered) {
            circuit.removeComponent(circuit.components[2].id);
        }
        board.update(circuit);
        // The failure value is written to the block as well, in tenths, and the second output goes
        // false, so the program can notice the fault.
        EXPECT_EQ(board.block(0).outputs[0].value, i16(-1270)) << c.note;
        EXPECT_EQ(board.block(0).outputs[1].value, SimValue(false));
        EXPECT_EQ(circuit.deviceNotes.at(circuit.components[0].id), c.note);
    }
}

TEST(BreadboardDevicesTest, OnTheSchoolBoardASingleBlockOnAnotherPinIsStillFed) {
    const struct {
        BoardPinout pinout;
        int blocks;
        const char* note;
    } cases[] = {
        {BoardPinout::braxoP(), 1, "Blok T čte 25,0 °C (Pin bloku ≠ DIO2)"},
        {BoardPinout::braxoP(), 2, "Program nemá blok DS18B20 s Pin = 2, Idx = 0"},
        {testBoard(), 1, "Program nemá blok DS18B20 s Pin = 2, Idx = 0"},
    };
    for (const auto& c : cases) {
        // The blocks expect pin 9 while the sensor hangs on pin 2. The school board accepts this
        // when there is one block and says so in the note; with two blocks the choice would be
        // open, and another board wants the exact pin.
        std::vector<TestBlock> blocks(c.blocks, TestBlock{"DS18B20", "T", {9}, {}});
        BoardSim board(blocks);
        BreadboardCircuit circuit;
        circuit.pinout = c.pinout;
        circuit.loadDallasExample();
        board.update(circuit);
        EXPECT_EQ(circuit.deviceNotes.at(circuit.components[0].id), c.note);
        // The block's userValues stay empty unless the sensor fed it, so the note and the block
        // must tell the same story.
        EXPECT_EQ(board.block(0).userValues.empty(), c.blocks != 1 || c.pinout.name != "Braxo-P");
    }
}

// The angle is held to 0-180: 270 turns to 180 and -5 to 0. A disabled block turns nothing, so
// servoAngles has no entry even though an angle of 45 is given.
TEST(BreadboardDevicesTest, AServoFollowsItsBlocksAngleWhileEnabled) {
    const struct {
        int enable;
        std::optional<int> angle;
        std::optional<double> turned;
        const char* note;
    } cases[] = {
        {1, 270, 180, "180° – blok S"},
        {1, -5, 0, "0° – blok S"},
        {1, 45, 45, "45° – blok S"},
        {0, 45, std::nullopt, "Blok S je vypnutý (En = 0)"},
        {1, std::nullopt, std::nullopt, "90° – blok S"},
    };
    for (const auto& c : cases) {
        TestBlock servo{"Servo", "S", {3}, {{"En", c.enable}}};
        // Left out, the input does not exist on the block. The note then speaks of 90°, but no
        // angle is stored.
        if (c.angle) {
            servo.inputs.emplace_back("Angle", *c.angle);
        }
        BoardSim board({servo});
        BreadboardCircuit circuit;
        circuit.loadServoExample();
        const std::string id = circuit.components[0].id;
        board.update(circuit);
        EXPECT_EQ(circuit.deviceNotes.at(id), c.note);
        // Turns a missing entry into an empty optional, so one comparison covers both no angle and
        // a wrong one; at() is reached only when the id is there.
        EXPECT_EQ(circuit.servoAngles.contains(id) ? std::optional(circuit.servoAngles.at(id))
                                                   : std::nullopt,
                  c.turned)
            << c.note;
    }
    BoardSim board({{"Servo", "S", {3}, {{"En", 1}, {"Angle", 30}}}});
    BreadboardCircuit circuit;
    circuit.loadServoExample();
    circuit.cables.erase(circuit.cables.begin()); // no supply
    board.update(circuit);
    EXPECT_EQ(circuit.deviceNotes.at(circuit.components[0].id), "Bez napájení (+5V a GND)");
    // Now both the supply and the signal are missing, and the note about the signal comes first.
    circuit.cables.clear();
    board.update(circuit);
    EXPECT_EQ(circuit.deviceNotes.at(circuit.components[0].id),
              "Signál není připojený kabelem na DIO");
}

TEST(BreadboardDevicesTest, AHumiditySensorReportsItsDefaultsAndLimits) {
    BoardSim board({{"DHT22", "D", {2}, {}, {integer, integer, boolean}}});
    BreadboardCircuit circuit;
    cable(circuit, PlcPinSource::vcc(), Hole::topPlus(1));
    cable(circuit, PlcPinSource::gnd(), Hole::topMinus(1));
    cable(circuit, PlcPinSource::dio(2), Hole::row("B", 5));
    // The data leg in A5 shares column 5 with the cable from pin 2. The temperature of -45 is held
    // at -40 °C and the untouched humidity is 45 %, both written in tenths as -400 and 450.
    add(circuit, Kind::dht22, Hole::topPlus(5), Hole::row("A", 5), Hole::topMinus(5))
        .temperatureCelsius = -45;
    board.update(circuit);
    EXPECT_EQ(board.block(0).outputs[0].value, i16(-400));
    EXPECT_EQ(board.block(0).outputs[1].value, i16(450));
    EXPECT_EQ(board.block(0).outputs[2].value, SimValue(true));
    EXPECT_EQ(circuit.deviceNotes.begin()->second, "Blok D čte -40,0 °C, 45,0 %");
    circuit.cables.erase(circuit.cables.begin());
    // A live sensor would now give 200. The old -400 shows that, unlike the thermometer with its
    // -127 °C, this one leaves the values alone without power and clears only the status.
    circuit.components[0].temperatureCelsius = 20;
    board.update(circuit);
    EXPECT_EQ(board.block(0).outputs[0].value, i16(-400)); // keeps its last reading
    EXPECT_EQ(board.block(0).outputs[2].value, SimValue(false));
    EXPECT_EQ(circuit.deviceNotes.begin()->second, "Bez napájení (VCC a GND) – blok hlásí St = 0");
}

/// An HC-SR04 in row E from column 10, powered, with TRIG and ECHO cabled to the pins.
BreadboardCircuit sonar(const BoardPinout& pinout, int trig, int echo) {
    BreadboardCircuit circuit;
    circuit.pinout = pinout;
    cable(circuit, PlcPinSource::vcc(), Hole::topPlus(1));
    cable(circuit, PlcPinSource::gnd(), Hole::topMinus(1));
    circuit.components.push_back(*PlacedComponent::module(Kind::hcsr04, Hole::row("E", 10)));
    // The module in row E takes columns 10 to 13 as supply, TRIG, ECHO and ground, so the wires
    // and cables in row D reach its pins through the columns.
    add(circuit, Kind::wire, Hole::row("D", 10), Hole::topPlus(10));
    add(circuit, Kind::wire, Hole::row("D", 13), Hole::topMinus(13));
    cable(circuit, PlcPinSource::dio(trig), Hole::row("D", 11));
    cable(circuit, PlcPinSource::dio(echo), Hole::row("D", 12));
    return circuit;
}

// The block has Trig 4 and Echo 5. On the test board only that pair finds it, while the school
// board also feeds it with both lines on pin 4 and remarks that they are joined.
TEST(BreadboardDevicesTest, ADistanceSensorNeedsItsBlockOnBothPins) {
    const struct {
        BoardPinout pinout;
        int trig;
        int echo;
        const char* note;
    } cases[] = {
        {BoardPinout::braxoP(), 4, 4, "Blok Dist měří 100 cm – TRIG a ECHO jsou spojené"},
        {testBoard(), 4, 4, "Program nemá blok Distance s Trig = 4 a Echo = 4"},
        {testBoard(), 4, 5, "Blok Dist měří 100 cm"},
        {testBoard(), 4, 6, "Program nemá blok Distance s Trig = 4 a Echo = 6"},
    };
    for (const auto& c : cases) {
        BoardSim board({TestBlock{"Distance", "Dist", {4, 5}, {}}});
        BreadboardCircuit circuit = sonar(c.pinout, c.trig, c.echo);
        board.update(circuit);
        EXPECT_EQ(circuit.deviceNotes.at(circuit.components[0].id), c.note);
    }
    BoardSim board({TestBlock{"Distance", "Dist", {4, 5}, {}}});
    BreadboardCircuit circuit = sonar(testBoard(), 4, 5);
    // Beyond the sensor's range the distance is held at 400 cm.
    circuit.components[0].distance = 1000;
    board.update(circuit);
    EXPECT_EQ(board.block(0).outputs[0].value, i16(400));
    // sonar() adds the ECHO cable last, so this removes just that one and leaves supply and TRIG
    // in place.
    circuit.cables.pop_back();
    board.update(circuit);
    EXPECT_EQ(circuit.deviceNotes.at(circuit.components[0].id),
              "ECHO není připojený kabelem na pin desky");
}

// SDA and SCL are cabled to pins 18 and 19 in each case. They suit a board that names these pins
// and one that names none; a board with 8 and 9 keeps the display dark and its note gives the
// right pins.
TEST(BreadboardDevicesTest, ADisplayShowsOnlyOnTheBoardsI2cPins) {
    const struct {
        BoardPinout pinout;
        bool shown;
        const char* note;
    } cases[] = {
        {testBoard("+5V", 18, 19), true, "Ukazuje displej bloku L"},
        {testBoard("+5V", 8, 9), false, "Na desce Test board patří SDA na D8 a SCL na D9"},
        {testBoard(), true, "Ukazuje displej bloku L"},
    };
    for (const auto& c : cases) {
        BoardSim board({TestBlock{"LcdConfig", "L", {}, {}}});
        BreadboardCircuit circuit;
        circuit.pinout = c.pinout;
        cable(circuit, PlcPinSource::vcc(), Hole::topPlus(1));
        cable(circuit, PlcPinSource::gnd(), Hole::topMinus(1));
        circuit.components.push_back(*PlacedComponent::module(Kind::lcdModule, Hole::row("E", 20)));
        // The display starts with ground in column 20 and has its supply in 21, the other way
        // round from the distance sensor, whose supply comes first.
        add(circuit, Kind::wire, Hole::row("D", 20), Hole::topMinus(20));
        add(circuit, Kind::wire, Hole::row("D", 21), Hole::topPlus(21));
        cable(circuit, PlcPinSource::dio(18), Hole::row("D", 22));
        cable(circuit, PlcPinSource::dio(19), Hole::row("D", 23));
        board.update(circuit);
        const std::string id = circuit.components[0].id;
        EXPECT_EQ(circuit.deviceNotes.at(id), c.note);
        EXPECT_EQ(circuit.displaysOn.contains(id), c.shown);
        if (c.shown) {
            // Removing the last device forgets notes and angles but not the displays.
            circuit.removeComponent(id);
            board.update(circuit);
            EXPECT_TRUE(circuit.deviceNotes.empty());
            EXPECT_TRUE(circuit.displaysOn.contains(id));
        }
    }
}

} // namespace
} // namespace tarvik
