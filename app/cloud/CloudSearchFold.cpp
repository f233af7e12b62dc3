/*
 * Folds text in three steps, decomposing it, dropping the marks and folding case, so that plain
 * byte comparison can serve the search.
 */
#include "cloud/CloudSearchFold.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cstdint>

namespace tarvik {

std::string foldedForSearch(std::string_view text) {
    const icu::UnicodeString source = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(source, status) : source;
    // If ICU cannot supply or apply the normalizer, the text goes on undecomposed, so precomposed
    // letters keep their accents.
    if (U_FAILURE(status)) {
        decomposed = source;
    }
    icu::UnicodeString bare;
    for (std::int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        // "Š" is now "S" and a separate caron; only the caron is dropped.
        if (u_charType(c) != U_NON_SPACING_MARK) {
            bare.append(c);
        }
        // Characters beyond the BMP take two UTF-16 units.
        i += U16_LENGTH(c);
    }
    bare.foldCase(U_FOLD_CASE_DEFAULT);
    std::string folded;
    bare.toUTF8String(folded);
    return folded;
}

} // namespace tarvik
