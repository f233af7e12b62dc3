/*
 * Keeps the running usage record in memory and writes the whole of it back to the settings as JSON
 * after each recording. The two recording methods and summary hold m_lock for their whole run,
 * while rollOver and save take no lock and count on the caller holding it. rollOver has to run
 * before the day's counts are raised or read, because it is what clears the totals of a past day
 * and the entries older than a minute. Time points become seconds since 2001 in encode and turn
 * back in decode, so the two must change together.
 */
#include "ai/GeminiUsage.h"

#include "settings/SettingsStore.h"

#include <nlohmann/json.hpp>
#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <cmath>
#include <memory>

namespace tarvik {

namespace {

using Json = nlohmann::json;

/// Seconds between 1 January 1970 and 1 January 2001, the epoch of the stored times.
constexpr double referenceEpoch = 978307200.0;

// Fractions of a second are kept, and a time before 2001 comes out negative: Unix second 978307260
// is stored as 60.0.
double storedTime(GeminiUsage::Clock::time_point time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count() - referenceEpoch;
}

// Inverse of storedTime; the cast cuts off whatever is finer than one tick of the clock.
GeminiUsage::Clock::time_point fromStored(double seconds) {
    return GeminiUsage::Clock::time_point(std::chrono::duration_cast<GeminiUsage::Clock::duration>(
        std::chrono::duration<double>(seconds + referenceEpoch)));
}

} // namespace

// Month and day carry no leading zero, so keys can be compared for equality but not sorted. 07:30
// UTC on 5 January 2026 is still 23:30 of the day before in Los Angeles and gives "2026-1-4".
std::string GeminiUsage::dayKey(Clock::time_point time) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8("America/Los_Angeles")));
    // The calendar adopts the zone and deletes it, hence release(); keeping ownership here would
    // free it twice.
    icu::GregorianCalendar calendar(zone.release(), status);
    const double millis =
        std::chrono::duration<double, std::milli>(time.time_since_epoch()).count();
    calendar.setTime(millis, status);
    const int year = calendar.get(UCAL_YEAR, status);
    // ICU counts months from 0, so January arrives as 0 and becomes 1.
    const int month = calendar.get(UCAL_MONTH, status) + 1;
    const int day = calendar.get(UCAL_DATE, status);
    // ICU calls do nothing once status holds an error, so this one check covers the whole chain
    // above.
    if (U_FAILURE(status)) {
        return {};
    }
    return std::to_string(year) + "-" + std::to_string(month) + "-" + std::to_string(day);
}

// Absent optionals are left out instead of written as null; decode reads a missing key back as an
// empty optional.
std::string GeminiUsage::encode(const Stored& stored) {
    Json recent = Json::array();
    for (const auto time : stored.recent) {
        recent.push_back(storedTime(time));
    }
    Json quotas = Json::object();
    for (const auto& [model, list] : stored.quotas) {
        Json entries = Json::array();
        for (const GeminiClient::Quota& quota : list) {
            Json entry = {{"id", quota.id}};
            if (quota.value) {
                entry["value"] = *quota.value;
            }
            if (quota.model) {
                entry["model"] = *quota.model;
            }
            entries.push_back(std::move(entry));
        }
        quotas[model] = std::move(entries);
    }
    Json object = {{"day", stored.day},
                   {"today", stored.today},
                   {"tokensToday", stored.tokensToday},
                   {"recent", std::move(recent)},
                   {"quotas", std::move(quotas)}};
    if (stored.blockedUntil) {
        object["blockedUntil"] = storedTime(*stored.blockedUntil);
    }
    // With the replace handler, invalid UTF-8 in a model name or quota becomes the replacement
    // character; the default handler would throw and the record would not be saved.
    return object.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::optional<GeminiUsage::Stored> GeminiUsage::decode(std::string_view text) {
    // With exceptions off, malformed text yields a discarded value, which is no object and so ends
    // in nullopt just below.
    const Json json = Json::parse(text.begin(), text.end(), nullptr, false);
    if (!json.is_object()) {
        return std::nullopt;
    }
    // Each contains() must precede its [], since looking up a missing key in a const object is
    // undefined. The counts must be JSON integers: 3 passes, 3.0 rejects the whole record.
    const bool complete = json.contains("day") && json["day"].is_string() &&
                          json.contains("today") && json["today"].is_number_integer() &&
                          json.contains("tokensToday") && json["tokensToday"].is_number_integer() &&
                          json.contains("recent") && json["recent"].is_array() &&
                          json.contains("quotas") && json["quotas"].is_object();
    if (!complete) {
        return std::nullopt;
    }
    Stored stored;
    stored.day = json["day"].get<std::string>();
    stored.today = json["today"].get<std::int64_t>();
    stored.tokensToday = json["tokensToday"].get<std::int64_t>();
    for (const Json& time : json["recent"]) {
        if (!time.is_number()) {
            return std::nullopt;
        }
        stored.recent.push_back(fromStored(time.get<double>()));
    }
    for (const auto& [model, list] : json["quotas"].items()) {
        if (!list.is_array()) {
            return std::nullopt;
        }
        std::vector<GeminiClient::Quota> quotas;
        for (const Json& entry : list) {
            if (!entry.is_object() || !entry.contains("id") || !entry["id"].is_string()) {
                return std::nullopt;
            }
            GeminiClient::Quota quota{entry["id"].get<std::string>(), {}, {}};
            // Optional fields are read leniently: a value or model of the wrong type is dropped
            // and the quota kept, while a bad id above rejects the record.
            if (entry.contains("value") && entry["value"].is_number_integer()) {
                quota.value = entry["value"].get<std::int64_t>();
            }
            if (entry.contains("model") && entry["model"].is_string()) {
                quota.model = entry["model"].get<std::string>();
            }
            quotas.push_back(std::move(quota));
        }
        stored.quotas[model] = std::move(quotas);
    }
    if (json.contains("blockedUntil") && json["blockedUntil"].is_number()) {
        stored.blockedUntil = fromStored(json["blockedUntil"].get<double>());
    }
    return stored;
}

GeminiUsage::GeminiUsage(SettingsStore& settings) : m_settings(settings) {
    if (const std::optional<std::string> text = settings.stringValue(settingKey)) {
        m_stored = decode(*text).value_or(Stored{});
    }
}

// Any difference of the day resets the totals, also when the clock was set back. The recent list
// is not cleared with them, because the last minute may reach across midnight.
void GeminiUsage::rollOver(Clock::time_point now) {
    const std::string day = dayKey(now);
    if (day != m_stored.day) {
        m_stored.day = day;
        m_stored.today = 0;
        m_stored.tokensToday = 0;
    }
    // An entry exactly 60 s old goes, one of 59 s stays.
    std::erase_if(m_stored.recent,
                  [&](Clock::time_point time) { return now - time >= std::chrono::seconds(60); });
}

void GeminiUsage::save() {
    m_settings.set(settingKey, encode(m_stored));
}

// An unknown token count still counts as a request and adds 0 tokens.
void GeminiUsage::record(std::optional<std::int64_t> tokens, Clock::time_point now) {
    std::lock_guard guard(m_lock);
    rollOver(now);
    ++m_stored.today;
    m_stored.tokensToday += tokens.value_or(0);
    m_stored.recent.push_back(now);
    save();
}

void GeminiUsage::recordRateLimit(const std::string& model,
                                  const std::vector<GeminiClient::Quota>& quotas,
                                  std::optional<double> retryAfter, Clock::time_point now) {
    // The request is not counted here, only the limit is noted. New quotas replace the model's
    // whole list; an empty list or a missing retryAfter leaves what was known before.
    std::lock_guard guard(m_lock);
    if (!quotas.empty()) {
        m_stored.quotas[model] = quotas;
    }
    if (retryAfter) {
        m_stored.blockedUntil = now + std::chrono::duration_cast<Clock::duration>(
                                          std::chrono::duration<double>(*retryAfter));
    }
    save();
}

// The roll-over done here changes memory only; it reaches the settings with the next recording.
// The wait is not tied to the model asked for, the quotas are.
GeminiUsage::Summary GeminiUsage::summary(const std::string& model, Clock::time_point now) {
    std::lock_guard guard(m_lock);
    rollOver(now);
    Summary summary{m_stored.today,
                    static_cast<std::int64_t>(m_stored.recent.size()),
                    m_stored.tokensToday,
                    {},
                    std::nullopt};
    if (const auto found = m_stored.quotas.find(model); found != m_stored.quotas.end()) {
        summary.quotas = found->second;
    }
    if (m_stored.blockedUntil) {
        // Rounded up so that the wait is not reported too short: 12.2 s left gives 13. A passed
        // moment gives 0 or less and leaves waitSeconds empty, so blockedUntil itself needs no
        // clearing.
        const double wait =
            std::ceil(std::chrono::duration<double>(*m_stored.blockedUntil - now).count());
        if (wait >= 1) {
            summary.waitSeconds = static_cast<std::int64_t>(wait);
        }
    }
    return summary;
}

} // namespace tarvik
