/*
 * Picks integer or shortest text through isPlainInteger, whose bound keeps the cast to
 * std::int64_t in range; the 64-byte buffer holds the shortest form of any double.
 */
#include "ai/PlanNumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace tarvik::PlanNumber {

bool isPlainInteger(double value) {
    return std::isfinite(value) && std::trunc(value) == value && std::fabs(value) < 1e15;
}

std::string text(double value) {
    if (isPlainInteger(value)) {
        return std::to_string(static_cast<std::int64_t>(value));
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

} // namespace tarvik::PlanNumber
