/*
 * Converts dates and UUIDs between the service's JSON text and typed values. parseDate and
 * parseUuid report bad text by returning nothing, and the required readers turn that into a
 * JsonFieldError naming the key. formatDate writes UTC text for putDate, in the form that
 * parseDate reads back.
 */
#include "service/ServiceJson.h"

#include "JsonFields.h"

#include <algorithm>

namespace tarvik::ServiceJson {

namespace {

// The number of exactly `count` digits at `at`, or -1.
int digits(std::string_view text, std::size_t at, std::size_t count) {
    // The length is checked first so that the loop cannot read past the end. Real values are never
    // negative, which leaves -1 free to mean failure.
    if (at + count > text.size()) {
        return -1;
    }
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

// The shortest accepted text is 19 characters of date and time plus "Z", 20 in all. Testing the
// size first keeps the fixed positions that follow within the text.
std::optional<ServiceDate> parseDate(std::string_view text) {
    // yyyy-mm-ddThh:mm:ss then Z or +hh:mm / -hh:mm
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const int year = digits(text, 0, 4);
    const int month = digits(text, 5, 2);
    const int day = digits(text, 8, 2);
    const int hour = digits(text, 11, 2);
    const int minute = digits(text, 14, 2);
    const int second = digits(text, 17, 2);
    // Month and day are only tested for being digits here, because -1 must not reach the unsigned
    // conversions below; their ranges are left to date.ok(). A leap second, written as 60, is
    // refused.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(unsigned(month)),
                                           std::chrono::day(unsigned(day))};
    // Refuses days the calendar lacks: 2024-02-29 passes, while 2023-02-29 and a month of 00 do
    // not.
    if (!date.ok()) {
        return std::nullopt;
    }
    std::chrono::seconds offset{0};
    const std::string_view zone = text.substr(19);
    if (zone != "Z") {
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') {
            return std::nullopt;
        }
        const int zoneHours = digits(zone, 1, 2);
        const int zoneMinutes = digits(zone, 4, 2);
        if (zoneHours < 0 || zoneHours > 23 || zoneMinutes < 0 || zoneMinutes > 59) {
            return std::nullopt;
        }
        offset = std::chrono::hours(zoneHours) + std::chrono::minutes(zoneMinutes);
        if (zone[0] == '-') {
            offset = -offset;
        }
    }
    // The text holds local time, so the offset is subtracted to reach UTC: 08:00:00+02:00 becomes
    // 06:00:00Z, and 08:00:00-02:00 becomes 10:00:00Z.
    return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second) - offset;
}

std::string formatDate(ServiceDate date) {
    // Rounding down, not toward zero, keeps the time of day from going negative before 1970: one
    // second before the epoch gives 1969-12-31 and 23:59:59.
    const auto days = std::chrono::floor<std::chrono::days>(date);
    const std::chrono::year_month_day ymd(days);
    const std::chrono::hh_mm_ss time(date - days);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()));
    return text;
}

std::optional<std::string> parseUuid(std::string_view text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    std::string upper(text);
    for (std::size_t i = 0; i < upper.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? upper[i] != '-' : !isHex(upper[i])) {
            return std::nullopt;
        }
        // One spelling for each identifier lets plain string comparison match ids that arrived in
        // different case.
        if (upper[i] >= 'a' && upper[i] <= 'f') {
            upper[i] = char(upper[i] - 'a' + 'A');
        }
    }
    return upper;
}

ServiceDate requiredDate(const nlohmann::json& object, std::string_view key) {
    const std::optional<ServiceDate> date = parseDate(JsonFields::requiredString(object, key));
    if (!date) {
        throw JsonFieldError("not an ISO 8601 date: " + std::string(key));
    }
    return *date;
}

std::optional<ServiceDate> optionalDate(const nlohmann::json& object, std::string_view key) {
    // Only a member that is not there gives no date; one that is present but malformed still
    // throws through requiredDate.
    if (JsonFields::optionalMember(object, key) == nullptr) {
        return std::nullopt;
    }
    return requiredDate(object, key);
}

std::string requiredUuid(const nlohmann::json& object, std::string_view key) {
    const std::optional<std::string> id = parseUuid(JsonFields::requiredString(object, key));
    if (!id) {
        throw JsonFieldError("not a UUID: " + std::string(key));
    }
    return *id;
}

void putDate(nlohmann::ordered_json& object, const char* key,
             const std::optional<ServiceDate>& date) {
    // Without a date the object is left untouched; no null is written.
    if (date) {
        object[key] = formatDate(*date);
    }
}

} // namespace tarvik::ServiceJson
