/*
 * Turns dates, sizes and quota figures into the Czech strings shown for cloud projects. A date
 * passes through distance(), which picks a unit and a signed whole count, and then to one shared
 * ICU formatter that words it; when ICU cannot serve, Qt writes the plain date instead. The other
 * functions join fixed Czech text with a number or hand a size to QLocale.
 */
#include "cloud/CloudTexts.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace tarvik {

namespace {

/// The unit and signed count in which a distance reads most naturally: seconds to hours by
/// elapsed time, days and longer by the calendar dates in the local time zone.
struct Distance {
    URelativeDateTimeUnit unit;
    double count;
};

// A negative count lies in the past. Each branch leaves larger distances to the next, and the
// divisions drop the remainder: 7500 seconds ago gives 7500 / 3600 = 2, so -2 hours.
Distance distance(ServiceDate date, std::chrono::system_clock::time_point now) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(date - now).count();
    const auto magnitude = std::llabs(seconds);
    const double sign = seconds < 0 ? -1.0 : 1.0;
    if (magnitude < 60) {
        return {UDAT_REL_UNIT_SECOND, static_cast<double>(seconds)};
    }
    if (magnitude < 3600) {
        return {UDAT_REL_UNIT_MINUTE, sign * static_cast<double>(magnitude / 60)};
    }
    if (magnitude < 86400) {
        return {UDAT_REL_UNIT_HOUR, sign * static_cast<double>(magnitude / 3600)};
    }
    // From here on calendar dates count, not spans of 24 hours: at 1:00 on Wednesday, 23:00 on
    // Monday is 26 hours back but two dates away, so the count is -2 days.
    const auto toDate = [](auto point) {
        return QDateTime::fromSecsSinceEpoch(
                   std::chrono::duration_cast<std::chrono::seconds>(point.time_since_epoch())
                       .count())
            .toLocalTime()
            .date();
    };
    const QDate then = toDate(date);
    const QDate today = toDate(now);
    const qint64 days = today.daysTo(then);
    const qint64 dayMagnitude = std::llabs(days);
    if (dayMagnitude < 7) {
        return {UDAT_REL_UNIT_DAY, static_cast<double>(days)};
    }
    if (dayMagnitude < 31) {
        return {UDAT_REL_UNIT_WEEK, sign * static_cast<double>(dayMagnitude / 7)};
    }
    // Only year and month enter, not the day: from 20 January 2025 back to 15 December 2024 is
    // (2024 - 2025) * 12 + 12 - 1 = -1 month.
    const int months = (then.year() - today.year()) * 12 + then.month() - today.month();
    if (std::abs(months) < 12) {
        return {UDAT_REL_UNIT_MONTH, static_cast<double>(months == 0 ? sign : months)};
    }
    return {UDAT_REL_UNIT_YEAR, sign * static_cast<double>(std::abs(months) / 12)};
}

// Built at the first call and kept for the whole run, a failure included: each call then returns
// null and relativeDateText writes the date itself.
const icu::RelativeDateTimeFormatter* czechFormatter() {
    static const std::unique_ptr<icu::RelativeDateTimeFormatter> formatter = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::RelativeDateTimeFormatter>(
            icu::Locale("cs", "CZ"), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE,
            status);
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    return formatter.get();
}

} // namespace

QString relativeDateText(ServiceDate date, std::chrono::system_clock::time_point now) {
    const Distance d = distance(date, now);
    const icu::RelativeDateTimeFormatter* formatter = czechFormatter();
    if (formatter != nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString text;
        // format() picks a named day where the language has one; formatNumeric() would give a
        // number even there.
        formatter->format(d.count, d.unit, text, status);
        if (U_SUCCESS(status)) {
            std::string utf8;
            text.toUTF8String(utf8);
            return QString::fromStdString(utf8);
        }
    }
    // Without the locale's data the date itself stands in.
    return QLocale(QLocale::Czech, QLocale::Czechia)
        .toString(QDateTime::fromSecsSinceEpoch(date.time_since_epoch().count()).toLocalTime(),
                  QLocale::ShortFormat);
}

QString byteCountText(std::int64_t bytes) {
    // The locale is fixed to Czech whatever the system uses. With one decimal, 1536 bytes are 1536
    // / 1024 = 1,5 kB.
    return QLocale(QLocale::Czech, QLocale::Czechia)
        .formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

QString quotaCountText(const TarvikIDClient::CloudQuota& quota) {
    return QStringLiteral("Projekty v cloudu: ") + QString::number(quota.projects) +
           QStringLiteral(" · neomezeně (10 000+ projektů)");
}

QString quotaKeepText(const TarvikIDClient::CloudQuota&) {
    return QStringLiteral("Projekty zůstávají v cloudu, dokud je nesmažeš.");
}

QString trashKeepText(const TarvikIDClient::CloudQuota& quota) {
    return QStringLiteral("Koš se vysypává po ") + QString::number(quota.trashDays) +
           QStringLiteral(" dnech.");
}

} // namespace tarvik
