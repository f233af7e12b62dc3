/*
 * Works out which span of time a report covers and writes moments as text, both in a chosen time
 * zone. period() turns the schedule into minutes after midnight, places them on today and the two
 * days before through an ICU calendar, and takes the two latest moments that are not in the
 * future. timeZone() supplies the zone to both period() and formatMoment(). Callers use seconds,
 * while ICU counts in milliseconds, hence the factors of 1000.
 */
#include "visualisation/OrvaneReportPeriod.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <set>
#include <vector>

namespace tarvik {

namespace {

constexpr double daySeconds = 86'400;

// The schedule's boundaries as minutes after midnight, ascending. A daily time that cannot be read
// counts as midnight, whereas an unreadable shift time is skipped. An empty result makes period()
// fall back to the last 24 hours.
std::vector<int> boundaries(const OrvaneReportDef& def) {
    switch (def.schedule) {
    case OrvaneReportDef::Schedule::Manual:
        return {};
    case OrvaneReportDef::Schedule::Daily:
        return {OrvaneReportDef::minutes(def.time).value_or(0)};
    case OrvaneReportDef::Schedule::Shift:
        break;
    }
    // The set sorts the times and drops repeats: "22:00", "6:00", "6:00" become 360 and 1320. A
    // repeated time would otherwise produce two equal boundaries and a period of no length.
    std::set<int> unique;
    for (const std::string& shift : def.shifts) {
        if (const auto minutes = OrvaneReportDef::minutes(shift)) {
            unique.insert(*minutes);
        }
    }
    return {unique.begin(), unique.end()};
}

} // namespace

std::string OrvaneReportPeriod::formatMoment(double moment, const char* pattern,
                                             const char* locale, const std::string& zoneID) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat format(icu::UnicodeString(pattern), icu::Locale(locale), status);
    if (U_FAILURE(status)) {
        return {};
    }
    // The format takes ownership of the zone, hence release().
    format.adoptTimeZone(timeZone(zoneID).release());
    icu::UnicodeString text;
    format.format(moment * 1000, text);
    std::string result;
    return text.toUTF8String(result);
}

std::unique_ptr<icu::TimeZone> OrvaneReportPeriod::timeZone(const std::string& zoneID) {
    if (zoneID.empty()) {
        // The default as the system has it now, not as it was when ICU first looked.
        icu::TimeZone* detected = icu::TimeZone::detectHostTimeZone();
        if (detected && *detected != icu::TimeZone::getUnknown()) {
            return std::unique_ptr<icu::TimeZone>(detected);
        }
        // Detection hands over an object even for an unknown zone, so it is freed before ICU's
        // default is used instead.
        delete detected;
        return std::unique_ptr<icu::TimeZone>(icu::TimeZone::createDefault());
    }
    return std::unique_ptr<icu::TimeZone>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID)));
}

std::pair<double, double> OrvaneReportPeriod::period(const OrvaneReportDef& def, double now,
                                                     const std::string& zoneID) {
    const std::pair<double, double> lastDay{now - daySeconds, now};
    const std::vector<int> marks = boundaries(def);
    if (marks.empty()) {
        return lastDay;
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(
        new icu::GregorianCalendar(timeZone(zoneID).release(), icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) {
        return lastDay;
    }
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    const UDate nowMs = now * 1000;
    calendar->setTime(nowMs, status);
    const std::int32_t year = calendar->get(UCAL_YEAR, status);
    const std::int32_t month = calendar->get(UCAL_MONTH, status);
    const std::int32_t day = calendar->get(UCAL_DATE, status);
    if (U_FAILURE(status)) {
        return lastDay;
    }
    std::vector<double> candidates;
    // Two days back are needed because today's boundary may still lie ahead. With a daily 06:00
    // and now at 05:00 on 10 May, today's mark is dropped and the period runs from 8 May 06:00 to
    // 9 May 06:00.
    for (const int offset : {-2, -1, 0}) {
        for (const int mark : marks) {
            UErrorCode step = U_ZERO_ERROR;
            // Clearing removes the fields left from the previous round. The day is moved by
            // calendar date, not by 86,400 seconds, so the boundary keeps its wall-clock time
            // across a change of summer time.
            calendar->clear();
            calendar->set(year, month, day);
            calendar->add(UCAL_DATE, offset, step);
            calendar->set(UCAL_HOUR_OF_DAY, mark / 60);
            calendar->set(UCAL_MINUTE, mark % 60);
            calendar->set(UCAL_SECOND, 0);
            calendar->set(UCAL_MILLISECOND, 0);
            const UDate moment = calendar->getTime(step);
            // A boundary exactly at now counts as reached, so a report can be made at the very
            // moment its period ends.
            if (U_SUCCESS(step) && moment <= nowMs) {
                candidates.push_back(moment / 1000);
            }
        }
    }
    std::sort(candidates.begin(), candidates.end());
    if (candidates.size() < 2) {
        return lastDay;
    }
    return {candidates[candidates.size() - 2], candidates.back()};
}

} // namespace tarvik
