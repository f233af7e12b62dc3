/*
 * Checks how a Builder turns variable rows, signal settings and JSON archives or alarms into
 * driver and logger objects. Small helpers make the rows and a fresh builder, and each test then
 * calls one builder method and compares named properties of the result. The builder also collects
 * Czech messages in its report, in the order the input is handled, so several tests compare the
 * whole list and depend on that order. Signals are addressed as module and pin, and come out as
 * the id of the matching row.
 */
#include "interchange/OrvaneKalmetBuilder.h"

#include "project/XmlNode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik {
namespace {

using nlohmann::json;
using OrvaneKalmetExport::Builder;

// The defaults matter to the driver test: a row with index 510 counts towards the integer matrix,
// while the rows given 3 or 512 there do not raise its size.
VariableRow row(std::int64_t id, std::int64_t module, std::int64_t visiblePin, std::string name,
                std::int64_t index = 510, std::int64_t rowIndex = 0) {
    VariableRow r;
    r.id = id;
    r.module = module;
    r.visiblePin = visiblePin;
    r.name = std::move(name);
    r.index = index;
    r.rowIndex = rowIndex;
    return r;
}

// The argument order differs from the constructor's: alarm sources come second here but last in
// Builder, since more tests need them than need settings. Arguments are moved in, so each call
// gives a builder with its own rows and an empty report.
std::unique_ptr<Builder> builder(std::vector<VariableRow> rows,
                                 std::vector<std::string> alarmSources = {},
                                 std::vector<OrvaneSignalSettings> settings = {}) {
    return std::make_unique<Builder>(std::move(rows), std::move(settings),
                                     OrvaneImportReport{{}, 0, 0, true}, std::move(alarmSources));
}

// Two rows share one name on purpose, so that field names collide, and their module order (3, 2,
// 4) differs from their id order.
std::vector<VariableRow> plantRows() {
    return {row(60, 3, 0, "Teplota kotle"), row(61, 2, 0, "Teplota kotle"), row(62, 4, 1, "Tlak")};
}

// Returns a reference into the logger, so the logger must live as long as the result is used. The
// static empty collection gives a valid reference when "Items" is absent or of another type.
const DfmValue::Collection& items(const DfmObject::Ptr& logger) {
    static const DfmValue::Collection none;
    const DfmValue* value = logger->property("Items");
    const auto* collection = value ? value->as<DfmValue::Collection>() : nullptr;
    return collection ? *collection : none;
}

TEST(KalmetLoggerTest, TheDriverTakesTheBoardAddressAndTheIntegerRows) {
    // The integer row count is the highest counted rowIndex plus one. In the second case 7 gives
    // 8, and the 40 at index 512 is left out. In the third case no row counts and the size stays
    // at 1, while the address "x" is not a number and falls back to 1.
    const struct {
        std::vector<XmlAttribute> attributes;
        std::vector<VariableRow> rows;
        std::int64_t station;
        std::string host;
        std::int64_t intRows;
    } cases[] = {
        {{}, {}, 1, "192.168.97.10", 1},
        {{{"PLC_ADDRESS", "5"}, {"HOST", "10.0.0.7"}},
         {row(1, 1, 0, "a", 510, 7), row(2, 1, 1, "b", 6, 3), row(3, 1, 2, "c", 512, 40)},
         5,
         "10.0.0.7",
         8},
        {{{"PLC_ADDRESS", "x"}}, {row(1, 1, 0, "a", 3, 2)}, 1, "192.168.97.10", 1},
    };
    for (const auto& c : cases) {
        const XmlNode communication("COMMUNICATION", c.attributes);
        // The builder is a temporary, so the driver is read after its builder is gone.
        const DfmObject::Ptr driver = builder(c.rows)->driverObject(communication);
        EXPECT_EQ(driver->name, "VizDrvQbNet");
        EXPECT_EQ(*driver->property("QbnConfig.Host"), DfmValue::string(c.host));
        const auto* matrices = driver->property("Variables")->as<DfmValue::Collection>();
        ASSERT_TRUE(matrices && matrices->size() == 3);
        for (const DfmProperties& matrix : *matrices) {
            EXPECT_EQ(matrix.at("Station"), DfmValue::integer(c.station));
        }
        EXPECT_EQ((*matrices)[0].at("RowCount"), DfmValue::integer(c.intRows));
        EXPECT_FALSE((*matrices)[1].contains("RowCount"));
        EXPECT_EQ((*matrices)[2].at("DataType"), DfmValue::ident("qbnFloatMtx"));
    }
}

TEST(KalmetLoggerTest, ArchivesLogEachSignalOnceUnderAFieldName) {
    auto b = builder(plantRows());
    const json logging = json::parse(
        R"({"signals": [{"module": 4, "pin": 1}, {"module": 9, "pin": 9}, {"pin": 1}]})");
    // "3.0" is listed twice but gives one item. "3..0" adds neither an item nor a message, unlike
    // "3.x" and "3.0.1". The last archive has no name and a number for its keys, yet it still gets
    // its own line in the report.
    const json logs = json::parse(R"([
        {"name": "Kotel", "keys": ["3.0", "3.0", "2:3.0", "4.1", "2.0", "3.x", "3.0.1", "3..0"],
         "period": 2},
        {"name": "Druhý", "keys": ["2.0"], "period": 2, "mode": "change", "keepDays": 30.9},
        {"keys": 5}])");
    const DfmObject::Ptr logger = b->loggerObject(&logging, logs, json::array());
    const auto& all = items(logger);
    ASSERT_EQ(all.size(), 3U);
    EXPECT_EQ(all[0].at("Signal"), DfmValue::integer(62));
    EXPECT_EQ(all[1].at("VizItem.Signal"), DfmValue::integer(60));
    // The name is upper-cased, loses its space and is cut to ten characters, the limit for a DBF
    // field name. The second "Teplota kotle" gives up its last character for a 2, so it stays
    // unique within the same ten.
    EXPECT_EQ(all[1].at("FieldName"), DfmValue::string("TEPLOTAKOT"));
    EXPECT_EQ(all[2].at("VizItem.Signal"), DfmValue::integer(61));
    EXPECT_EQ(all[2].at("FieldName"), DfmValue::string("TEPLOTAKO2"));
    EXPECT_EQ(*logger->property("ScanTime"), DfmValue::integer(2000));
    const auto skipped = [](const std::string& key) {
        return "Archiv „Kotel“: signál " + key +
               " Kalmet nezapíše (jiná stanice nebo ho program nepoužívá).";
    };
    EXPECT_EQ(b->report.lines,
              (std::vector<std::string>{
                  skipped("2:3.0"), skipped("3.x"), skipped("3.0.1"),
                  "Archiv „Kotel“ zapisuje ve Kalmetu logger (DBF po dnech).",
                  "Archiv „Druhý“ zapisuje ve Kalmetu logger (DBF po dnech); zápis při změně a "
                  "dobu uchování 30 dní Kalmet nemá.",
                  "Archiv „“ zapisuje ve Kalmetu logger (DBF po dnech)."}));
}

TEST(KalmetLoggerTest, TheShortestPeriodSetsTheScanTime) {
    // Periods are seconds and the scan time is milliseconds. 0.1 s would be 100 but is raised to
    // 250, while the message still shows 0,1. A period of 0 is passed over, so 0.3 wins with 300.
    // 1e300 is held at the largest 64-bit integer, and a change-mode archive or a period given as
    // text sets no scan time.
    const struct {
        const char* logs;
        std::optional<std::int64_t> scanTime;
        std::optional<std::string> line;
    } cases[] = {
        {R"([{"period": 1}, {"period": 0.1}])", 250,
         "Kalmet má jednu periodu loggeru, použita nejkratší (0,1 s)."},
        {R"([{"period": 2}, {"period": 2}])", 2000, std::nullopt},
        {R"([{"period": 2.5}, {"period": 0.3}, {"period": 0}])", 300,
         "Kalmet má jednu periodu loggeru, použita nejkratší (0,3 s)."},
        {R"([{"period": 1e300}])", 9223372036854775807, std::nullopt},
        {R"([{"mode": "change", "period": 1}, {"period": "2"}])", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto b = builder(plantRows());
        const DfmObject::Ptr logger = b->loggerObject(nullptr, json::parse(c.logs), json::array());
        const DfmValue* scan = logger->property("ScanTime");
        // Both sides become optionals, so a missing property compares equal to a missing
        // expectation without a null pointer being read.
        EXPECT_EQ(scan ? std::optional(*scan) : std::nullopt,
                  c.scanTime ? std::optional(DfmValue::integer(*c.scanTime)) : std::nullopt)
            << c.logs;
        const bool hasLine = std::find(b->report.lines.begin(), b->report.lines.end(),
                                       c.line.value_or("")) != b->report.lines.end();
        EXPECT_EQ(hasLine, c.line.has_value()) << c.logs;
    }
}

// The fractional pin 0.5 also discards the valid signal 4.1. An entry without a module, or one
// with no matching row, leaves the others in place, as the archive test shows.
TEST(KalmetLoggerTest, OneBadLoggedSignalDropsTheWholeList) {
    auto b = builder(plantRows());
    const json logging =
        json::parse(R"({"signals": [{"module": 4, "pin": 1}, {"module": 3, "pin": 0.5}]})");
    EXPECT_TRUE(items(b->loggerObject(&logging, json::array(), json::array())).empty());
}

TEST(KalmetLoggerTest, AlarmsBecomeLimitEventsOrAreReported) {
    OrvaneSignalSettings scaled = OrvaneSignalSettings::defaults({3, 0});
    scaled.k = 0.5;
    // Sources are matched to alarms by position: the second alarm is reported with "signál 3.0"
    // and the fifth with "Tlak". The sixth has no source and needs none, because it becomes an
    // event.
    auto b = builder(plantRows(), {"Kotel", "signál 3.0", "Tlak", "signál 3.0", "Tlak"}, {scaled});
    const json alarms = json::parse(R"([
        {"text": "Přehřátí {unit}", "unit": "°C", "op": ">", "value": 80,
         "binding": {"module": 3, "pin": 0}},
        {"id": "a2", "op": "=", "value": 2, "binding": {"module": 3, "pin": 0}},
        {"text": "Tlak", "limits": {"L": {"value": 10}, "HH": {"value": 90, "text": "Moc {unit}"},
                                   "H": {"text": "bez čísla"}},
         "unit": "bar", "binding": {"module": 4, "pin": 1}},
        {"text": "Jinde", "limits": {"H": {"value": 1.25}}, "binding": {"module": 3, "pin": 0, "station": "B"}},
        {"text": "Nic", "binding": {"module": 4, "pin": 1}},
        {"op": "≠", "value": 0, "binding": {"module": 4, "pin": 1.9}}])");
    const DfmValue::Collection events = b->alarmEventItems(alarms);
    ASSERT_EQ(events.size(), 4U);
    EXPECT_EQ(events[0].at("Style"), DfmValue::ident("tsHighLimit"));
    EXPECT_EQ(events[0].at("HLimit"), DfmValue::real(80));
    EXPECT_EQ(events[0].at("EventText"), DfmValue::string("Přehřátí °C"));
    EXPECT_EQ(events[0].at("VizItem.SignalK"), DfmValue::real(0.5));
    EXPECT_FALSE(events[0].contains("VizItem.SignalQ"));
    // The third alarm gives two events, HH before L. Its H has a text but no value, so it yields
    // nothing.
    EXPECT_EQ(events[1].at("HLimit"), DfmValue::real(90));
    EXPECT_EQ(events[1].at("Title"), DfmValue::string("Moc bar"));
    EXPECT_EQ(events[2].at("Style"), DfmValue::ident("tsLowLimit"));
    EXPECT_EQ(events[2].at("LLimit"), DfmValue::real(10));
    EXPECT_EQ(events[2].at("EventText"), DfmValue::string("Tlak (L)"));
    EXPECT_FALSE(events[2].contains("VizItem.SignalK"));
    // "Not equal to 0" is expressed as a high limit of 0.5. Pin 1.9 is cut to 1 and so finds row
    // 62.
    EXPECT_EQ(events[3].at("HLimit"), DfmValue::real(0.5));
    EXPECT_EQ(events[3].at("VizItem.Signal"), DfmValue::integer(62));
    EXPECT_EQ(events[3].at("EventText"), DfmValue::string(""));
    // The closing line counts alarms, not events: three alarms were converted into four events.
    // The alarm bound to station "B" is reported even though 3.0 exists locally.
    EXPECT_EQ(
        b->report.lines,
        (std::vector<std::string>{
            "Alarm „a2“ (signál 3.0 = 2) se do Kalmeta nepřenese, ve Kalmetu ho nastav znovu.",
            "Alarm „Jinde“ (signál 3.0: H 1,25) se do Kalmeta nepřenese, ve Kalmetu ho nastav "
            "znovu.",
            "Alarm „Nic“ (Tlak) se do Kalmeta nepřenese, ve Kalmetu ho nastav znovu.",
            "Alarmy (3) jsou ve Kalmetu události loggeru s mezí (okno Události…, F9); třídy, "
            "priority, potvrzování, zpoždění a hysterezi Kalmet nemá."}));
}

} // namespace
} // namespace tarvik
