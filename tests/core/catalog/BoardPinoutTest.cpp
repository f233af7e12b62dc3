/*
 * Pins down how BoardPinout turns a project profile into a pin map and how that map translates
 * between block channels and physical pins. The first tests check map selection and the built-in
 * tables, the middle ones the texts shown for channels and the AI_PINS attribute of an analog
 * block, and the last ones the conversion of output levels. Projects, modules and a two-block
 * catalog are built in memory, so no catalog or project file is read. The level tests fill their
 * own small boards, so their numbers do not depend on a real board, except for a closing check on
 * the ESP8266.
 */
#include "catalog/BoardPinout.h"

#include "project/CatalogView.h"
#include "project/QvnModule.h"
#include "project/QvnProject.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tarvik {
namespace {

// These GUIDs link moduleOf to TwoBlockCatalog: a module carries one as an attribute, and the
// catalog turns it back into a block type.
constexpr const char* analogGuid = "{B0000000-0000-0000-0000-000000000001}";
constexpr const char* timerGuid = "{B0000000-0000-0000-0000-000000000002}";

// Just enough catalog to tell an 8xAI block from another one.
class TwoBlockCatalog : public CatalogView {
public:
    TwoBlockCatalog() {
        m_analog.guid = analogGuid;
        m_analog.type = "8xAI";
        m_timer.guid = timerGuid;
        m_timer.type = "Timer";
    }
    // An unknown GUID gives null, which the analogPins test relies on. The pointers lead to
    // members of this object, so they are valid only while the catalog lives.
    const BlockDef* block(std::string_view guid) const override {
        return guid == analogGuid ? &m_analog : guid == timerGuid ? &m_timer : nullptr;
    }
    const BlockDef* blockOfType(std::string_view type) const override {
        return type == "8xAI" ? &m_analog : type == "Timer" ? &m_timer : nullptr;
    }

private:
    BlockDef m_analog;
    BlockDef m_timer;
};

// A root element with nothing but PROFILE is enough here, because the profile is what selects the
// board.
QvnProject projectOn(const char* profile) {
    return QvnProject(XmlNode::make("QVN_PROJ", {{"PROFILE", profile}}));
}

// The vector is taken by value, so putting GUID in front of the caller's attributes does not touch
// the caller's list.
QvnModule moduleOf(const char* guid, std::vector<XmlAttribute> attributes = {}) {
    attributes.insert(attributes.begin(), {"GUID", guid});
    return QvnModule{XmlNode::make("MODULE", std::move(attributes))};
}

// A built-in map gets the uniqueness checks only if it is listed here, so a new board has to be
// added by hand.
const std::vector<const BoardPinout*>& builtInMaps() {
    static const std::vector<const BoardPinout*> maps = {
        &BoardPinout::braxoP(),   &BoardPinout::unoR3(),   &BoardPinout::zariZez(),
        &BoardPinout::unoR4(),    &BoardPinout::esp8266(), &BoardPinout::esp32(),
        &BoardPinout::microbit(), &BoardPinout::logo()};
    return maps;
}

TEST(BoardPinoutTest, ProfilesChooseTheirMaps) {
    // Comparing the address as well as the name shows that forProfile hands out the shared
    // built-in object and not a copy. Several profiles may lead to one map, and an unmatched one
    // such as "Arduino Mega" falls back to braxoP.
    struct Case {
        const char* profile;
        const BoardPinout* map;
        const char* name;
    };
    const Case cases[] = {
        {"Braxo-P", &BoardPinout::braxoP(), "Braxo-P"},
        {"Tarvik Uno", &BoardPinout::unoR3(), "Arduino UNO R3"},
        {"Tarvik Lambda", &BoardPinout::unoR3(), "Arduino UNO R3"},
        {"Tarvik ZariZez", &BoardPinout::zariZez(), "ZariZez"},
        {"Tarvik Kappa", &BoardPinout::zariZez(), "ZariZez"},
        {"Tarvik R4", &BoardPinout::unoR4(), "Arduino UNO R4"},
        {"Tarvik Sigma", &BoardPinout::unoR4(), "Arduino UNO R4"},
        {"Tarvik ESP8266", &BoardPinout::esp8266(), "ESP8266"},
        {"Tarvik Omega", &BoardPinout::esp8266(), "ESP8266"},
        {"ESP32-DevKit", &BoardPinout::esp32(), "ESP32"},
        {"Tarvik micro:bit", &BoardPinout::microbit(), "BBC micro:bit V2"},
        {"Siemens LOGO! 8", &BoardPinout::logo(), "Siemens LOGO! 12/24RCE"},
        {"LOGO!", &BoardPinout::logo(), "Siemens LOGO! 12/24RCE"},
        {"", &BoardPinout::braxoP(), "Braxo-P"},
        {"Arduino Mega", &BoardPinout::braxoP(), "Braxo-P"},
    };
    for (const Case& c : cases) {
        const BoardPinout& map = BoardPinout::forProfile(c.profile);
        EXPECT_EQ(&map, c.map) << c.profile;
        EXPECT_EQ(map.name, c.name) << c.profile;
    }
    // These compare the contents through the type's own operators, unlike the address comparison
    // above.
    EXPECT_EQ(BoardPinout::unoR3(), BoardPinout::unoR3());
    EXPECT_NE(BoardPinout::unoR3(), BoardPinout::unoR4());
}

TEST(BoardPinoutTest, BuiltInMapsHaveUniquePinsAndChannels) {
    for (const BoardPinout* map : builtInMaps()) {
        // The sets start empty for each board, and insert reports false in second for a repeated
        // value. Inputs and outputs are kept apart, because one pin may serve as DI0 and DO0 at
        // once.
        std::set<int> numbers, inputs, outputs, analogChannels, shared;
        for (const BoardPinout::Pin& p : map->pins) {
            EXPECT_TRUE(numbers.insert(p.number).second) << map->name << " pin " << p.number;
            if (p.di) {
                EXPECT_TRUE(inputs.insert(*p.di).second) << map->name << " DI" << *p.di;
            }
            if (p.dout) {
                EXPECT_TRUE(outputs.insert(*p.dout).second) << map->name << " DO" << *p.dout;
            }
        }
        for (const BoardPinout::AnalogInput& a : map->analog) {
            EXPECT_TRUE(analogChannels.insert(a.channel).second) << map->name << " AI" << a.channel;
        }
        // The key is the pin number and the value the analog channel. The map already keeps its
        // keys unique, so what needs checking is that channels do not repeat and that the pin
        // exists.
        for (const auto& [pinNumber, channel] : map->sharedAnalogPins) {
            EXPECT_TRUE(shared.insert(channel).second) << map->name << " shared AI" << channel;
            EXPECT_NE(map->pin(pinNumber), nullptr) << map->name << " shared pin " << pinNumber;
        }
        // A board without I²C leaves both lines empty, which is allowed; a line that is set must
        // name a pin of the map.
        for (std::optional<int> line : {map->sda, map->scl}) {
            if (line) {
                EXPECT_NE(map->pin(*line), nullptr) << map->name << " I²C pin " << *line;
            }
        }
    }
}

TEST(BoardPinoutTest, Esp32ChannelTables) {
    const BoardPinout& esp32 = BoardPinout::esp32();
    // The tables run from pin to channel, so {16, 0} means that GPIO16 carries DO0.
    EXPECT_EQ(esp32.outputChannelByPin(),
              (std::map<int, int>{
                  {16, 0}, {17, 1}, {18, 2}, {19, 3}, {21, 4}, {22, 5}, {23, 6}, {2, 7}}));
    EXPECT_EQ(
        esp32.inputChannelsByPin(),
        (std::map<int, int>{{13, 0}, {14, 1}, {27, 2}, {4, 3}, {5, 4}, {15, 5}, {12, 6}, {0, 7}}));
    EXPECT_EQ(esp32.sda, 21);
    EXPECT_EQ(esp32.scl, 22);
    EXPECT_EQ(esp32.adcReference, 3.1);
    EXPECT_EQ(esp32.supply, "+3,3V");
    // The index is the channel: AI0 reads GPIO36 and AI5 reads GPIO33. Six channels have a default
    // pin, so channel 6 gives no value.
    const int analogDefaults[] = {36, 39, 34, 35, 32, 33};
    for (int channel = 0; channel < 6; ++channel) {
        EXPECT_EQ(esp32.defaultAnalogPin(channel), analogDefaults[channel]) << channel;
    }
    EXPECT_EQ(esp32.defaultAnalogPin(6), std::nullopt);
    EXPECT_EQ(esp32.pinLabel(36), "GPIO36");
    // A pin number that is not in the map is shown bare, without the GPIO prefix.
    EXPECT_EQ(esp32.pinLabel(7), "7");
    EXPECT_EQ(esp32.analogLabel(2), "GPIO34");
    // Channel 7 has no default pin, so the label falls back to the channel's own name.
    EXPECT_EQ(esp32.analogLabel(7), "AI7");
    EXPECT_EQ(BoardPinout::braxoP().defaultAnalogPin(0), std::nullopt);
}

TEST(BoardPinoutTest, UnoR3CarriesTheWorkedPinData) {
    const BoardPinout& uno = BoardPinout::unoR3();
    // Pins 2 to 19 make 18 entries. ASSERT is needed because front and back are undefined on an
    // empty list.
    ASSERT_EQ(uno.pins.size(), 18u);
    EXPECT_EQ(uno.pins.front().number, 2);
    EXPECT_EQ(uno.pins.back().number, 19);
    const BoardPinout::Pin* d2 = uno.pin(2);
    ASSERT_NE(d2, nullptr);
    EXPECT_EQ(d2->label, "D2");
    EXPECT_EQ(d2->di, 0);
    EXPECT_TRUE(uno.activeLowInputs.contains(2));
    EXPECT_EQ(uno.pin(9)->dout, 1);
    // Pin 9 has hardware PWM and therefore no threshold, while 8, 12 and 13 lack it and can only
    // switch, at half of the range.
    EXPECT_FALSE(uno.pwmDigitalThreshold.contains(9));
    EXPECT_EQ(uno.pin(13)->dout, 5);
    EXPECT_EQ(uno.pin(13)->part, "LED L");
    EXPECT_EQ(uno.pwmDigitalThreshold, (std::map<int, int>{{8, 128}, {12, 128}, {13, 128}}));
    EXPECT_EQ(uno.pin(14)->label, "A0");
    // A0 is pin 14 and also feeds AI0, so the same pin appears as a digital and as an analog one.
    // A4 and A5 follow as pins 18 and 19, which carry the I²C lines.
    EXPECT_EQ(uno.sharedAnalogPins.at(14), 0);
    EXPECT_EQ(uno.pin(18)->label, "A4");
    EXPECT_EQ(uno.sda, 18);
    EXPECT_EQ(uno.scl, 19);
    EXPECT_EQ(uno.pin(1), nullptr);
    EXPECT_EQ(uno.supply, "+5V");
}

TEST(BoardPinoutTest, ChannelDescriptionsNameThePinOrPart) {
    // There are three kinds of result: the label of the pin or part, "nezapojeno" for a channel
    // the board does not wire, and the given text unchanged when it is no channel of that block
    // type. The block type picks the table: AO4 of an 8xPWM uses output channel 4, which on the
    // ESP32 is GPIO21, whereas AO1 of a 2xAO is GPIO26.
    struct Case {
        const BoardPinout* map;
        const char* blockType;
        const char* channel;
        const char* text;
    };
    const Case cases[] = {
        {&BoardPinout::esp32(), "8xDI", "DI0", "GPIO13"},
        {&BoardPinout::esp32(), "8xDO", "DO7", "GPIO2"},
        {&BoardPinout::esp32(), "8xDO", "DO8", "nezapojeno"},
        {&BoardPinout::esp32(), "8xPWM", "AO4", "GPIO21"},
        {&BoardPinout::esp32(), "8xAI", "AI1", "GPIO39"},
        {&BoardPinout::esp32(), "8xAI", "AI6", "nezapojeno"},
        {&BoardPinout::esp32(), "2xAO", "AO1", "GPIO26"},
        {&BoardPinout::esp32(), "2xAO", "AO2", "nezapojeno"},
        {&BoardPinout::esp32(), "8xDO", "En", "En"},   // not a channel
        {&BoardPinout::esp32(), "8xDI", "DO0", "DO0"}, // another block's label
        {&BoardPinout::esp32(), "8xDI", "DI0x", "DI0x"},
        {&BoardPinout::esp32(), "Timer", "DI0", "DI0"},
        {&BoardPinout::braxoP(), "8xDI", "DI3", "DI3"}, // the school board keeps labels
        {&BoardPinout::braxoP(), "2xAO", "AO5", "AO5"},
        {&BoardPinout::zariZez(), "8xDO", "DO0", "D13 (L1)"},
        {&BoardPinout::zariZez(), "8xDI", "DI2", "S3 (A5)"},
        {&BoardPinout::zariZez(), "8xDI", "DI7", "nezapojeno"},
        {&BoardPinout::zariZez(), "8xAI", "AI0", "A0 (potenciometr)"},
        {&BoardPinout::zariZez(), "8xAI", "AI1", "nezapojeno"},
        {&BoardPinout::zariZez(), "8xPWM", "AO0", "D13 (L1)"},
        {&BoardPinout::unoR3(), "8xPWM", "AO0", "D8"},         // switches at 128
        {&BoardPinout::unoR4(), "8xPWM", "AO0", "nezapojeno"}, // never switches
        {&BoardPinout::unoR4(), "8xPWM", "AO1", "D9"},
        {&BoardPinout::unoR3(), "8xAI", "AI4", "A4"},
        {&BoardPinout::unoR3(), "2xAO", "AO0", "nezapojeno"},
        {&BoardPinout::microbit(), "8xDI", "DI0", "P5 (tlačítko A)"},
        {&BoardPinout::microbit(), "8xDI", "DI2", "dotykové logo"},
        {&BoardPinout::microbit(), "8xAI", "AI3", "světlo"},
        {&BoardPinout::microbit(), "8xDO", "DO7", "LED uprostřed displeje"},
        {&BoardPinout::esp8266(), "8xDO", "DO4", "D4 (modrá LED)"},
        {&BoardPinout::logo(), "8xDI", "DI7", "I8"},
        {&BoardPinout::logo(), "8xDO", "DO3", "Q4"},
        {&BoardPinout::logo(), "8xDO", "DO4", "nezapojeno"},
        {&BoardPinout::logo(), "8xAI", "AI0", "I7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.map->channelDescription(c.blockType, c.channel), c.text)
            << c.map->name << " " << c.blockType << " " << c.channel;
    }
}

TEST(BoardPinoutTest, ChannelDescriptionFollowsTheBlocksAnalogPins) {
    const BoardPinout& esp32 = BoardPinout::esp32();
    // The list is read by position: AI0 takes 4, AI1 takes -1, which means not connected, and AI2
    // takes x, which is no number and counts as not connected too.
    const QvnModule chosen = moduleOf(analogGuid, {{"AI_PINS", "4,-1,x"}});
    const QvnModule defaults = moduleOf(analogGuid);
    EXPECT_EQ(esp32.channelDescription("8xAI", "AI0", chosen), "GPIO4");
    EXPECT_EQ(esp32.channelDescription("8xAI", "AI1", chosen), "nezapojeno");
    EXPECT_EQ(esp32.channelDescription("8xAI", "AI2", chosen), "nezapojeno");
    // AI7 lies past the end of the stored list and AI9 past the block's eight channels; both read
    // as not connected instead of falling back to a default.
    EXPECT_EQ(esp32.channelDescription("8xAI", "AI7", chosen), "nezapojeno");
    EXPECT_EQ(esp32.channelDescription("8xAI", "AI9", chosen), "nezapojeno");
    // Without the attribute the board's defaults apply, hence GPIO36.
    EXPECT_EQ(esp32.channelDescription("8xAI", "AI0", defaults), "GPIO36");
    // AI_PINS concerns analog inputs only, so a digital channel keeps its normal pin.
    EXPECT_EQ(esp32.channelDescription("8xDI", "DI0", chosen), "GPIO13");
    // Boards without configurable analog pins ignore the attribute.
    EXPECT_EQ(BoardPinout::unoR3().channelDescription("8xAI", "AI0", chosen), "A0");
}

TEST(BoardPinoutTest, AnalogPinsReadAndWriteTheBlocksChoice) {
    const TwoBlockCatalog catalog;
    const QvnProject esp = projectOn("ESP32");
    using Pins = std::vector<std::optional<int>>;
    // Eight entries, one per channel of the block; the last two have no default pin.
    const Pins defaults = {36, 39, 34, 35, 32, 33, std::nullopt, std::nullopt};

    struct ReadCase {
        std::optional<std::string> stored;
        Pins pins;
    };
    // A present attribute replaces the defaults completely. Blanks around a number are accepted,
    // while abc, an empty entry and 2.5 leave their channel unconnected without shifting the later
    // ones, so 0 still lands on channel 6. Short lists are padded to eight and a ninth entry is
    // dropped.
    const ReadCase reads[] = {
        {std::nullopt, defaults},
        {"13,-1, 14 ,abc,,2.5,0",
         {13, std::nullopt, 14, std::nullopt, std::nullopt, std::nullopt, 0, std::nullopt}},
        {"1,2,3,4,5,6,7,8,9", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"", Pins(8)},
    };
    for (const ReadCase& c : reads) {
        const QvnModule module = moduleOf(analogGuid);
        // An empty optional leaves the attribute absent, which is what selects the defaults.
        module.node->setAttribute(c.stored, "AI_PINS");
        EXPECT_EQ(BoardPinout::analogPins(module, catalog, esp), c.pins)
            << c.stored.value_or("(none)");
    }
    // The outer optional is empty when no choice applies: the block is not analog, its GUID is
    // unknown, or the board has no configurable analog pins. An empty entry inside the list means
    // a single unconnected channel.
    EXPECT_EQ(BoardPinout::analogPins(moduleOf(timerGuid), catalog, esp), std::nullopt);
    EXPECT_EQ(BoardPinout::analogPins(moduleOf("{unknown}"), catalog, esp), std::nullopt);
    EXPECT_EQ(BoardPinout::analogPins(moduleOf(analogGuid), catalog, projectOn("Tarvik Uno")),
              std::nullopt);

    struct WriteCase {
        Pins pins;
        std::optional<std::string> stored;
    };
    // A choice equal to the defaults is stored as no attribute at all. The list is brought to
    // eight entries before that comparison, so an extra ninth pin makes no difference. Any other
    // choice is written out in full, with -1 for unconnected channels.
    const WriteCase writes[] = {
        {defaults, std::nullopt},
        {{36, 39, 34, 35, 32, 33}, std::nullopt}, // missing entries are not connected
        {{36, 39, 34, 35, 32, 33, std::nullopt, std::nullopt, 5}, std::nullopt},
        {{36, 39, 34, 35, 32, 33, 25}, "36,39,34,35,32,33,25,-1"},
        {{}, "-1,-1,-1,-1,-1,-1,-1,-1"},
        {{std::nullopt, 39, 34, 35, 32, 33}, "-1,39,34,35,32,33,-1,-1"},
    };
    for (const WriteCase& c : writes) {
        // Starting from "old" proves that the defaults remove an existing attribute and do not
        // merely skip writing.
        const QvnModule module = moduleOf(analogGuid, {{"AI_PINS", "old"}});
        BoardPinout::setAnalogPins(module, c.pins, esp);
        EXPECT_EQ(module.node->attribute("AI_PINS"), c.stored) << c.stored.value_or("(none)");
        if (c.stored) {
            Pins expected = c.pins;
            // Pads or cuts the list as the writer does, so that the round trip can be compared.
            expected.resize(8);
            EXPECT_EQ(BoardPinout::analogPins(module, catalog, esp), expected);
        }
    }
}

TEST(BoardPinoutTest, EffectiveLevelAppliesThresholds) {
    BoardPinout board;
    // A level below the threshold becomes 0 and one at or above it 255, so 127 on pin 1 gives 0
    // and 128 gives 255. Thresholds above 255 cannot be reached, and such pins give no level even
    // for 255. A pin without a threshold passes its value through, as pin 5 does with 77.
    board.pwmDigitalThreshold = {{1, 128}, {2, 255}, {3, 256}, {4, 1000}};
    struct Case {
        int value;
        int pin;
        std::optional<int> level;
    };
    const Case cases[] = {
        {127, 1, 0}, {128, 1, 255}, {255, 1, 255},          {0, 1, 0},
        {254, 2, 0}, {255, 2, 255}, {255, 3, std::nullopt}, {0, 4, std::nullopt},
        {77, 5, 77}, {0, 5, 0},     {255, 5, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(board.effectiveLevel(c.value, c.pin), c.level) << c.value << " on " << c.pin;
    }
}

TEST(BoardPinoutTest, PinLevelsReindexFoldPwmAndInvert) {
    BoardPinout board;
    // The fields are the pin number, label, DI channel, DO channel and part. From pin 39 on,
    // number and channel differ, so mixing them up would show.
    board.pins = {{0, "A", 0, 0, std::nullopt},
                  {1, "B", std::nullopt, 1, std::nullopt},
                  {2, "C", std::nullopt, 2, std::nullopt},
                  {3, "D", std::nullopt, 3, std::nullopt},
                  {4, "E", std::nullopt, 4, std::nullopt},
                  {5, "F", std::nullopt, 5, std::nullopt},
                  {6, "G", std::nullopt, 6, std::nullopt},
                  {39, "H", 1, 7, std::nullopt},
                  {40, "I", 2, 8, std::nullopt}};
    board.activeLow = {0, 5, 6};
    board.pwmDigitalThreshold = {{3, 128}, {4, 256}};
    VirtualBoard::Snapshot levels;
    // These lists are indexed by channel: dout[7] belongs to pin 39 and dout[8] to pin 40.
    levels.di = {true, false, true};
    levels.dout = {true, false, std::nullopt, false, false, std::nullopt, false, true, true};
    levels.pwm = {std::nullopt, 10, 0, 127, 255, std::nullopt, 5, std::nullopt, 1};
    levels.ai[2] = 7;
    levels.segments[3] = "12";

    const VirtualBoard::Snapshot byPin = board.pinLevels(levels);
    // Indexing by pin covers 0 to 39, so pin 40 is dropped although its channel has a level.
    // ASSERT guards the direct indexing below.
    ASSERT_EQ(byPin.di.size(), 40u);
    ASSERT_EQ(byPin.dout.size(), 40u);
    // Only di and dout are re-indexed; the other parts stay by channel.
    EXPECT_EQ(byPin.pwm, levels.pwm);
    EXPECT_EQ(byPin.ai, levels.ai);
    EXPECT_EQ(byPin.segments, levels.segments);
    struct Case {
        int pin;
        std::optional<bool> dout;
    };
    // PWM is folded in before the inversion. On pin 6 the low level is raised by PWM 5 and then
    // inverted to low; inverting first would end high.
    const Case cases[] = {
        {0, false},        // high, active low
        {1, true},         // low but PWM 10 > 0
        {2, false},        // missing, PWM 0
        {3, false},        // PWM 127 below the threshold 128
        {4, false},        // threshold 256: PWM ignored, level stays low
        {5, std::nullopt}, // nothing to invert
        {6, false},        // PWM 5 makes it high, then active low
        {39, true},        {10, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(byPin.dout[static_cast<std::size_t>(c.pin)], c.dout) << c.pin;
    }
    // Pin 0 is active low, yet its input stays true, because activeLow applies to outputs.
    EXPECT_EQ(byPin.di[0], true);
    // Taken from input channel 1, which pin 39 carries.
    EXPECT_EQ(byPin.di[39], false);
    EXPECT_EQ(byPin.di[1], std::nullopt);

    // The ESP8266's blue LED on GPIO2 lights while its channel is low.
    VirtualBoard::Snapshot esp;
    // The level goes in at channel 4 and comes out at pin number 2.
    esp.dout = {std::nullopt, std::nullopt, std::nullopt, std::nullopt, false};
    EXPECT_EQ(BoardPinout::esp8266().pinLevels(esp).dout[2], true);
    esp.dout[4] = true;
    EXPECT_EQ(BoardPinout::esp8266().pinLevels(esp).dout[2], false);
}

} // namespace
} // namespace tarvik
