/*
 * Formats a double as Czech decimal text with an ICU number format built once per thread and kept.
 */
#include "interchange/KalmetNumber.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace tarvik {

std::string kalmetReportNumber(double value) {
    // One formatter per thread: ICU formats may not be shared between threads.
    thread_local const std::unique_ptr<icu::NumberFormat> format = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::NumberFormat> made(
            icu::NumberFormat::createInstance(icu::Locale("cs_CZ"), status));
        if (U_FAILURE(status)) {
            return std::unique_ptr<icu::NumberFormat>();
        }
        // Grouping would put a separator into 1234,5.
        made->setGroupingUsed(false);
        return made;
    }();
    // A failed setup stays null for the thread's life, so its calls end in this fallback.
    if (!format) {
        return std::to_string(value);
    }
    icu::UnicodeString text;
    format->format(value, text);
    std::string result;
    return text.toUTF8String(result);
}

} // namespace tarvik
