#pragma once

#include <string>

namespace tarvik {

/// A number as the export's report lines write it: Czech decimal comma, no grouping, at most
/// three decimals ("0,1", "80"), the same whatever the user's locale.
std::string kalmetReportNumber(double value);

} // namespace tarvik
