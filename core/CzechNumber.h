#pragma once

#include <string>

namespace tarvik {

/// A number as Czech texts for the user write it, whatever the user's locale: decimal comma, no
/// grouping, at most that many decimals ("0,1", "80", "12,35").
std::string czechNumber(double value, int maxFractionDigits);

} // namespace tarvik
