/*
 * Follows alarms from the project document to their events. OrvaneAlarmDef::list turns document
 * text into a flat list of definitions, and OrvaneAlarmTracker::step compares those with the
 * current values and returns what was raised or cleared. The tracker remembers raised and waiting
 * alarms between calls, so the order of steps within a test matters, and cases that must not
 * affect one another use a tracker of their own. Definitions are either parsed from JSON or filled
 * in by the helper def.
 */
#include "visualisation/OrvaneAlarmDef.h"
#include "visualisation/OrvaneAlarmTracker.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <limits>

namespace tarvik {
namespace {

using nlohmann::json;
using Values = std::map<std::string, std::optional<double>>;

// Wraps the sections in "doc", because list looks for them under that member of the project text.
std::vector<OrvaneAlarmDef> defsOf(const json& doc) {
    return OrvaneAlarmDef::list(json{{"doc", doc}}.dump());
}

// The key "1.0" is the one run supplies values for; a definition with another key would get no
// value there.
OrvaneAlarmDef def(const std::string& op, double value, double hysteresis = 0, double delay = 0) {
    OrvaneAlarmDef alarm;
    alarm.id = "a";
    alarm.text = "Hodnota {value} {unit}";
    alarm.key = "1.0";
    alarm.op = op;
    alarm.value = value;
    alarm.hysteresis = hysteresis;
    alarm.delay = delay;
    alarm.unit = "°C";
    return alarm;
}

/// The events of steps with the given values, one second apart, as "+" and "-" marks.
std::string run(OrvaneAlarmTracker& tracker, const std::vector<OrvaneAlarmDef>& defs,
                const std::vector<std::optional<double>>& values, double start = 0) {
    std::string marks;
    double now = start;
    for (const auto& value : values) {
        for (const auto& event : tracker.step(defs, Values{{"1.0", value}}, now)) {
            marks += event.raised ? "+" : "-";
        }
        // A dot closes each step and follows that step's events, so ".+." means nothing in the
        // first step and a raise in the second.
        marks += ".";
        now += 1;
    }
    return marks;
}

// Limits come out as HH, H, LL whatever their order in the document, and each brings its own
// comparison, so the entry's "=" has no effect. L is dropped because it has no value.
TEST(OrvaneAlarmDefTest, LimitsYieldOneDefinitionEachInTheirOrder) {
    const auto defs = defsOf(json::parse(R"({
        "alarms": [
            {"id": "t", "text": "Teplota", "binding": {"module": 3, "pin": 1}, "op": "=",
             "limits": {"LL": {"value": 5}, "L": {"text": 4}, "H": {"value": 80, "text": ""},
                        "HH": {"value": 95, "text": "Přehřátí", "class": "warning"}},
             "class": "kritická", "mail": true, "hysteresis": -2, "delay": -4},
            {"id": "u", "binding": {"station": "S2", "module": 3.9, "pin": 1},
             "limits": {"H": {"value": 1}}},
            {"id": "e", "binding": {"tag": "T"}, "limits": {}},
            {"id": "n", "binding": {"tag": "N"}, "limits": 4, "op": "≥", "value": 2,
             "level": "vlastní"}
        ],
        "alarmClasses": [{"id": "kritická", "priority": 2}]
    })"));
    // Three from "t", one from "u" and one from "n". The empty limits of "e" give nothing, while
    // the limits of "n" are no object, so its own op and value apply.
    ASSERT_EQ(defs.size(), 5u);
    const struct {
        const char* id;
        const char* text;
        const char* key;
        const char* op;
        double value;
        const char* level;
    } expected[] = {
        {"t.HH", "Přehřátí", "3.1", ">", 95, "warning"},
        {"t.H", "Teplota: mez H", "3.1", ">", 80, "alarm"},
        {"t.LL", "Teplota: mez LL", "3.1", "<", 5, "alarm"},
        {"u.H", "Hodnota: mez H", "S2:3.1", ">", 1, "alarm"},
        {"n", "", "tag:N", "≥", 2, "vlastní"},
    };
    // The expected texts show the fallbacks: a limit's own text, else the alarm's text with the
    // limit's name, else "Hodnota" with that name; an empty text counts as missing. A limit's
    // class goes before the alarm's, so HH is a warning although "kritická" gives an alarm.
    for (std::size_t i = 0; i < defs.size(); ++i) {
        EXPECT_EQ(defs[i].id, expected[i].id);
        EXPECT_EQ(defs[i].text, expected[i].text) << expected[i].id;
        EXPECT_EQ(defs[i].key, expected[i].key) << expected[i].id;
        EXPECT_EQ(defs[i].op, expected[i].op) << expected[i].id;
        EXPECT_EQ(defs[i].value, expected[i].value) << expected[i].id;
        EXPECT_EQ(defs[i].level, expected[i].level) << expected[i].id;
    }
    EXPECT_TRUE(defs[0].mail);
    // A negative hysteresis is taken by its size, so -2 becomes 2, whereas a negative delay
    // becomes no delay at all.
    EXPECT_EQ(defs[0].hysteresis, 2);
    EXPECT_EQ(defs[0].delay, 0);
    EXPECT_EQ(defs[0].scale, 1);
    EXPECT_EQ(defs[0].offset, 0);
    EXPECT_FALSE(defs[3].mail);
}

// Each case is one alarm entry with the key, level and unit it should lead to; a case without a
// key should produce no definition, and its other columns are not compared.
TEST(OrvaneAlarmDefTest, BindingsClassesAndUnits) {
    // The signal of module 4 has no pin, yet its unit V reaches the binding with pin -99: a signal
    // without a pin is matched as -99. A binding without a pin is refused instead.
    const json signals = json::parse(R"([{"module": 3, "pin": 1, "unit": "bar"},
                                         {"module": 4, "unit": "V"}, {"module": 5, "pin": 0}])");
    // Priorities map to levels: 2.7 gives alarm, 3 warning and 5 info. A class without a priority
    // leaves the entry's own level in force, and an unknown class without a level ends as alarm.
    const json classes = json::parse(R"([{"id": "p2", "priority": 2.7}, {"id": "p3", "priority": 3},
                                         {"id": "p5", "priority": 5}, {"id": "bez"}])");
    const struct {
        json entry;
        std::optional<std::string> key;
        std::string level;
        std::optional<std::string> unit;
    } cases[] = {
        {{{"binding", {{"module", 3}, {"pin", 1}}}}, "3.1", "alarm", "bar"},
        {{{"binding", {{"module", 4}}}}, std::nullopt, "", std::nullopt},
        {{{"binding", {{"module", 4}, {"pin", -99}}}}, "4.-99", "alarm", "V"},
        {{{"binding", {{"module", 5}, {"pin", 0}}}}, "5.0", "alarm", std::nullopt},
        {{{"binding", {{"station", 2}, {"module", 3}, {"pin", 1}}}}, std::nullopt, "", {}},
        {{{"binding", {{"tag", "T"}}}, {"unit", "kPa"}}, "tag:T", "alarm", "kPa"},
        {{{"binding", "3.1"}}, std::nullopt, "", {}},
        {{{"binding", {{"tag", "T"}}}, {"class", "warning"}}, "tag:T", "warning", {}},
        {{{"binding", {{"tag", "T"}}}, {"class", "p2"}}, "tag:T", "alarm", {}},
        {{{"binding", {{"tag", "T"}}}, {"class", "p3"}}, "tag:T", "warning", {}},
        {{{"binding", {{"tag", "T"}}}, {"class", "p5"}}, "tag:T", "info", {}},
        {{{"binding", {{"tag", "T"}}}, {"class", "bez"}, {"level", "x"}}, "tag:T", "x", {}},
        {{{"binding", {{"tag", "T"}}}, {"class", "nikde"}}, "tag:T", "alarm", {}},
    };
    for (const auto& c : cases) {
        // The members every alarm needs are added here, so a refused case can only be refused for
        // its binding.
        json entry = c.entry;
        entry["id"] = "a";
        entry["op"] = ">";
        entry["value"] = 1;
        const auto defs =
            defsOf(json{{"alarms", {entry}}, {"alarmClasses", classes}, {"signals", signals}});
        SCOPED_TRACE(entry.dump());
        if (!c.key) {
            EXPECT_TRUE(defs.empty());
            continue;
        }
        ASSERT_EQ(defs.size(), 1u);
        EXPECT_EQ(defs[0].key, *c.key);
        EXPECT_EQ(defs[0].level, c.level);
        EXPECT_EQ(defs[0].unit, c.unit);
    }
}

// The first expectation proves the base entry good, so the empty results after it come from the
// one thing changed: a stray number in the list, an object in place of the list, a missing id, a
// missing value.
TEST(OrvaneAlarmDefTest, UnreadableDocumentsGiveNoAlarms) {
    const json valid = {{"id", "a"}, {"binding", {{"tag", "T"}}}, {"op", ">"}, {"value", 1}};
    EXPECT_EQ(defsOf(json{{"alarms", {valid}}}).size(), 1u);
    EXPECT_TRUE(defsOf(json{{"alarms", {valid, 5}}}).empty()) << "the section counts as a whole";
    EXPECT_TRUE(defsOf(json{{"alarms", valid}}).empty());
    EXPECT_TRUE(defsOf(json{{"alarms", {{{"binding", {{"tag", "T"}}}, {"op", ">"}, {"value", 1}}}}})
                    .empty());
    EXPECT_TRUE(defsOf(json{{"alarms", {{{"id", "a"}, {"binding", {{"tag", "T"}}}, {"op", ">"}}}}})
                    .empty());
    // The last text holds "doc" as a string of JSON; it is not parsed a second time.
    for (const char* text : {"", "nonsense", "[]", R"({"doc": 5})", R"({"doc": "{}"})"}) {
        EXPECT_TRUE(OrvaneAlarmDef::list(text).empty()) << text;
    }
    // A fractional module taken as an integer, and one too large for it, read without harm.
    const auto defs = defsOf(
        json{{"alarms", {{{"id", "a"}, {"binding", {{"module", 1e300}, {"pin", -2.5}}}, {"op", ">"},
                          {"value", 1}}}}});
    ASSERT_EQ(defs.size(), 1u);
    // The module is held at 9·10^18, which still fits a signed 64-bit integer, and the pin is cut
    // toward zero, so -2.5 becomes -2.
    EXPECT_EQ(defs[0].key, "9000000000000000000.-2");
}

TEST(OrvaneAlarmTrackerTest, HysteresisRelaxesARaisedAlarm) {
    OrvaneAlarmTracker tracker;
    // Raised above 80, the alarm clears only once the value is no longer above 80 - 5 = 75: 76
    // keeps it, 75 clears it, and 80.5 raises it again.
    EXPECT_EQ(run(tracker, {def(">", 80, 5)}, {79, 81, 76, 75, 80.5}), ".+..-.+.");
    OrvaneAlarmTracker equal;
    // Equality takes no hysteresis: 2 clears the alarm although it lies within 5 of the limit.
    EXPECT_EQ(run(equal, {def("=", 1, 5)}, {0.5, 1, 2, 1}), ".+.-.+.");
    const struct {
        const char* op;
        double value;
        std::vector<std::optional<double>> values;
        const char* marks;
    } cases[] = {
        {"≠", 1, {1, 2, 1}, ".+.-."},
        {"<", 5, {5, 4, 6.5, 7}, ".+..-."},
        {"≥", 80, {79, 80, 78, 77}, ".+..-."},
        {"≤", 80, {81, 80, 82, 83}, ".+..-."},
        {"!", 1, {1, 100, -100}, "..."},
    };
    // With a hysteresis of 2, "<" 5 holds until 7, "≥" 80 down to and including 78, and "≤" 80 up
    // to and including 82. "≠" ignores the hysteresis, and an unknown operator never raises.
    for (const auto& c : cases) {
        OrvaneAlarmTracker own;
        EXPECT_EQ(run(own, {def(c.op, c.value, 2)}, c.values), c.marks) << c.op;
    }
}

// Steps are a second apart and the delay is 3 s. In the first run the wait starts at 0 and is over
// at 3, but that step has no usable value, so the raise comes at 4.
TEST(OrvaneAlarmTrackerTest, DelayRestartsWhenTheConditionBreaks) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    OrvaneAlarmTracker tracker;
    const auto delayed = def(">", 80, 0, 3);
    // Steps without a value neither raise nor restart the wait.
    EXPECT_EQ(run(tracker, {delayed}, {90, 90, std::nullopt, nan, 90}), "....+.");
    OrvaneAlarmTracker restarted;
    // The 70 at second 2 ends the first wait; the new one starts at 3 and raises at 6.
    EXPECT_EQ(run(restarted, {delayed}, {90, 90, 70, 90, 90, 90, 90}), "......+.");
    // Once raised, the alarm no longer waits, so its entry must be gone.
    EXPECT_TRUE(restarted.pending.empty());
}

TEST(OrvaneAlarmTrackerTest, SuppressionClearsAndValuesKeepState) {
    OrvaneAlarmDef alarm = def(">", 80);
    alarm.suppressKey = "9.0";
    OrvaneAlarmTracker tracker;
    // Time stands still at 0, which is fine as the alarm has no delay. Leaving the suppressor out
    // of the map is a different case from giving it no value, so both can be tried.
    const auto step = [&](std::optional<double> value, std::optional<double> suppressor,
                          bool withSuppressor = true) {
        Values values{{"1.0", value}};
        if (withSuppressor) {
            values["9.0"] = suppressor;
        }
        std::string marks;
        for (const auto& event : tracker.step({alarm}, values, 0)) {
            marks += event.raised ? "+" : "-";
        }
        return marks;
    };
    // The calls below build on one another: each starts from the state the previous one left.
    EXPECT_EQ(step(90, 0), "+");
    EXPECT_EQ(step(90, 1), "-");
    // NaN counts as suppressing: the value 90 would otherwise raise the alarm that the step before
    // cleared.
    EXPECT_EQ(step(90, std::numeric_limits<double>::quiet_NaN()), "");
    EXPECT_EQ(step(90, std::nullopt), "+") << "a suppressor without a value does not suppress";
    EXPECT_EQ(step(std::nullopt, 1), "") << "no value: the state stays";
    EXPECT_TRUE(tracker.on.count("a"));
    // A suppressor missing from the values does not suppress, so the alarm stays raised and there
    // is nothing to report.
    EXPECT_EQ(step(90, 0, false), "");

    // A definition that leaves the list is forgotten without an event.
    EXPECT_TRUE(tracker.step({}, Values{{"1.0", 90}}, 0).empty());
    // State left behind here would keep a later definition with the same id from raising.
    EXPECT_TRUE(tracker.on.empty());
}

TEST(OrvaneAlarmTrackerTest, MessagesCarryTheCzechValueAndUnit) {
    OrvaneAlarmDef alarm = def(">", 0);
    const struct {
        double x;
        const char* text;
    } cases[] = {{3.14159, "Hodnota 3,14 °C"},
                 {2, "Hodnota 2 °C"},
                 {-1234.5, "Hodnota -1234,5 °C"},
                 {0.004, "Hodnota 0 °C"}};
    // Values are rounded to two decimals, lose trailing zeros and use a decimal comma without
    // grouping, so 0.004 reads as 0.
    for (const auto& c : cases) {
        EXPECT_EQ(alarm.message(c.x), c.text);
    }
    // Without a unit its placeholder vanishes, and every {value} in the text is replaced, not just
    // the first.
    alarm.unit.reset();
    alarm.text = "{value}{unit}/{value}";
    EXPECT_EQ(alarm.message(1.5), "1,5/1,5");

    OrvaneAlarmTracker tracker;
    alarm.scale = 10;
    alarm.offset = 1;
    alarm.text = "Tlak {value}";
    // The text shows the scaled value: 0.314159 * 10 + 1 = 4.14159, written as 4,14. The event's
    // own definition carries the finished message in place of the template.
    const auto events = tracker.step({alarm}, Values{{"1.0", 0.314159}}, 0);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].raised);
    EXPECT_EQ(events[0].def.text, "Tlak 4,14");
    EXPECT_EQ(events[0].def.id, "a");
}

} // namespace
} // namespace tarvik
