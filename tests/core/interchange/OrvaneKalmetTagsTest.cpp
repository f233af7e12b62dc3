/*
 * Checks how the tags of a JSON document become table rows, how references and log keys to them
 * turn into module and pin, and which Czech loss lines report the tags that have no value on the
 * other side. The tests parse a small document, build the tag table from it and compare the
 * outcome exactly, the order of the lines included. Reference tests go through one helper that
 * builds table, drivers and loss collector and returns value and lines together. The field name
 * tests need no document: they pass a set of used names from call to call, so their order matters.
 */
#include "interchange/OrvaneKalmetTags.h"
#include "interchange/KalmetFieldName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using nlohmann::json;
using namespace OrvaneKalmetHMI;

/// Resolves one value against the tags and devices of a document, with the loss lines.
struct Resolved {
    json value;
    std::vector<std::string> lines;
};

// The document must be a JSON object; without a "devices" key the drivers are built from an empty
// array. The resolver keeps reporting into the local loss collector, so both results are taken
// before the locals go out of scope.
Resolved resolve(const json& document, const json& value) {
    const TagTable tags = tagTable(document);
    const DeviceDrivers drivers = deviceDrivers(document.value("devices", json::array()));
    TagLosses losses;
    const TagResolver resolver(tags, drivers, losses);
    // Has to run before the lines are read, because the losses are collected while the value is
    // being resolved.
    json resolved = resolver.resolveReferences(value);
    return {std::move(resolved), losses.lines()};
}

// Expected for a tag that has a row but no usable module and pin: no source, an unknown source
// kind such as "web", or a plc source whose module is a text.
std::string internalLine(const std::string& name) {
    return "Tag " + name +
           " je interní (žije jen ve Orvanu); Kalmet interní proměnné nemá, "
           "prvky s ním jsou ve Kalmetu bez hodnoty.";
}

// The label names the driver of the tag's device: "S7", "Modbus", or "Modbus/S7" when the device
// is not in the document's list.
std::string foreignLine(const std::string& name, const std::string& label) {
    return "Tag " + name + " je z cizího zařízení (" + label +
           "); Kalmet ho nezná, prvky s ním jsou ve Kalmetu bez hodnoty.";
}

// Expected for a name without a table row, which includes a tag that is declared with an unknown
// type.
std::string missingLine(const std::string& name) {
    return "Tag " + name + " v tabulce tagů chybí, prvky s ním jsou ve Kalmetu bez hodnoty.";
}

// Of the five tags only Tank and Pump give rows. Tank yields just "Tank.level", since InfoT is not
// defined and the last member has no name; the second TankT is ignored, otherwise "Tank.other"
// would appear. Ghost has an unknown type, and the last two tags lack a name or a type.
TEST(OrvaneKalmetTagsTest, UserTypeTagsGiveOneRowPerBaseMember) {
    const json document = json::parse(R"({
        "types": [{"name": "TankT", "members": [
            {"name": "level", "type": "float", "unit": "m", "description": "Hladina"},
            {"name": "info", "type": "InfoT"}, {"type": "int"}]},
            {"name": "TankT", "members": [{"name": "other", "type": "int"}]}],
        "tags": [{"name": "Tank", "type": "TankT"},
                 {"name": "Ghost", "type": "NoSuchType"},
                 {"name": "Pump", "type": "bool", "source": {"kind": "plc", "module": 4.9, "pin": 1},
                  "unit": 5, "k": "2", "q": 1.5, "precision": 2.7},
                 {"type": "int"}, {"name": "NoType"}]})");
    const TagTable table = tagTable(document);
    ASSERT_EQ(table.size(), 2U);
    const Tag& level = table.at("Tank.level");
    // Tank declares no source, so its member row falls back to an internal one and has no binding.
    EXPECT_EQ(level.source, json({{"kind", "internal"}}));
    EXPECT_EQ(level.unit, "m");
    EXPECT_EQ(level.description, "Hladina");
    EXPECT_FALSE(level.binding());
    const Tag& pump = table.at("Pump");
    // Fractions are cut, not rounded: module 4.9 gives 4, and precision 2.7 below gives 2.
    EXPECT_EQ(pump.binding(), OrvaneBinding(4, 1));
    EXPECT_FALSE(pump.unit) << "a unit that is no text is absent";
    EXPECT_FALSE(pump.k) << "a scale that is no number is absent";
    EXPECT_EQ(pump.q, 1.5);
    EXPECT_EQ(pump.precision, 2);

    // Ghost is referenced twice but reported once, while both of its references are still
    // replaced. Pump resolves and leaves no line.
    const Resolved resolved = resolve(document, json::parse(R"([{"tag": "Tank.level"},
        {"tag": "Ghost"}, {"tag": "Ghost"}, {"tag": "Pump"}])"));
    EXPECT_EQ(resolved.value, json::parse(R"([{"unresolvedTag": "Tank.level"},
        {"unresolvedTag": "Ghost"}, {"unresolvedTag": "Ghost"}, {"module": 4, "pin": 1}])"));
    EXPECT_EQ(resolved.lines,
              (std::vector<std::string>{internalLine("Tank.level"), missingLine("Ghost")}));
}

// Tag "a" with member "b" expands to "a.b", the name the plain tag before it already has. The
// later row wins, so the binding is 2.3 and not 1.0.
TEST(OrvaneKalmetTagsTest, ALaterRowReplacesAnEarlierOfTheSameName) {
    const json document = json::parse(R"({
        "types": [{"name": "T", "members": [{"name": "b", "type": "int"}]}],
        "tags": [{"name": "a.b", "type": "int", "source": {"kind": "plc", "module": 1, "pin": 0}},
                 {"name": "a", "type": "T", "members": {"b": {"kind": "plc", "module": 2, "pin": 3}}}]})");
    EXPECT_EQ(tagTable(document).at("a.b").binding(), OrvaneBinding(2, 3));
}

// Device d1 is listed twice and its first driver counts, hence "S7"; d2 names no driver and is
// reported as "Modbus"; d9 is not listed at all.
TEST(OrvaneKalmetTagsTest, ReferencesResolveByTheirSource) {
    const json document = json::parse(R"({
        "devices": [{"id": "d1", "driver": "s7"}, {"id": "d1", "driver": "modbus"},
                    {"id": "d2"}],
        "tags": [
            {"name": "S7tag", "type": "int", "source": {"kind": "device", "device": "d1"}},
            {"name": "Mbtag", "type": "int", "source": {"kind": "device", "device": "d2"}},
            {"name": "Lost", "type": "int", "source": {"kind": "device", "device": "d9"}},
            {"name": "Remote", "type": "int", "source": {"kind": "plc", "module": 5, "pin": 2, "station": "B"}},
            {"name": "Halfplc", "type": "int", "source": {"kind": "plc", "module": "5", "pin": 2}},
            {"name": "Odd", "type": "int", "source": {"kind": "web"}}]})");
    // An object is replaced when "tag" is its sole key and holds a text. With a "label" beside it
    // the outer object stays and just the nested reference resolves; a number under "tag" is left
    // alone. Arrays are searched too, and their other elements stay as they are.
    const struct {
        const char* reference;
        const char* value;
    } cases[] = {
        {R"({"tag": "Remote"})", R"({"module": 5, "pin": 2, "station": "B"})"},
        {R"({"tag": "S7tag"})", R"({"unresolvedTag": "S7tag"})"},
        {R"({"tag": "Remote", "label": {"tag": "Remote"}})",
         R"({"tag": "Remote", "label": {"module": 5, "pin": 2, "station": "B"}})"},
        {R"({"tag": 5})", R"({"tag": 5})"},
        {R"({"items": [{"tag": "Halfplc"}, "text", 3]})",
         R"({"items": [{"unresolvedTag": "Halfplc"}, "text", 3]})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve(document, json::parse(c.reference)).value, json::parse(c.value))
            << c.reference;
    }
    const Resolved all = resolve(document, json::parse(R"([{"tag": "Odd"}, {"tag": "S7tag"},
        {"tag": "Mbtag"}, {"tag": "Lost"}, {"tag": "Halfplc"}, {"tag": "S7tag"}, {"tag": "Nope"}])"));
    // Lines are grouped as internal, foreign, missing, and within a group they follow the first
    // reference. Halfplc therefore moves ahead of S7tag although it is referenced later, and the
    // second S7tag adds nothing.
    EXPECT_EQ(all.lines,
              (std::vector<std::string>{internalLine("Odd"), internalLine("Halfplc"),
                                        foreignLine("S7tag", "S7"), foreignLine("Mbtag", "Modbus"),
                                        foreignLine("Lost", "Modbus/S7"), missingLine("Nope")}));
}

// A "tag:" key becomes "module.pin", with the station in front if there is one: "B:5.2". Keys of
// tags without a binding or a row are dropped and reported; other keys pass unchanged, and the
// order is kept.
TEST(OrvaneKalmetTagsTest, LogKeysOfTagsBecomeValueKeysOrAreDropped) {
    const json document = json::parse(R"({"tags": [
        {"name": "Remote", "type": "int", "source": {"kind": "plc", "module": 5, "pin": 2, "station": "B"}},
        {"name": "Local", "type": "int", "source": {"kind": "plc", "module": 3, "pin": 0}},
        {"name": "Inner", "type": "int"}]})");
    const TagTable tags = tagTable(document);
    const DeviceDrivers drivers;
    TagLosses losses;
    const TagResolver resolver(tags, drivers, losses);
    EXPECT_EQ(resolver.resolveLogKeys(json::parse(R"(["tag:Remote", "7.1", "tag:Inner",
        "tag:Local", "tag:Nope", "dev:x"])")),
              json::parse(R"(["B:5.2", "7.1", "3.0", "dev:x"])"));
    EXPECT_EQ(losses.lines(),
              (std::vector<std::string>{internalLine("Inner"), missingLine("Nope")}));
}

// Alpha and Beta share signal 1.0: Alpha names it because it sorts first, although Beta stands
// earlier in the document, and Beta still supplies the unit and scale Alpha lacks. Remote belongs
// to station B and gives no local signal.
TEST(OrvaneKalmetTagsTest, TheFirstTagInNameOrderNamesASignalAndLaysItsSettingsOver) {
    const json document = json::parse(R"({"tags": [
        {"name": "Beta", "type": "float", "source": {"kind": "plc", "module": 1, "pin": 0},
         "unit": "°C", "k": 0.1},
        {"name": "Alpha", "type": "float", "source": {"kind": "plc", "module": 1, "pin": 0}},
        {"name": "Gamma", "type": "float", "source": {"kind": "plc", "module": 2, "pin": 0},
         "unit": "", "description": "", "precision": 1},
        {"name": "Remote", "type": "int", "unit": "V",
         "source": {"kind": "plc", "module": 5, "pin": 2, "station": "B"}},
        {"name": "Empty", "type": "int", "unit": "", "source": {"kind": "plc", "module": 3, "pin": 0}}]})");
    OrvaneSignalSettings own = OrvaneSignalSettings::defaults({2, 0});
    own.unit = "bar";
    own.min = -1;
    own.max = 9;
    own.description = "Tlak";
    // A second entry for signal 2.0; the first one wins, so "Pa" must not show up in the result.
    OrvaneSignalSettings later = OrvaneSignalSettings::defaults({2, 0});
    later.unit = "Pa";
    const TagSignals signals = tagSignals(tagTable(document), {own, later});

    ASSERT_EQ(signals.tagOf.size(), 3U);
    EXPECT_EQ(signals.tagOf.at({1, 0}).name, "Alpha");
    EXPECT_EQ(signals.tagOf.at({2, 0}).name, "Gamma");
    EXPECT_FALSE(signals.tagOf.contains({5, 2, "B"}));

    OrvaneSignalSettings beta = OrvaneSignalSettings::defaults({1, 0});
    beta.unit = "°C";
    beta.k = 0.1;
    // Gamma's empty unit and description do not erase "bar" and "Tlak"; just its precision is laid
    // over.
    OrvaneSignalSettings gamma = own;
    gamma.precision = 1;
    const OrvaneSignalSettings empty = OrvaneSignalSettings::defaults({3, 0});
    // The settings come in tag name order, not by module: 1.0 (Alpha), 3.0 (Empty), 2.0 (Gamma).
    EXPECT_EQ(signals.settings, (std::vector<OrvaneSignalSettings>{beta, empty, gamma}));
}

// The rows share one set of used names, so reordering them changes the results. "Teplota kotle"
// folds to TEPLOTAKOTLE and is cut to ten characters; the repeat gives up its last character for a
// 2. A leading digit or an empty name gets an S, and "ł" is dropped while the underscore stays.
// TEPLOTAKO2 is taken by then, as is TEPLOTAKO3, so it ends as TEPLOTAKO4.
TEST(OrvaneKalmetTagsTest, FieldNamesAreFoldedCutAndCountedWithinTenCharacters) {
    KalmetNames used;
    const struct {
        const char* name;
        const char* field;
    } cases[] = {
        {"Teplota kotle", "TEPLOTAKOT"},
        {"Teplota kotle", "TEPLOTAKO2"},
        {"Teplota kotle", "TEPLOTAKO3"},
        {"1. patro", "S1PATRO"},
        {"", "S"},
        {"", "S2"},
        {"Čerpadlo", "CERPADLO"},
        {"Straße", "STRASSE"},
        {"ł_x", "_X"},
        {"123456789012", "S123456789"},
        {"TEPLOTAKO2", "TEPLOTAKO4"},
        {"ŽLUŤOUČKÝ kůň", "ZLUTOUCKYK"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fieldName(c.name, used), c.field) << c.name;
    }
}

// The first call returns the name itself and the second ends in 2, so the ninth ends in 9 and the
// tenth needs two digits. It then gives up one more letter to stay at ten characters.
TEST(OrvaneKalmetTagsTest, CountedNamesGrowTheirDigitsInsideTheLimit) {
    KalmetNames used;
    std::string last;
    for (int i = 0; i < 10; ++i) {
        last = fieldName("ABCDEFGHIJ", used);
    }
    EXPECT_EQ(last, "ABCDEFGH10");
    EXPECT_TRUE(used.contains("ABCDEFGHI9"));
}

} // namespace
} // namespace tarvik
