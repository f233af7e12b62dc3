/*
 * Checks how report definitions are read from JSON and which stretch of time a report covers at a
 * given moment. The first tests feed Def::minutes, Def::list and the raw-value lookups with good
 * and bad input and pin the fallbacks. The period tests build definitions with Def::make and
 * compare OrvaneReportPeriod::period with expected instants in seconds since 1970. Ordinary days
 * get theirs from local(), the days of a clock change from fixed UTC seconds.
 */
#include "visualisation/OrvaneReportDef.h"
#include "visualisation/OrvaneReportPeriod.h"

#include <gtest/gtest.h>

#include <unicode/calendar.h>
#include <unicode/gregocal.h>

namespace tarvik {
namespace {

using nlohmann::json;
using Def = OrvaneReportDef;

// Empty pieces between colons are dropped, so "6::05" and ":6:05:" both leave 6 and 5, giving 6 *
// 60 + 5 = 365. Exactly two pieces must remain, made of digits alone: a sign, a blank or a letter
// refuses the text. An hour too large for an int also yields no value.
TEST(OrvaneReportDefTest, TimesAreHoursAndMinutesSplitAtColons) {
    const struct {
        const char* text;
        // Minutes after midnight, 0 to 1439; empty when the text is refused.
        std::optional<int> minutes;
    } cases[] = {
        {"6:05", 365}, {"06:05", 365}, {"6:5", 365}, {"6::05", 365}, {":6:05:", 365},
        {"00:00", 0},  {"23:59", 1439}, {"24:00", {}}, {"06:60", {}}, {"06:00:00", {}},
        {"6", {}},     {"-1:00", {}},  {"+6:00", {}}, {" 6:00", {}}, {"6:0x", {}},
        {"", {}},      {"99999999999:00", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Def::minutes(c.text), c.minutes) << c.text;
    }
}

// An entry without a non-empty string id is skipped, which drops the first four and leaves "d",
// "s" and "e". Any other bad field falls back on its own without costing the entry.
TEST(OrvaneReportDefTest, DefinitionsReadWithTheirDefaults) {
    const auto defs = Def::list(json::parse(R"([
        {"name": "no id"}, {"id": ""}, {"id": 5}, "x",
        {"id": "d", "name": "", "schedule": "Daily", "format": "PDF", "time": "24:00"},
        {"id": "s", "name": "Směny", "schedule": "shift", "time": "7:5", "format": "pdf",
         "shifts": ["06:00", 14, "25:00", "22:00"], "email": true,
         "items": [{"label": "bez klíče"}, {"key": "1.0", "agg": "MAX", "label": ""},
                   {"key": "tag:T", "agg": "count", "label": "Teplota"}, 3]},
        {"id": "e", "schedule": "daily", "email": "yes"}
    ])"));
    ASSERT_EQ(defs.size(), 3u);
    // An empty name becomes the id, "24:00" becomes "00:00", and "Daily" and "PDF" fall back to
    // Manual and Csv because raw values are case-sensitive.
    EXPECT_EQ(defs[0], Def::make("d", "d", Def::Schedule::Manual, "00:00", {}, {},
                                 Def::Format::Csv, false));
    // The time "7:5" is valid and keeps its spelling. Of the shifts, the number 14 and "25:00" go;
    // of the items, the one without a key and the bare 3 go. "MAX" is unknown and falls back to
    // Avg, and an empty label counts as none.
    EXPECT_EQ(defs[1], Def::make("s", "Směny", Def::Schedule::Shift, "7:5", {"06:00", "22:00"},
                                 {Def::Item{"1.0", std::nullopt, Def::Agg::Avg},
                                  Def::Item{"tag:T", "Teplota", Def::Agg::Count}},
                                 Def::Format::Pdf, true));
    EXPECT_EQ(defs[2].schedule, Def::Schedule::Daily);
    // Only a JSON boolean switches email on; the string "yes" does not.
    EXPECT_FALSE(defs[2].email);
    EXPECT_TRUE(Def::list(json::object()).empty());
    EXPECT_EQ(Def::make("x", std::nullopt, Def::Schedule::Manual, "", {}, {}, Def::Format::Csv,
                        false)
                  .name,
              "x");
}

TEST(OrvaneReportDefTest, RawValuesAndTitles) {
    // Going through the titles' own keys proves the round trip for each aggregate that has a
    // title; the size check below notices when one is lost.
    for (const auto& [agg, title] : Def::aggTitles()) {
        EXPECT_EQ(Def::aggFromRaw(Def::rawValue(agg)), agg);
        EXPECT_FALSE(title.empty());
    }
    EXPECT_EQ(Def::aggTitles().at(Def::Agg::Count), "Počet vzorků");
    EXPECT_EQ(Def::aggTitles().size(), 6u);
    EXPECT_EQ(Def::scheduleFromRaw("shift"), Def::Schedule::Shift);
    EXPECT_FALSE(Def::scheduleFromRaw("Shift"));
    EXPECT_EQ(Def::formatFromRaw("pdf"), Def::Format::Pdf);
    EXPECT_FALSE(Def::formatFromRaw("PDF"));
    EXPECT_FALSE(Def::aggFromRaw("mean"));
}

/// Seconds since 1970 of a local time in the zone.
double local(const char* zone, int year, int month, int day, int hour, int minute) {
    UErrorCode status = U_ZERO_ERROR;
    // The calendar adopts the zone and deletes it, hence release().
    icu::GregorianCalendar calendar(OrvaneReportPeriod::timeZone(zone).release(), status);
    calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    // Without clear() the milliseconds of the current moment would stay in the result and break
    // the exact comparisons.
    calendar.clear();
    // ICU counts months from 0, so March is passed as 2.
    calendar.set(year, month - 1, day, hour, minute, 0);
    return calendar.getTime(status) / 1000;
}

// A period ends at the latest boundary at or before now and starts at the one before it. At 05:59
// the 06:00 boundary has not come yet, so the daily period is still that of the day before; at
// 06:00 sharp it has.
TEST(OrvaneReportDefTest, PeriodRunsBetweenTheTwoLatestBoundaries) {
    const char* prague = "Europe/Prague";
    const auto daily = [](const char* time) {
        return Def::make("d", std::nullopt, Def::Schedule::Daily, time, {}, {}, Def::Format::Csv,
                         false);
    };
    const auto shifts = [](std::vector<std::string> times) {
        return Def::make("s", std::nullopt, Def::Schedule::Shift, "00:00", std::move(times), {},
                         Def::Format::Csv, false);
    };
    const auto at = [&](int day, int hour, int minute) {
        return local(prague, 2025, 3, day, hour, minute);
    };
    // Shift boundaries run on across midnight: at 03:00 the latest one is 22:00 of the day before.
    // With no valid shift, or with a manual report, the period is the last 86400 seconds up to
    // now, fractions of a second included.
    const struct {
        const char* label;
        Def def;
        double now;
        double from;
        double to;
    } cases[] = {
        {"daily at 08:00", daily("06:00"), at(5, 8, 0), at(4, 6, 0), at(5, 6, 0)},
        {"daily at 05:59", daily("06:00"), at(5, 5, 59), at(3, 6, 0), at(4, 6, 0)},
        {"daily at its boundary", daily("06:00"), at(5, 6, 0), at(4, 6, 0), at(5, 6, 0)},
        {"invalid time is midnight", daily("25:00"), at(5, 8, 0), at(4, 0, 0), at(5, 0, 0)},
        {"shifts at 15:00", shifts({"06:00", "14:00", "22:00"}), at(5, 15, 0), at(5, 6, 0),
         at(5, 14, 0)},
        {"shifts at 03:00", shifts({"06:00", "14:00", "22:00"}), at(5, 3, 0), at(4, 14, 0),
         at(4, 22, 0)},
        {"duplicate shifts", shifts({"14:00", "06:00", "06:00"}), at(5, 15, 0), at(5, 6, 0),
         at(5, 14, 0)},
        {"one shift is daily", shifts({"06:00"}), at(5, 8, 0), at(4, 6, 0), at(5, 6, 0)},
        {"no valid shift", shifts({}), at(5, 8, 0), at(5, 8, 0) - 86400, at(5, 8, 0)},
        {"manual", Def::make("m", std::nullopt, Def::Schedule::Manual, "06:00", {}, {},
                             Def::Format::Csv, false),
         at(5, 8, 0) + 0.25, at(5, 8, 0) + 0.25 - 86400, at(5, 8, 0) + 0.25},
    };
    for (const auto& c : cases) {
        const auto [from, to] = OrvaneReportPeriod::period(c.def, c.now, prague);
        EXPECT_EQ(from, c.from) << c.label;
        EXPECT_EQ(to, c.to) << c.label;
    }
}

TEST(OrvaneReportDefTest, BoundariesFollowDaylightSavingChanges) {
    const char* prague = "Europe/Prague";
    const auto daily = [](const char* time) {
        return Def::make("d", std::nullopt, Def::Schedule::Daily, time, {}, {}, Def::Format::Csv,
                         false);
    };
    // 2025-03-30 02:30 does not exist: that day's boundary is 03:00 (01:00 UTC).
    const double spring = 1743296400; // 2025-03-30 01:00 UTC
    auto [from, to] = OrvaneReportPeriod::period(daily("02:30"), spring + 3600, prague);
    EXPECT_EQ(to, spring);
    EXPECT_EQ(to - from, 86400 - 1800) << "the day before's 02:30 CET to 03:00 CEST";
    // One second before the moved boundary the previous day's 02:30 CET, 01:30 UTC, is still the
    // latest.
    std::tie(from, to) = OrvaneReportPeriod::period(daily("02:30"), spring - 1, prague);
    EXPECT_EQ(to, spring - 86400 + 1800);

    // 2025-10-26 02:30 happens twice: the first time (00:30 UTC) counts.
    const double autumn = 1761438600; // 2025-10-26 00:30 UTC
    std::tie(from, to) = OrvaneReportPeriod::period(daily("02:30"), autumn, prague);
    EXPECT_EQ(to, autumn);
    // Taking the second 02:30 would make this 25 hours.
    EXPECT_EQ(to - from, 86400);

    // A day of 23 and one of 25 hours.
    const double marchNoon = local(prague, 2025, 3, 30, 12, 0);
    std::tie(from, to) = OrvaneReportPeriod::period(daily("06:00"), marchNoon, prague);
    // From 05:00 UTC on the 29th to 04:00 UTC on the 30th.
    EXPECT_EQ(to - from, 23 * 3600);
    const double octoberNoon = local(prague, 2025, 10, 26, 12, 0);
    std::tie(from, to) = OrvaneReportPeriod::period(daily("06:00"), octoberNoon, prague);
    EXPECT_EQ(to - from, 25 * 3600);
}

} // namespace
} // namespace tarvik
