/*
 * Formats numbers through ICU's Czech locale, keeping the formatters for later calls, and falls
 * back to the standard library when ICU cannot supply one.
 */
#include "CzechNumber.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <charconv>
#include <map>
#include <memory>

namespace tarvik {

std::string czechNumber(double value, int maxFractionDigits) {
    // One formatter per thread and precision: ICU formats may not be shared between threads.
    thread_local std::map<int, std::unique_ptr<icu::NumberFormat>> formats;
    std::unique_ptr<icu::NumberFormat>& format = formats[maxFractionDigits];
    if (!format) {
        UErrorCode status = U_ZERO_ERROR;
        format.reset(icu::NumberFormat::createInstance(icu::Locale("cs_CZ"), status));
        if (U_FAILURE(status)) {
            // The entry stays null, so the next call with this precision tries ICU again.
            format.reset();
        } else {
            format->setGroupingUsed(false);
            format->setMinimumFractionDigits(0);
            format->setMaximumFractionDigits(maxFractionDigits);
        }
    }
    if (format) {
        icu::UnicodeString text;
        format->format(value, text);
        std::string result;
        return text.toUTF8String(result);
    }
    // The fallback writes the shortest text that reads back as the same value, with a decimal
    // point and without regard to maxFractionDigits.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
}

} // namespace tarvik
