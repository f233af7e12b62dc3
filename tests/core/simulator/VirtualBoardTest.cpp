/*
 * Builds small projects on a BoardRig, lets blocks or direct calls set values in the simulator,
 * and compares what VirtualBoard::snapshot makes of them. A snapshot gathers channels, devices and
 * displays into one value, where an empty channel means that nothing in the project shows it. Most
 * situations are rows of one table that state just their difference from an empty snapshot. The
 * later tests write display state directly, or move the rig's clock, because a snapshot also
 * depends on the display blocks present and on the time since a digit was last lit.
 */
#include "BoardRig.h"

#include "simulator/VirtualBoard.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>

namespace tarvik {

/// Failures show the channel lists and the device and display fields that differ most often.
inline void PrintTo(const VirtualBoard::Snapshot& s, std::ostream* out) {
    // The cast to int matters for the byte-sized values, which a stream would print as characters.
    // An empty channel prints as a dash, so it can be told from a channel that reads 0.
    const auto list = [out](const char* name, const auto& values) {
        *out << name << "[";
        for (const auto& v : values) {
            if (v) {
                *out << static_cast<int>(*v);
            } else {
                *out << "-";
            }
            *out << " ";
        }
        *out << "] ";
    };
    list("di", s.di);
    list("dout", s.dout);
    list("ai", s.ai);
    list("ao", s.ao);
    list("pwm", s.pwm);
    list("digits", s.digits);
    *out << "sensors " << s.sensors.size() << " servos " << s.servos.size() << " tones "
         << s.tones.size() << " encoders " << s.encoders.size() << " lcd " << s.lcd.has_value()
         << " light " << s.lcdLight << " oled " << s.oled.has_value() << " segments "
         << s.segmentOrder.size() << " strips " << s.strips.size() << " matrix "
         << s.microbitMatrix.has_value() << " motion " << s.microbitMotion.has_value() << " sound "
         << s.microbitSoundLevel << " tx " << s.microbitLastTx.has_value() << " groups "
         << s.microbitRadioGroups.size();
}

} // namespace tarvik

namespace tarvik::testing {
namespace {

using Snapshot = VirtualBoard::Snapshot;
using Device = VirtualBoard::Device;

// place adds the blocks and may then set values through the running simulator; expect receives a
// default snapshot and changes the fields that should differ. A field that expect leaves alone is
// still compared, so an unwanted extra channel or device fails the case too.
struct SnapshotCase {
    const char* name;
    const char* profile;
    std::function<void(BoardRig&)> place;
    /// Turns the empty snapshot into the expected one.
    std::function<void(Snapshot&)> expect;
};

// Output labels whose numbers name the analog channels, unlike the X and Y used below to test
// placement by position.
const std::vector<std::string> eightAI{"AI0", "AI1", "AI2", "AI3", "AI4", "AI5", "AI6", "AI7"};

/// The micro:bit's own sensors as a fresh simulator has them on analog channels 3-7.
void microbitSensors(Snapshot& s) {
    // The micro:bit rows call this first and then overwrite what they change, such as channel 5,
    // which follows the sound level. The three digital inputs read false rather than empty.
    s.di[0] = s.di[1] = s.di[2] = false;
    s.ai[3] = 120;
    s.ai[4] = 220;
    s.ai[5] = 20;
    s.ai[6] = 0;
    s.ai[7] = 0;
}

TEST(VirtualBoardTest, SnapshotShowsWhatTheBlocksDriveAndRead) {
    const SnapshotCase cases[] = {
        {"an empty school board project shows nothing", "Braxo-P", [](BoardRig&) {},
         [](Snapshot&) {}},
        {"the earlier 8xAI fills the channels, the later changes nothing", "Braxo-P",
         [](BoardRig& r) {
             // The last argument ranks the blocks: block 2 has rank 1 and comes before block 1
             // with rank 2, although it was added later. Channel 3 therefore shows 33 and not 44.
             r.add("8xAI", 1, {}, eightAI, {}, 2);
             r.add("8xAI", 2, {}, eightAI, {}, 1);
             r.sim().setUserInt(2, 3, 33);
             r.sim().setUserInt(1, 3, 44);
         },
         [](Snapshot& s) {
             s.ai.assign(8, std::int16_t{0});
             s.ai[3] = 33;
         }},
        {"unnumbered 8xAI outputs stand by position; a ReadAI fills only its free channel",
         "Braxo-P",
         [](BoardRig& r) {
             // X and Y carry no number and take channels 0 and 1. The ReadAI on channel 1 finds it
             // taken, so the 5 stays; the one on channel 6 adds 600, and channel -1 adds nothing.
             r.add("8xAI", 1, {}, {"X", "Y"});
             r.add("ReadAI", 2, {{"En", on}, {"Ch", word(1)}}, {"V"});
             r.add("ReadAI", 3, {{"En", on}, {"Ch", word(6)}}, {"V"});
             r.add("ReadAI", 4, {{"En", on}, {"Ch", word(-1)}}, {"V"});
             r.sim().setUserInt(1, 1, 5);
             r.sim().setUserInt(3, 0, 600);
         },
         [](Snapshot& s) {
             s.ai[0] = 0;
             s.ai[1] = 5;
             s.ai[6] = 600;
         }},
        {"an 8xDI on memory word 5 without a mask reads channels 0-7 only", "Braxo-P",
         [](BoardRig& r) {
             // The block has one output pin, yet all eight channels are read because they come
             // from the memory word. Bit 2 shows as channel 2, while bit 9 is set to prove that it
             // does not show.
             r.add("8xDI", 1, {}, {"DI0"}).attribute("WORD", "5");
             r.sim();
             r.memory->write(VarRef::bitOf(5, 2), on);
             r.memory->write(VarRef::bitOf(5, 9), on);
         },
         [](Snapshot& s) {
             for (int b = 0; b < 8; ++b) {
                 s.di[static_cast<std::size_t>(b)] = b == 2;
             }
         }},
        {"a mask picks channels; a word outside memory reads false", "Braxo-P",
         [](BoardRig& r) {
             // 1536 is 512 + 1024, bits 9 and 10, so these two channels appear, as false because
             // the word lies outside memory. In the second block output 1 is DI12, and DI25 gives
             // no channel.
             r.add("8xDI", 1, {}, {}).attribute("WORD", "99999").attribute("PIN_MASK", "1536");
             r.add("8xDI", 2, {}, {"DI9", "DI12", "DI25"});
             r.sim().setUserValue(2, 1, on);
         },
         [](Snapshot& s) {
             s.di[9] = false;
             s.di[10] = false;
             s.di[12] = true;
         }},
        {"analog and PWM outputs of enabled blocks, the later one winning", "Braxo-P",
         [](BoardRig& r) {
             // AO2 is beyond the two analog outputs and is dropped. Block 2 drives just AO1, so
             // AO0 keeps the 10 from block 1. Unlike the analog inputs above, the later block wins
             // here.
             r.add("2xAO", 1, {{"En", on}, {"AO0", word(10)}, {"AO1", word(20)}, {"AO2", word(9)}});
             r.add("2xAO", 2, {{"En", on}, {"AO1", word(21)}});
             r.add("8xPWM", 3, {{"En", off}, {"AO0", word(50)}});
             r.add("8xPWM", 4, {{"En", on}, {"AO7", SimValue(99.5f)}});
         },
         [](Snapshot& s) {
             s.ao = {10, 21};
             // 99.5 is rounded to 100, not cut to 99. Channel 0 stays empty since its block is
             // disabled.
             s.pwm[7] = 100;
         }},
        {"devices: sensors, a disabled servo with zero values, a tone and an encoder", "Braxo-P",
         [](BoardRig& r) {
             // The values of a device follow its own pins: T and H for the sensor, F for the tone,
             // Steps and the count N for an encoder. The disabled servo is still listed, but with
             // 0 instead of 90 and 3.
             r.add("DHT22", 1, {{"En", on}}, {"T", "H"});
             r.add("Servo", 2, {{"En", off}, {"Angle", word(90)}, {"Speed", word(3)}});
             r.add("Tone", 3, {{"En", on}, {"F", word(440)}});
             r.add("Encoder", 4, {{"En", on}}, {"N"}, {{"Steps", word(20)}});
             r.add("Encoder", 5, {}, {});
             r.sim().setUserInt(1, 0, 215);
             r.sim().setUserInt(4, 0, -3);
         },
         [](Snapshot& s) {
             s.sensors = {{1, "DHT22", {215, 0}}};
             s.servos = {{2, "Servo", {0, 0}}};
             s.tones = {{3, "Tone", {440}}};
             // Encoder 5 has neither Steps nor En; it is listed all the same, with 6 steps.
             s.encoders = {{4, "Encoder", {20, -3}}, {5, "Encoder", {6, 0}}};
         }},
        {"a TM1637 that wrote nothing shows an empty text", "Braxo-P",
         [](BoardRig& r) {
             r.add("TM1637", 7, {{"En", on}}, {}, {}, 1, {2});
             r.add("TM1637", 3, {{"En", on}}, {}, {}, 1, {1});
         },
         [](Snapshot& s) {
             s.segments = {{3, ""}, {7, ""}};
             // Block 7 was added first, but the displays are listed with 3 before 7.
             s.segmentOrder = {3, 7};
         }},
        {"radio groups are listed once and clamped", "Tarvik micro:bit",
         [](BoardRig& r) {
             // 300 is clamped to 255 and appears once for the two blocks that ask for it; the
             // block without a G input listens on group 1.
             r.add("MicrobitRadioRecv", 1, {{"En", on}}, {"V"}, {{"G", word(300)}});
             r.add("MicrobitRadioRecv", 2, {{"En", on}}, {"V"}, {{"G", word(300)}});
             r.add("MicrobitRadioRecv", 3, {{"En", on}}, {"V"});
         },
         [](Snapshot& s) {
             microbitSensors(s);
             s.microbitRadioGroups = {255, 1};
         }},
        {"micro:bit PWM 7 lights the centre LED; PWM 6-7 and analog outputs are hidden",
         "Tarvik micro:bit",
         [](BoardRig& r) {
             r.add("8xPWM", 1,
                   {{"En", on}, {"AO6", word(5)}, {"AO7", word(100)}, {"AO1", word(7)}});
             r.add("2xAO", 2, {{"En", on}, {"AO0", word(10)}});
         },
         [](Snapshot& s) {
             microbitSensors(s);
             s.dout[7] = true;
             // Bit 5 of the digit byte is 1 << 5 = 32.
             s.digits[0] = 32; // channel 7 is segment 5 of the multiplexed display
             s.pwm[1] = 7;
             // The matrix is stored row by row, five LEDs to a row, so the centre is 2 * 5 + 2 =
             // 12. Full PWM of 100 becomes brightness 255. The 5 on AO6 and the 10 on AO0 leave no
             // trace in the snapshot.
             s.microbitMatrix = std::vector<std::uint8_t>(25, 0);
             (*s.microbitMatrix)[12] = 255;
         }},
        {"the micro:bit's own inputs win over input blocks", "Tarvik micro:bit",
         [](BoardRig& r) {
             // DI0 is switched on by the block but stays false, as channel 0 belongs to the board;
             // DI3 is free and shows true. The 8xAI fills channels 0 to 2 and leaves 3 to 7 to the
             // sensors.
             r.add("8xDI", 1, {}, {"DI0", "DI3"});
             r.add("8xAI", 2, {}, eightAI);
             r.sim().setUserValue(1, 0, on);
             r.sim().setUserValue(1, 1, on);
             r.sim().setMicrobitSoundLevel(90);
             r.sim().microbit.lastTx = SimMicrobit::Transmission{4, 9, 2};
         },
         [](Snapshot& s) {
             microbitSensors(s);
             s.di[3] = true;
             s.ai[0] = s.ai[1] = s.ai[2] = 0;
             s.ai[5] = 90;
             s.microbitSoundLevel = 90;
             s.microbitLastTx = Snapshot::RadioPacket{4, 9, 2};
         }},
        {"the speaker sounds on output 6 while no sound block does", "Tarvik micro:bit",
         [](BoardRig& r) {
             r.add("8xDO", 1, {{"En", on}, {"DO6", on}});
             r.add("MicrobitSound", 2, {{"En", on}, {"On", off}, {"F", word(500)}});
         },
         [](Snapshot& s) {
             microbitSensors(s);
             s.dout[6] = true;
             // The speaker belongs to no block, so it is listed under -6 instead of a block id.
             // The values are the on state and the frequency, as for MicrobitSound below.
             s.tones = {{-6, "Speaker", {1, 1000}}};
         }},
        {"a sounding micro:bit sound block silences the speaker", "Tarvik micro:bit",
         [](BoardRig& r) {
             r.add("8xDO", 1, {{"En", on}, {"DO6", on}});
             r.add("MicrobitSound", 2, {{"En", on}, {"On", on}, {"F", word(500)}});
         },
         [](Snapshot& s) {
             // Output 6 is still shown as on; just its speaker entry gives way to the block's
             // tone.
             microbitSensors(s);
             s.dout[6] = true;
             s.tones = {{2, "MicrobitSound", {1, 500}}};
         }},
        {"an ESP32 LCD takes the bus lines away from the outputs", "ESP32-DevKit",
         [](BoardRig& r) {
             // Channels 4 and 5 are the bus lines here, so DO4, DO5 and AO4 vanish from the
             // snapshot, while DO3 and AO6 lie outside the bus and stay.
             r.add("8xDO", 1, {{"En", on}, {"DO3", on}, {"DO4", on}, {"DO5", on}});
             r.add("8xPWM", 2, {{"En", on}, {"AO4", word(8)}, {"AO6", word(9)}});
             r.add("LcdConfig", 3, {{"En", on}});
         },
         [](Snapshot& s) {
             s.dout[3] = true;
             s.digits[0] = 16; // channel 3 is segment 4 of the multiplexed display
             s.pwm[6] = 9;
             s.lcd = std::vector<std::string>(2, std::string(16, ' '));
         }},
        {"a disabled I2C block leaves the bus lines shown", "ESP32-DevKit",
         [](BoardRig& r) {
             r.add("8xDO", 1, {{"En", on}, {"DO4", on}});
             r.add("LcdConfig", 2, {{"En", off}});
         },
         [](Snapshot& s) {
             s.dout[4] = true;
             // The LCD is listed even though its block is disabled: two blank lines of 16
             // characters. Being enabled decides about the bus lines, not about the display.
             s.lcd = std::vector<std::string>(2, std::string(16, ' '));
         }},
    };
    for (const SnapshotCase& c : cases) {
        // A rig per case keeps blocks, memory and display state of one row out of the next.
        BoardRig rig(c.profile);
        c.place(rig);
        Snapshot expected;
        c.expect(expected);
        EXPECT_EQ(VirtualBoard::snapshot(rig.sim()), expected) << c.name;
    }
}

TEST(VirtualBoardTest, DisplaysAreShownOnlyForTheDisplayBlocksOfTheProject) {
    BoardRig rig;
    rig.add("TM1637", 4, {{"En", on}});
    Simulator& sim = rig.sim();
    SimDisplays& displays = sim.displayState;
    // The display state is filled directly, as if blocks had drawn on every kind of display, while
    // the project holds a TM1637 alone. Whatever appears beyond that display would be wrong.
    displays.tm1637[4] = "12.3";
    displays.lcdPrint(1, 0, 1, std::vector<std::uint8_t>{'O', 'K'});
    displays.lcdLight = false;
    displays.oledTexts[9] = {1, 2, 2, "Ahoj"};
    displays.oledBars[8] = {0, 10, 50, 8, 0.5};
    displays.setPixels(6, 2, 1, 255, 0, 16);
    displays.setPixels(3, 1, 0, 0, 1, 0);

    Snapshot shown = VirtualBoard::snapshot(sim);
    EXPECT_EQ(shown.segments, (std::map<std::int64_t, std::string>{{4, "12.3"}}));
    EXPECT_EQ(shown.lcd, std::nullopt) << "no LCD block";
    // The stored backlight is off, but without an LCD block the snapshot keeps its default of
    // true.
    EXPECT_TRUE(shown.lcdLight);
    EXPECT_EQ(shown.oled, std::nullopt);
    EXPECT_TRUE(shown.strips.empty());
    EXPECT_EQ(shown.microbitMatrix, std::nullopt);

    BoardRig withBlocks;
    withBlocks.add("LcdPrint", 1, {{"En", on}})
        .add("OledBar", 2, {{"En", on}})
        .add("RgbLed", 3, {{"En", on}});
    Simulator& second = withBlocks.sim();
    // The same drawings are copied into a project that has the display blocks, so the difference
    // in the result comes from the blocks and not from the data.
    second.displayState = displays;
    second.displayState.setMicrobitPixel(4, 0, 300, true);
    shown = VirtualBoard::snapshot(second);
    // The printed OK lands at the start of the second line and both lines are padded to 16
    // characters.
    EXPECT_EQ(shown.lcd,
              (std::vector<std::string>{std::string(16, ' '), "OK" + std::string(14, ' ')}));
    EXPECT_FALSE(shown.lcdLight);
    ASSERT_TRUE(shown.oled.has_value());
    // An OledBar block alone brings the whole OLED into view, texts included.
    EXPECT_EQ(shown.oled->texts, (std::vector<Snapshot::Oled::Text>{{1, 2, 2, "Ahoj"}}));
    EXPECT_EQ(shown.oled->bars, (std::vector<Snapshot::Oled::Bar>{{0, 10, 50, 8, 0.5}}));
    // Strips come in the order of their keys, 3 before 6. Setting the second pixel of strip 6
    // leaves its first one dark, and 255, 0, 16 is packed as 0xFF0010.
    EXPECT_EQ(shown.strips, (std::vector<Snapshot::Strip>{{3, {0x000100}}, {6, {0, 0xFF0010}}}));
    std::vector<std::uint8_t> matrix(25, 0);
    // Column 4 of row 0 is index 4, and the brightness 300 is clamped to 255.
    matrix[4] = 255;
    EXPECT_EQ(shown.microbitMatrix, matrix) << "the matrix is shown on any board once drawn on";
}

// The latch remembers digits that the program lights in turn. It starts inactive and the first
// snapshot switches it on, so the snapshot is not a pure read.
TEST(VirtualBoardTest, SnapshotActivatesTheLatchAndShowsBothMultiplexedDigits) {
    BoardRig rig;
    rig.add("8xDO", 1, {{"En", on}, {"DO11", on}, {"DO12", on}, {"DO9", off}});
    Simulator& sim = rig.sim();
    EXPECT_FALSE(sim.segmentLatch.active());

    // DO11 and DO12 are segments a and b, bits 0 and 1, which gives 3. With DO9 off they belong to
    // digit 0; digit 1 has not been lit yet and is empty.
    EXPECT_EQ(VirtualBoard::snapshot(sim).digits,
              (std::vector<std::optional<std::uint8_t>>{3, std::nullopt}));
    EXPECT_TRUE(sim.segmentLatch.active());

    // The program now selects digit 1 with segment a only; digit 0 stays in view a while.
    sim.setInputValue(1, 2, off);
    // Inputs are numbered in the order they were added: 0 is En, 1 DO11, 2 DO12 and 3 DO9.
    sim.setInputValue(1, 3, on);
    rig.clock.now += 100;
    ASSERT_TRUE(sim.step(100));
    EXPECT_EQ(VirtualBoard::snapshot(sim).digits, (std::vector<std::optional<std::uint8_t>>{3, 1}));
    rig.clock.now += 300;
    // The clock moves on without a step. Digit 0 expires by time alone, while digit 1 is still
    // driven and stays.
    EXPECT_EQ(VirtualBoard::snapshot(sim).digits,
              (std::vector<std::optional<std::uint8_t>>{std::nullopt, 1}));
}

} // namespace
} // namespace tarvik::testing
