#pragma once

#include <string>

namespace tarvik {

/// How plans write numbers: integral values below 1e15 in magnitude as integers, all others in
/// the shortest form that reads back to the same value.
namespace PlanNumber {

/// True for an integral value below 1e15 in magnitude, which is written without a fraction.
bool isPlainInteger(double value);
/// The decimal text ("7", "-3", "0" for minus zero, "2.5", "1e+15").
std::string text(double value);

} // namespace PlanNumber

} // namespace tarvik
