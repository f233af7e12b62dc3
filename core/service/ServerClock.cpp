#include "service/ServerClock.h"

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

namespace tarvik {

namespace {

// One parser for the process: ICU formats are not safe to share between threads, so every
// use holds the lock.
struct DateParser {
    std::mutex lock;
    std::unique_ptr<icu::SimpleDateFormat> format;

    DateParser() {
        UErrorCode status = U_ZERO_ERROR;
        format = std::make_unique<icu::SimpleDateFormat>(
            icu::UnicodeString("EEE, dd MMM yyyy HH:mm:ss zzz"), icu::Locale("en_US_POSIX"),
            status);
        if (U_FAILURE(status)) {
            format.reset();
            return;
        }
        std::unique_ptr<icu::TimeZone> gmt(icu::TimeZone::createTimeZone("GMT"));
        if (*gmt != icu::TimeZone::getUnknown()) {
            format->setTimeZone(*gmt);
        }
        format->setLenient(false);
    }
};

DateParser& dateParser() {
    static DateParser parser;
    return parser;
}

} // namespace

ServerClock::ServerClock(LocalClock local) : m_local(std::move(local)) {}

ServerClock& ServerClock::shared() {
    static ServerClock clock;
    return clock;
}

ServerClock::TimePoint ServerClock::now() const {
    const std::lock_guard lock(m_lock);
    return m_local() + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                           std::chrono::duration<double>(m_offset));
}

double ServerClock::offset() const {
    const std::lock_guard lock(m_lock);
    return m_offset;
}

bool ServerClock::update(const HttpResponse* response) {
    if (response == nullptr) {
        return false;
    }
    const std::optional<std::string> header = response->headers.value("Date");
    const std::optional<TimePoint> date = header ? parseHttpDate(*header) : std::nullopt;
    if (!date) {
        return false;
    }
    const std::lock_guard lock(m_lock);
    const double d = std::chrono::duration<double>(*date - m_local()).count();
    const bool moved = std::abs(d - m_offset) > 30;
    if (moved || std::abs(d) < 2) {
        m_offset = std::abs(d) < 2 ? 0 : d;
    }
    return moved;
}

std::optional<ServerClock::TimePoint> ServerClock::parseHttpDate(std::string_view text) {
    DateParser& parser = dateParser();
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int(text.size())));
    const std::lock_guard lock(parser.lock);
    if (!parser.format) {
        return std::nullopt;
    }
    icu::ParsePosition position(0);
    const UDate date = parser.format->parse(unicode, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != unicode.length()) {
        return std::nullopt;
    }
    // A two-digit year reads as the first century, far outside the clock's nanosecond range;
    // no service answers from before 1970 or after 2200, so such a date is as good as none.
    constexpr UDate earliest = 0;                  // 1 January 1970
    constexpr UDate latest = 7289654400.0 * 1000; // 1 January 2201
    if (!(date >= earliest && date < latest)) {
        return std::nullopt;
    }
    // Whole milliseconds first: a double of nanoseconds this far from 1970 is no longer exact.
    return TimePoint(std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::milliseconds(std::llround(date))));
}

} // namespace tarvik
