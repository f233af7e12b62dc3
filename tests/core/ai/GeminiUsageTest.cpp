/*
 * Checks the record of requests, tokens and rate limits that GeminiUsage keeps in the settings.
 * Times are passed in, so the results do not depend on the real clock. record and recordRateLimit
 * change the record, and summary reads it for one model at a given moment, with counts that
 * restart on a new Pacific day.
 */
#include "ai/GeminiUsage.h"

#include "settings/SettingsStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace tarvik {
namespace {

using Clock = GeminiUsage::Clock;
using namespace std::chrono_literals;

/// 12:00 UTC on 5 January 2026, 4:00 in Los Angeles.
const Clock::time_point noon = Clock::from_time_t(1767614400);

struct GeminiUsageFixture : ::testing::Test {
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("tarvik-usage-" + std::to_string(::getpid()) + ".json");
    // Declared after file because it is built from it. The process id in the file name keeps test
    // processes running side by side apart.
    SettingsStore settings{file};
    ~GeminiUsageFixture() override { std::filesystem::remove(file); }
};

TEST(GeminiUsageDays, PacificCalendarDay) {
    EXPECT_EQ(GeminiUsage::dayKey(noon), "2026-1-5");
    EXPECT_EQ(GeminiUsage::dayKey(noon - 5h), "2026-1-4") << "7:00 UTC is 23:00 the day before";
    // Summer time: 7:30 UTC on 1 July is 0:30 in Los Angeles.
    EXPECT_EQ(GeminiUsage::dayKey(Clock::from_time_t(1782891000)), "2026-7-1");
}

TEST_F(GeminiUsageFixture, CountsTodayTheLastMinuteAndTokens) {
    GeminiUsage usage(settings);
    // The minute window excludes its far edge: 60 s ago is out, 59.9 s ago is in. A request
    // without a token count still counts as a request, so 3 requests give 100 + 7 = 107 tokens.
    usage.record(100, noon - 60s);
    usage.record(std::nullopt, noon - 59900ms);
    usage.record(7, noon - 10s);
    const GeminiUsage::Summary summary = usage.summary("m", noon);
    EXPECT_EQ(summary.today, 3);
    EXPECT_EQ(summary.lastMinute, 2);
    EXPECT_EQ(summary.tokensToday, 107);
    EXPECT_FALSE(summary.waitSeconds);
}

TEST_F(GeminiUsageFixture, RateLimitsAndNewDays) {
    const std::vector<GeminiClient::Quota> daily{{"RequestsPerDay", 20, "m"}};
    {
        GeminiUsage usage(settings);
        usage.record(5, noon);
        // A wait of 0.2 seconds is rounded up to 1.
        usage.recordRateLimit("m", daily, 0.2, noon);
        EXPECT_EQ(usage.summary("m", noon).waitSeconds, 1);
        usage.recordRateLimit("m", {}, std::nullopt, noon);
        EXPECT_EQ(usage.summary("m", noon).quotas, daily) << "no quotas keep the earlier ones";
        EXPECT_FALSE(usage.summary("m", noon + 1s).waitSeconds);
        usage.recordRateLimit("m", {}, 90, noon);
    }
    // The first object is gone here, so this one can only know what was stored. Of the 90 seconds
    // noted at noon, 60 are left after 30.
    GeminiUsage next(settings);
    EXPECT_EQ(next.summary("m", noon + 30s).today, 1) << "the record survives a restart";
    EXPECT_EQ(next.summary("m", noon + 30s).waitSeconds, 60);
    const GeminiUsage::Summary tomorrow = next.summary("m", noon + 24h);
    EXPECT_EQ(tomorrow.today, 0);
    EXPECT_EQ(tomorrow.tokensToday, 0);
    // Counts restart the next day, while quotas stay and are kept per model.
    EXPECT_EQ(tomorrow.quotas, daily);
    EXPECT_TRUE(next.summary("other", noon).quotas.empty());
}

TEST_F(GeminiUsageFixture, IncompleteRecordsAreIgnored) {
    settings.set(GeminiUsage::settingKey,
                 std::string(R"({"day": "2026-1-5", "today": 4, "tokensToday": 1, "quotas": {}})"));
    GeminiUsage usage(settings);
    // The stored record is incomplete and is dropped whole, giving 0 and not its 4. The next call
    // to record replaces it with one that decode accepts.
    EXPECT_EQ(usage.summary("m", noon).today, 0);
    usage.record(1, noon);
    EXPECT_TRUE(GeminiUsage::decode(*settings.stringValue(GeminiUsage::settingKey)));
    EXPECT_FALSE(GeminiUsage::decode("nic"));
}

} // namespace
} // namespace tarvik
