/*
 * Checks how ServerClock learns the distance between the local clock and the service from the Date
 * header of an answer. httpDate() writes a time as such a header, answerDated() wraps it in a
 * response, and the tests hand that to update() and then read offset() and now(). The local clock
 * is a lambda returning kLocal, so the offset depends on the answers alone. It carries over from
 * one update to the next, so the order of the answers within a test matters.
 */
#include "service/ServerClock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace tarvik {
namespace {

using namespace std::chrono;

// A whole second, since an HTTP date has no fractions: what httpDate() writes reads back as
// exactly the same time.
const system_clock::time_point kLocal = system_clock::time_point(seconds(1'700'000'000));

std::string httpDate(system_clock::time_point at) {
    const std::time_t t = system_clock::to_time_t(at);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[64];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &tm);
    return text;
}

HttpResponse answerDated(std::string date) {
    HttpResponse response;
    response.status = 200;
    response.headers.set("Date", std::move(date));
    return response;
}

// Each step starts from the offset the last one left: 50 after 45 is a change of 5 s and is
// ignored, -1 is close enough to zero to give 0, and -40 after 45 is a change of 85 s.
TEST(ServerClockTest, MovesOnlyWhenOffByMoreThanThirtySeconds) {
    ServerClock clock([] { return kLocal; });
    struct Step {
        int serviceAhead;
        bool moved;
        double offset;
    } const steps[] = {{10, false, 0}, {45, true, 45}, {50, false, 45},
                       {-1, true, 0},  {45, true, 45}, {-40, true, -40}};
    for (const Step& step : steps) {
        const HttpResponse answer = answerDated(httpDate(kLocal + seconds(step.serviceAhead)));
        EXPECT_EQ(clock.update(&answer), step.moved) << step.serviceAhead;
        EXPECT_DOUBLE_EQ(clock.offset(), step.offset) << step.serviceAhead;
    }
    // The offset is added to the local time, so a service 40 s behind gives an earlier time.
    EXPECT_EQ(clock.now(), kLocal - seconds(40));
}

TEST(ServerClockTest, SnapsBackWhenTheClocksAgree) {
    ServerClock clock([] { return kLocal; });
    const HttpResponse ahead = answerDated(httpDate(kLocal + seconds(10)));
    const HttpResponse late = answerDated(httpDate(kLocal + seconds(40)));
    EXPECT_TRUE(clock.update(&late));
    EXPECT_FALSE(clock.update(&ahead)); // |10 - 40| is not above 30
    // |1 - 40| is 39, so this counts as moved, yet the offset becomes 0 and not 1.
    const HttpResponse agree = answerDated(httpDate(kLocal + seconds(1)));
    EXPECT_TRUE(clock.update(&agree));
    EXPECT_DOUBLE_EQ(clock.offset(), 0);
    const HttpResponse small = answerDated(httpDate(kLocal + seconds(10)));
    EXPECT_FALSE(clock.update(&small));
    // From 45 s, an answer 10 s ahead moves the offset to 10; then one 1 s ahead snaps it to 0
    // without counting as moved, the step being 9 s.
    ServerClock drifted([] { return kLocal; });
    const HttpResponse far = answerDated(httpDate(kLocal + seconds(45)));
    EXPECT_TRUE(drifted.update(&far));
    EXPECT_TRUE(drifted.update(&small));
    EXPECT_DOUBLE_EQ(drifted.offset(), 10);
    EXPECT_FALSE(drifted.update(&agree));
    EXPECT_DOUBLE_EQ(drifted.offset(), 0);
    // An answer within 30 s of the offset and not near 0 changes nothing.
    EXPECT_TRUE(drifted.update(&far));
    const HttpResponse near = answerDated(httpDate(kLocal + seconds(20)));
    EXPECT_FALSE(drifted.update(&near));
    EXPECT_DOUBLE_EQ(drifted.offset(), 45);
}

TEST(ServerClockTest, IgnoresAnswersWithoutAReadableDate) {
    ServerClock clock([] { return kLocal; });
    EXPECT_FALSE(clock.update(nullptr));
    HttpResponse noDate;
    EXPECT_FALSE(clock.update(&noDate));
    // The whole text must match: a missing GMT, a trailing word or even a line break refuses the
    // date, and so does hour 25.
    for (const char* bad :
         {"2023-11-14T22:13:20Z", "Tue, 14 Nov 2023 22:13:20", "Tue, 14 Nov 2023 22:13:20 GMT x",
          "Tue, 14 Nov 2023 25:13:20 GMT", "", "Tue, 14 Nov 2023 22:13:20 GMT\n",
          // Years outside 1970-2200: a two-digit year is the year 7.
          "Sun, 06 Nov 07 0:49:37 GMT", "Wed, 31 Dec 1969 23:59:59 GMT",
          "Sat, 01 Jan 2201 00:00:00 GMT", "Fri, 31 Dec 9999 23:59:59 GMT"}) {
        const HttpResponse answer = answerDated(bad);
        EXPECT_FALSE(clock.update(&answer)) << bad;
    }
    EXPECT_DOUBLE_EQ(clock.offset(), 0);
    EXPECT_EQ(ServerClock::parseHttpDate("Sun, 06 Nov 1994 08:49:37 GMT"),
              system_clock::time_point(seconds(784111777)));
    // The ends of the range still read.
    EXPECT_EQ(ServerClock::parseHttpDate("Thu, 01 Jan 1970 00:00:00 GMT"),
              system_clock::time_point(seconds(0)));
    EXPECT_EQ(ServerClock::parseHttpDate("Wed, 31 Dec 2200 23:59:59 GMT"),
              system_clock::time_point(seconds(7289654399)));
}

} // namespace
} // namespace tarvik
