/*
 * Makes a short column name from any signal name: the text is folded to plain capitals, filtered
 * down to the permitted characters, cut, and then made unique through the names already used.
 */
#include "interchange/KalmetFieldName.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace tarvik::OrvaneKalmetHMI {

namespace {

constexpr std::size_t longest = 10;

/// Full case folding, decomposition with the combining marks dropped, then upper case in the
/// root locale: "ß" becomes "SS", "Č" "C"; a letter without a decomposition ("ł") stays itself.
icu::UnicodeString folded(const std::string& text) {
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    value.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    // If the normalizer fails, the text keeps its accents, and fieldName then drops those letters
    // whole.
    if (U_SUCCESS(status)) {
        const icu::UnicodeString decomposed = nfd->normalize(value, status);
        if (U_SUCCESS(status)) {
            value.remove();
            for (std::int32_t i = 0; i < decomposed.length();) {
                const UChar32 c = decomposed.char32At(i);
                if (u_charType(c) != U_NON_SPACING_MARK) {
                    value.append(c);
                }
                // Steps over both halves of a surrogate pair.
                i += U16_LENGTH(c);
            }
        }
    }
    value.toUpper(icu::Locale::getRoot());
    return value;
}

bool isAsciiDigit(UChar32 c) {
    return c >= '0' && c <= '9';
}

bool kept(UChar32 c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || isAsciiDigit(c) || c == '_';
}

} // namespace

std::string fieldName(const std::string& name, KalmetNames& used) {
    const icu::UnicodeString upper = folded(name);
    std::string base;
    // The limit counts kept characters only: "Teplota kotle 2" gives TEPLOTAKOT, and "Łódź" gives
    // ODZ.
    for (std::int32_t i = 0; i < upper.length() && base.size() < longest;) {
        const UChar32 c = upper.char32At(i);
        if (kept(c)) {
            base.push_back(static_cast<char>(c));
        }
        i += U16_LENGTH(c);
    }
    if (base.empty() || isAsciiDigit(static_cast<unsigned char>(base.front()))) {
        // "1234567890" becomes S123456789, cut again after the S; a name with nothing kept becomes
        // S.
        base = ("S" + base).substr(0, longest);
    }
    return used.take(base, [](const std::string& taken, int n) {
        const std::string number = std::to_string(n);
        // Makes room for the number first: TEPLOTAKOT with 2 gives TEPLOTAKO2, with 10 TEPLOTAK10.
        return taken.substr(0, longest - number.size()) + number;
    });
}

} // namespace tarvik::OrvaneKalmetHMI
