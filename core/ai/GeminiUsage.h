#pragma once

#include "ai/GeminiClient.h"

#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class SettingsStore;

/// The local account of the assistant's requests: today's requests and tokens (the day of
/// America/Los_Angeles, when the service's limits renew), the last minute, the quotas last
/// reported and the wait a rate limit asked for. Kept as JSON text in a setting.
class GeminiUsage {
public:
    using Clock = std::chrono::system_clock;
    static constexpr std::string_view settingKey = "TarvikGeminiUsage";

    struct Stored {
        std::string day;
        std::int64_t today = 0;
        std::int64_t tokensToday = 0;
        std::vector<Clock::time_point> recent;
        std::map<std::string, std::vector<GeminiClient::Quota>> quotas;
        std::optional<Clock::time_point> blockedUntil;
    };

    struct Summary {
        std::int64_t today = 0;
        std::int64_t lastMinute = 0;
        std::int64_t tokensToday = 0;
        std::vector<GeminiClient::Quota> quotas;
        std::optional<std::int64_t> waitSeconds;
    };

    /// Loads the stored record; a missing or damaged one gives an empty record.
    explicit GeminiUsage(SettingsStore& settings);

    void record(std::optional<std::int64_t> tokens, Clock::time_point now = Clock::now());
    void recordRateLimit(const std::string& model, const std::vector<GeminiClient::Quota>& quotas,
                         std::optional<double> retryAfter, Clock::time_point now = Clock::now());
    Summary summary(const std::string& model, Clock::time_point now = Clock::now());

    /// "2026-1-5": the calendar day of the time in America/Los_Angeles.
    static std::string dayKey(Clock::time_point time);

    static std::string encode(const Stored& stored);
    /// None when the text is no complete record.
    static std::optional<Stored> decode(std::string_view text);

private:
    void rollOver(Clock::time_point now);
    void save();

    SettingsStore& m_settings;
    std::mutex m_lock;
    Stored m_stored;
};

} // namespace tarvik
