/*
 * Checks how scheduled tasks are read from JSON and when they fire. OrvaneTask::fromJson turns an
 * object into a trigger and an action, and OrvaneScheduler::due takes tasks, a moment in seconds,
 * a time zone and a value lookup and returns the tasks due. A scheduler remembers earlier calls,
 * both what has fired and what a trigger last saw, so most scenarios begin with a fresh one and
 * call it in rising time.
 */
#include "visualisation/OrvaneScheduler.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using nlohmann::json;

constexpr const char* prague = "Europe/Prague";
constexpr double monday = 1740956400;        // 2025-03-03 00:00 in Prague, a Monday
constexpr double springForward = 1743289200; // 2025-03-30 00:00, 02:00 becomes 03:00
constexpr double fallBack = 1761429600;      // 2025-10-26 00:00, 03:00 becomes 02:00
constexpr double minute = 60;
constexpr double hour = 3600;
// These are fixed lengths in seconds, not calendar units. The day starting at springForward lasts
// 23 hours, so adding day to it lands at 01:00 on the following date.
constexpr double day = 86400;

// ASSERT cannot be used in a function that returns a value, so a failed read is reported by EXPECT
// and a placeholder task is returned. This avoids reading an empty optional.
OrvaneTask task(const char* text) {
    auto read = OrvaneTask::fromJson(json::parse(text));
    EXPECT_TRUE(read) << text;
    return read ? *read : OrvaneTask{"", "", OrvaneTask::At{}, OrvaneTask::Report{}};
}

/// The moments at which the scheduler fires the task when called every step from from to to.
std::vector<double> firings(OrvaneScheduler& scheduler, const OrvaneTask& task, double from,
                            double to, double step, const OrvaneScheduler::Value& value = {}) {
    // The recorded moment is that of the call, not the planned time, so the step limits how exact
    // a result can be. The end is included, and the same scheduler is used throughout so that its
    // memory carries over.
    std::vector<double> at;
    for (double now = from; now <= to; now += step) {
        if (!scheduler.due({task}, now, prague, value).empty()) {
            at.push_back(now);
        }
    }
    return at;
}

TEST(OrvaneTaskTest, TasksAreReadAsTheDocumentWritesThem) {
    using At = OrvaneTask::At;
    using Change = OrvaneTask::Change;
    // Times are kept as minutes after midnight: 8:05 is 8 * 60 + 5 = 485. In the day list 5.9 is
    // cut to 5, duplicates stay, and entries outside 1 to 7 or not numeric are dropped. A list
    // that is not an array counts as no list. An invalid time falls back to a change key if there
    // is one. An unknown op loses its value too, while a known op without a value compares with 0.
    const struct {
        const char* text;
        std::optional<OrvaneTask::When> when;
    } cases[] = {
        {R"({"id":"a","when":{"at":"8:05"},"do":{"report":"r"}})", At{485, {}}},
        {R"({"id":"a","when":{"at":"08:00","days":[1,5,5.9,0,8,"x",-1]},"do":{"report":"r"}})",
         At{480, {1, 5, 5}}},
        {R"({"id":"a","when":{"at":"08:00","days":"1"},"do":{"report":"r"}})", At{480, {}}},
        {R"({"id":"a","when":{"at":"24:00"},"do":{"report":"r"}})", std::nullopt},
        {R"({"id":"a","when":{"at":"7:60"},"do":{"report":"r"}})", std::nullopt},
        {R"({"id":"a","when":{"at":"12"},"do":{"report":"r"}})", std::nullopt},
        {R"({"id":"a","when":{"at":"12","change":"1.0"},"do":{"report":"r"}})",
         Change{"1.0", std::nullopt, std::nullopt}},
        {R"({"id":"a","when":{"change":"1.0","op":">=","value":4},"do":{"report":"r"}})",
         Change{"1.0", ">=", 4}},
        {R"({"id":"a","when":{"change":"1.0","op":"!="},"do":{"report":"r"}})",
         Change{"1.0", "!=", 0}},
        {R"({"id":"a","when":{"change":"1.0","op":"=>","value":4},"do":{"report":"r"}})",
         Change{"1.0", std::nullopt, std::nullopt}},
        {R"({"id":"a","when":{"change":""},"do":{"report":"r"}})", std::nullopt},
        {R"({"id":"","when":{"change":"1.0"},"do":{"report":"r"}})", std::nullopt},
        {R"({"id":"a","when":{"change":"1.0"},"do":{"write":"1.0"}})", std::nullopt},
        {R"({"id":"a","when":{"change":"1.0"},"do":{}})", std::nullopt},
        {R"({"id":"a","when":"08:00","do":{"report":"r"}})", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = OrvaneTask::fromJson(json::parse(c.text));
        EXPECT_EQ(read.has_value(), c.when.has_value()) << c.text;
        if (read && c.when) {
            EXPECT_EQ(read->when, *c.when) << c.text;
        }
    }
    // With both actions present, a write wins if its value is a number. The next task gives the
    // value as a string, so the write is not usable and the report is taken instead.
    const auto write = task(R"({"id":"a","name":"","when":{"change":"1.0"},
        "do":{"write":"kotel:1.0","value":2.5,"report":"r"}})");
    EXPECT_EQ(write.name, "a") << "an empty name gives the id";
    EXPECT_EQ(write.action, OrvaneTask::Do(OrvaneTask::Write{"kotel:1.0", 2.5}));
    const auto report = task(R"({"id":"a","name":"Ranní","when":{"change":"1.0"},
        "do":{"write":"1.0","value":"2","report":"r"}})");
    EXPECT_EQ(report.action, OrvaneTask::Do(OrvaneTask::Report{"r"}));
    EXPECT_EQ(report.name, "Ranní");
    // Entries that cannot be read are skipped without spoiling the rest: the number 3 and the
    // incomplete b go, leaving two tasks.
    EXPECT_EQ(OrvaneTask::list(json::parse(R"([{"id":"a","when":{"change":"1"},"do":{"report":"r"}},
        3,{"id":"b"},{"id":"c","when":{"change":"1"},"do":{"report":"r"}}])"))
                  .size(),
              2u);
    EXPECT_TRUE(OrvaneTask::list(json::object()).empty());
}

// A time task may fire from its minute up to and including one hour later, once per date. That
// lets a scheduler started late or briefly held up still run it.
TEST(OrvaneSchedulerTest, AnEightOClockTaskFiresOnceWithinTheHourAfter) {
    const auto eight = task(R"({"id":"t","when":{"at":"08:00"},"do":{"report":"r"}})");
    OrvaneScheduler everyMinute;
    EXPECT_EQ(firings(everyMinute, eight, monday + 7 * hour, monday + 10 * hour, minute),
              std::vector<double>{monday + 8 * hour});

    OrvaneScheduler late;
    EXPECT_EQ(firings(late, eight, monday + 8 * hour + 59 * minute, monday + 9 * hour, minute),
              std::vector<double>{monday + 8 * hour + 59 * minute})
        << "caught up at 09:00 at the latest";
    // The calls at 07:59 and 09:01 straddle the window, so the day's run is lost and not made up
    // later.
    OrvaneScheduler paused;
    EXPECT_TRUE(paused.due({eight}, monday + 7 * hour + 59 * minute, prague, {}).empty());
    EXPECT_TRUE(paused.due({eight}, monday + 9 * hour + minute, prague, {}).empty())
        << "09:01 is past the hour";

    // The last step is midnight of the next Monday, before that day's 08:00, so seven days give
    // seven firings and not eight.
    OrvaneScheduler week;
    const auto daily = firings(week, eight, monday, monday + 7 * day, 10 * minute);
    ASSERT_EQ(daily.size(), 7u) << "once a day";
    EXPECT_EQ(daily.back(), monday + 6 * day + 8 * hour);
}

TEST(OrvaneSchedulerTest, DaysOneAndFiveAreMondayAndFriday) {
    const auto task_ = task(R"({"id":"t","when":{"at":"08:00","days":[1,5]},"do":{"report":"r"}})");
    OrvaneScheduler scheduler;
    // Two weeks give four firings, at day offsets 0, 4, 7 and 11 from the first Monday.
    EXPECT_EQ(firings(scheduler, task_, monday, monday + 14 * day, 30 * minute),
              (std::vector<double>{monday + 8 * hour, monday + 4 * day + 8 * hour,
                                   monday + 7 * day + 8 * hour, monday + 11 * day + 8 * hour}));
    EXPECT_EQ(OrvaneScheduler::split(monday + 6 * day, prague).weekday, 7) << "Sunday";
    // A moment holds the date as one number, the minute of the day and the weekday. Midnight in
    // Prague is 23:00 UTC on the day before, hence 23 * 60 = 1380 and weekday 7.
    EXPECT_EQ(OrvaneScheduler::split(monday, prague), (OrvaneScheduler::Moment{20250303, 0, 1}));
    EXPECT_EQ(OrvaneScheduler::split(monday, "UTC"), (OrvaneScheduler::Moment{20250302, 1380, 7}))
        << "the zone decides the day";
}

// The window is judged by local time and the firing remembered per local date. A skipped time is
// thus caught up and a repeated one does not fire twice.
TEST(OrvaneSchedulerTest, TimeTasksKeepToTheWallClockAcrossDaylightSaving) {
    const auto halfPastTwo = task(R"({"id":"t","when":{"at":"02:30"},"do":{"report":"r"}})");
    OrvaneScheduler spring;
    // 02:30 does not exist that night; 03:00 comes within the hour after it.
    EXPECT_EQ(firings(spring, halfPastTwo, springForward, springForward + day, minute),
              std::vector<double>{springForward + 2 * hour});
    OrvaneScheduler autumn;
    // 02:30 comes twice; the task fires at the first one only.
    EXPECT_EQ(firings(autumn, halfPastTwo, fallBack, fallBack + day, minute),
              std::vector<double>{fallBack + 2.5 * hour});
    const auto eight = task(R"({"id":"e","when":{"at":"08:00"},"do":{"report":"r"}})");
    OrvaneScheduler shortDay;
    EXPECT_EQ(firings(shortDay, eight, springForward, springForward + day, minute),
              std::vector<double>{springForward + 7 * hour})
        << "08:00 local is seven hours after midnight on the short day";
}

// With an op the task fires when the condition goes from false to true; without one it fires when
// the value differs from the last one seen. The first value merely sets the starting point, so 20
// at the start does not fire for > 10, but 20 after 5 does. Missing values and NaN are passed over
// and keep the memory: 2, nothing, 2 is no change.
TEST(OrvaneSchedulerTest, ChangeTriggersFireOnAChangeOrOnAConditionTurningTrue) {
    const struct {
        const char* text;
        std::vector<std::optional<double>> values;
        std::vector<int> fired; // indexes into values
    } cases[] = {
        {R"({"id":"c","when":{"change":"1.0","op":">","value":10},"do":{"report":"r"}})",
         {5, 12, 15, 8, 11},
         {1, 4}},
        {R"({"id":"c","when":{"change":"1.0","op":">","value":10},"do":{"report":"r"}})",
         {20, 30, 5, 20},
         {3}},
        {R"({"id":"c","when":{"change":"1.0","op":"!=","value":3},"do":{"report":"r"}})",
         {3, 4, 3, 3, 2},
         {1, 4}},
        {R"({"id":"c","when":{"change":"1.0","op":"<=","value":0},"do":{"report":"r"}})",
         {1, 0, std::nullopt, 1, -1},
         {1, 4}},
        {R"({"id":"c","when":{"change":"1.0"},"do":{"report":"r"}})",
         {1, 1, 2, std::nullopt, 2, 3, std::numeric_limits<double>::quiet_NaN(), 3},
         {2, 5}},
    };
    for (const auto& c : cases) {
        const auto trigger = task(c.text);
        OrvaneScheduler scheduler;
        std::vector<int> fired;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            // The lookup must be asked for the trigger's own key and no other. It is built anew in
            // each round and reads the value of the current step.
            const auto value = [&](const std::string& key) {
                EXPECT_EQ(key, "1.0");
                return c.values[i];
            };
            if (!scheduler.due({trigger}, monday + static_cast<double>(i), prague, value).empty()) {
                fired.push_back(static_cast<int>(i));
            }
        }
        EXPECT_EQ(fired, c.fired) << c.text;
    }
}

TEST(OrvaneSchedulerTest, OneProjectSharesOneMemory) {
    const auto eight = task(R"({"id":"t","when":{"at":"08:00"},"do":{"report":"r"}})");
    // Shared schedulers outlive this call and are found by project id, so the ids here are
    // particular to this test to keep memory from other tests out.
    const auto a = OrvaneScheduler::shared("sched-test-project");
    EXPECT_EQ(a, OrvaneScheduler::shared("sched-test-project"));
    EXPECT_NE(a, OrvaneScheduler::shared("sched-test-other"));
    EXPECT_EQ(a->due({eight}, monday + 8 * hour, prague, {}).size(), 1u);
    // A minute later is still within the hour, so a scheduler with no memory would fire again. The
    // empty result shows that the second lookup knows of the first run.
    EXPECT_TRUE(OrvaneScheduler::shared("sched-test-project")
                    ->due({eight}, monday + 8 * hour + minute, prague, {})
                    .empty());
}

} // namespace
} // namespace tarvik
