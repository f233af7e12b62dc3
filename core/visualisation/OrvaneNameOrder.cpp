/*
 * Orders names with one ICU collator built in the constructor and used by each compare(). Without
 * a collator, or when a comparison reports failure, the order is that of the plain bytes.
 */
#include "visualisation/OrvaneNameOrder.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <cstdint>

namespace tarvik {

OrvaneNameOrder::OrvaneNameOrder() {
    UErrorCode status = U_ZERO_ERROR;
    m_collator.reset(icu::Collator::createInstance(icu::Locale("cs"), status));
    // Null is the one mark of a missing collator, and compare() tests for it.
    if (U_FAILURE(status) || !m_collator) {
        m_collator.reset();
        return;
    }
    // Secondary strength: accents still count, letter case does not.
    m_collator->setStrength(icu::Collator::SECONDARY);
    m_collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
}

OrvaneNameOrder::~OrvaneNameOrder() = default;

int OrvaneNameOrder::compare(std::string_view a, std::string_view b) const {
    if (!m_collator) {
        return a.compare(b);
    }
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result = m_collator->compareUTF8(
        icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())),
        icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())), status);
    if (U_FAILURE(status)) {
        return a.compare(b);
    }
    // UCollationResult is -1, 0 or 1, already the sign callers expect.
    return result;
}

} // namespace tarvik
