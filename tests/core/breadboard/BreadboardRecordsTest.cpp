/*
 * Fixes the records a breadboard is made of, from parts and cables down to holes and cable
 * sources, together with their JSON form. Records come from make or module with defaults filled
 * in, go through BreadboardJson::write and come back through the matching read function. Reading
 * is strict about types, names and required keys and throws BreadboardFormatError, yet it lets
 * through unknown keys and null for an optional value. Raw names of kinds, colours and button
 * modes are part of the stored text, so renaming one would make saved records unreadable.
 */
#include "breadboard/BreadboardJson.h"
#include "breadboard/PlacedComponent.h"
#include "breadboard/PlcCable.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

using Hole = BreadboardHole;
using nlohmann::json;

// Upper case matters: reading brings ids to this form, and the tests compare against it.
constexpr const char* someId = "3F0C9A52-1B2D-4E5F-8A9B-0C1D2E3F4A5B";

TEST(BreadboardRecordsTest, ANewPartTakesTheDefaults) {
    const auto part =
        PlacedComponent::make(someId, ComponentKind::led, Hole::row("A", 1), Hole::row("A", 2));
    // A position in the resistor table, where entry 2 is 10 kΩ, not a value in ohms.
    EXPECT_EQ(part.resistanceIndex, 2);
    EXPECT_EQ(part.capacitanceIndex, 0);
    EXPECT_EQ(part.ledColor, LedColor::red);
    EXPECT_EQ(part.buttonMode, ButtonMode::momentary);
    EXPECT_EQ(part.temperatureCelsius, 25.0);
    EXPECT_EQ(part.wireColor, JumperColor::blue);
    EXPECT_FALSE(part.pin3 || part.pin4 || part.position || part.lux || part.humidity ||
                 part.distance);
    EXPECT_EQ(part.holes().size(), 2u);
    // lux is unset here, so 300 is a fallback applied on use and not stored in the part.
    EXPECT_EQ(part.effectiveLux(), 300);
}

TEST(BreadboardRecordsTest, ModulesArePlacedInOneRowWhereFourPinsFit) {
    // The four pins take neighbouring columns of one row: from C27 they reach C30, the last
    // column. From C28 the fourth pin would need column 31, so no module is made.
    const auto lcd = PlacedComponent::module(ComponentKind::lcdModule, Hole::row("C", 27));
    ASSERT_TRUE(lcd);
    EXPECT_EQ(lcd->holes(), (std::vector<Hole>{Hole::row("C", 27), Hole::row("C", 28),
                                               Hole::row("C", 29), Hole::row("C", 30)}));
    EXPECT_EQ(lcd->id.size(), 36u);
    EXPECT_FALSE(PlacedComponent::module(ComponentKind::lcdModule, Hole::row("C", 28)));
    // A rail hole is refused, as all holes of a rail are on one net, and so is a kind that isn't a
    // four-pin module.
    EXPECT_FALSE(PlacedComponent::module(ComponentKind::hcsr04, Hole::topPlus(3)));
    EXPECT_FALSE(PlacedComponent::module(ComponentKind::resistor, Hole::row("C", 3)));
}

TEST(BreadboardRecordsTest, KindTablesAgreeWithTheirPins) {
    EXPECT_EQ(allComponentKinds().size(), 19u);
    EXPECT_EQ(rawValue(ComponentKind::lcdModule), "LCD I\u00b2C");
    EXPECT_EQ(componentKindNamed("Relé modul"), ComponentKind::relay);
    // Lookup goes by exact text: the stored name starts with a capital, so the lower-case form
    // finds nothing.
    EXPECT_EQ(componentKindNamed("rezistor"), std::nullopt);
    int three = 0;
    for (ComponentKind kind : allComponentKinds()) {
        three += isThreePin(kind) ? 1 : 0;
        // Labels and the four-pin test have to agree for every kind, so a new kind needs both kept
        // in step. It also changes the total of 19, and the 7 if it has three pins.
        EXPECT_EQ(modulePinLabels(kind).size(), isFourPinModule(kind) ? 4u : 0u);
    }
    EXPECT_EQ(three, 7);
    EXPECT_EQ(modulePinLabels(ComponentKind::oledModule)[2], "SCL");
    EXPECT_EQ(forwardVoltage(LedColor::green), 2.2);
    EXPECT_EQ(rgb(JumperColor::black), (BreadboardRgb{0.15, 0.15, 0.15}));
}

TEST(BreadboardRecordsTest, CableSourcesHaveLabelsAndDefaultColours) {
    // The DIO colours fit a cycle of six, with DIO6 green again like DIO0.
    const struct {
        PlcPinSource source;
        JumperColor color;
        const char* label;
    } cases[] = {
        {PlcPinSource::dio(0), JumperColor::green, "DIO0"},
        {PlcPinSource::dio(5), JumperColor::white, "DIO5"},
        {PlcPinSource::dio(6), JumperColor::green, "DIO6"},
        {PlcPinSource::dio(13), JumperColor::yellow, "DIO13"},
        {PlcPinSource::ai(0), JumperColor::purple, "AI0"},
        {PlcPinSource::vcc(), JumperColor::red, "+5V"},
        {PlcPinSource::gnd(), JumperColor::black, "GND"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.source.defaultCableColor(), c.color) << c.label;
        EXPECT_EQ(c.source.label(), c.label);
        // Without a colour, make takes the default of the source; a colour passed explicitly, as
        // below, wins over it.
        EXPECT_EQ(PlcCable::make(someId, c.source, Hole::topPlus(1)).color, c.color);
    }
    EXPECT_EQ(PlcCable::make(someId, PlcPinSource::gnd(), Hole::topPlus(1), JumperColor::red).color,
              JumperColor::red);
}

TEST(BreadboardRecordsTest, RecordsWriteTheirStoredFormAndReadItBack) {
    const auto resistor = PlacedComponent::make(someId, ComponentKind::resistor, Hole::row("A", 5),
                                                Hole::row("A", 9));
    // The exact text is compared because saved layouts contain it. Keys come out in alphabetical
    // order, unset optionals such as pin3 and lux are left out, and 25.0 is written as 25. A hole
    // is an object whose single key names its case, with the letter under _0 and the column under
    // _1 for a row.
    EXPECT_EQ(
        BreadboardJson::write(resistor).dump(),
        std::string("{\"buttonMode\":\"Spínač (tlačítko)\",\"capacitanceIndex\":0,\"id\":\"") +
            someId +
            "\",\"isPressed\":false,\"isTransistorOn\":false,\"kind\":\"Rezistor\","
            "\"ledColor\":\"Červená\",\"pin1\":{\"row\":{\"_0\":\"A\",\"_1\":5}},"
            "\"pin2\":{\"row\":{\"_0\":\"A\",\"_1\":9}},\"resistanceIndex\":2,"
            "\"temperatureCelsius\":25,\"wireColor\":\"Modrá\"}");
    const auto cable =
        PlcCable::make(someId, PlcPinSource::dio(3), Hole::topMinus(1), JumperColor::blue);
    EXPECT_EQ(BreadboardJson::write(cable).dump(),
              std::string("{\"color\":\"Modrá\",\"hole\":{\"topMinus\":{\"_0\":1}},\"id\":\"") +
                  someId + "\",\"source\":{\"dio\":{\"_0\":3}}}");
    // A source without a number still carries an empty object.
    EXPECT_EQ(BreadboardJson::write(PlcPinSource::vcc()).dump(), "{\"vcc\":{}}");

    // The lower-case b has to come back as stored. 61.5 and -12.25 are exact in binary, so
    // comparing the whole record for equality is sound.
    auto dht = PlacedComponent::make(someId, ComponentKind::dht22, Hole::row("b", 1),
                                     Hole::bottomPlus(2), Hole::bottomMinus(3));
    dht.humidity = 61.5;
    dht.temperatureCelsius = -12.25;
    EXPECT_EQ(BreadboardJson::readComponent(BreadboardJson::write(dht)), dht);
    EXPECT_EQ(BreadboardJson::readComponent(BreadboardJson::write(resistor)).pin3, std::nullopt);
    EXPECT_EQ(BreadboardJson::readCable(BreadboardJson::write(cable)), cable);
}

TEST(BreadboardRecordsTest, ReadingAcceptsLowerCaseIdsNullOptionalsAndExtraKeys) {
    json stored = BreadboardJson::write(
        PlacedComponent::make(someId, ComponentKind::button, Hole::row("A", 1), Hole::row("A", 2)));
    // The same id as someId in lower case; it is expected back in upper case, so both spellings
    // end up as one id.
    stored["id"] = "3f0c9a52-1b2d-4e5f-8a9b-0c1d2e3f4a5b";
    stored["lux"] = nullptr;
    stored["extra"] = 1;
    stored["pin1"]["note"] = "x";
    const auto part = BreadboardJson::readComponent(stored);
    EXPECT_EQ(part.id, someId);
    EXPECT_EQ(part.lux, std::nullopt);
    EXPECT_EQ(part.pin1, Hole::row("A", 1));
}

TEST(BreadboardRecordsTest, DamagedRecordsFailAsAWhole) {
    const json part = BreadboardJson::write(
        PlacedComponent::make(someId, ComponentKind::led, Hole::row("A", 1), Hole::row("A", 2)));
    // The cases overwrite one key of a sound record. Nothing is converted: 0 isn't a flag, "2"
    // isn't an index and 2.5 isn't rounded. A hole must name exactly one known case and give all
    // its values. pin3 may be missing, but once present it must be a proper hole.
    const struct {
        const char* what;
        json change;
    } cases[] = {
        {"kind in other case", {{"kind", "led dioda"}}},
        {"kind unknown", {{"kind", "Laser"}}},
        {"index as text", {{"resistanceIndex", "2"}}},
        {"index not whole", {{"resistanceIndex", 2.5}}},
        {"flag as number", {{"isPressed", 0}}},
        {"bad id", {{"id", "not-a-uuid"}}},
        {"two hole cases", {{"pin1", {{"topPlus", {{"_0", 1}}}, {"topMinus", {{"_0", 1}}}}}}},
        {"no hole case", {{"pin1", {{"left", {{"_0", 1}}}}}}},
        {"row without column", {{"pin2", {{"row", {{"_0", "A"}}}}}}},
        {"hole as text", {{"pin3", "A1"}}},
    };
    for (const auto& c : cases) {
        json damaged = part;
        damaged.update(c.change);
        EXPECT_THROW(BreadboardJson::readComponent(damaged), BreadboardFormatError) << c.what;
    }
    json missing = part;
    // make fills in a wire colour by default, but reading doesn't, so a record without the key
    // fails.
    missing.erase("wireColor");
    EXPECT_THROW(BreadboardJson::readComponent(missing), BreadboardFormatError);
    try {
        BreadboardJson::readHole(json::object());
        // Reached only if nothing was thrown.
        FAIL();
    } catch (const BreadboardFormatError& error) {
        EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
    }
    // vcc has no number but still needs an object, so null fails; ai needs its number under _0.
    EXPECT_THROW(BreadboardJson::readSource(json{{"vcc", nullptr}}), BreadboardFormatError);
    EXPECT_THROW(BreadboardJson::readSource(json{{"ai", json::object()}}), BreadboardFormatError);
}

TEST(BreadboardRecordsTest, RealsThatJsonCannotCarryFailTheEncoding) {
    auto part = PlacedComponent::make(someId, ComponentKind::potentiometer, Hole::row("A", 1),
                                      Hole::row("A", 2), Hole::row("A", 3));
    part.position = std::nan("");
    // nlohmann::json would write NaN as null, which would read back as an unset position. Throwing
    // keeps that loss from going unnoticed.
    EXPECT_THROW(BreadboardJson::write(part), BreadboardEncodeError);
    EXPECT_EQ(BreadboardJson::real(0.25).dump(), "0.25");
    // Whole values lose their fraction, so -3.0 becomes -3. 1e300 is whole too but far beyond a
    // 64-bit integer, and it keeps the exponent form.
    EXPECT_EQ(BreadboardJson::real(-3.0).dump(), "-3");
    EXPECT_EQ(BreadboardJson::real(1e300).dump(), "1e+300");
}

} // namespace
} // namespace tarvik
