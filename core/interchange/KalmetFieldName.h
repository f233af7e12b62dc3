#pragma once

#include "interchange/KalmetNames.h"

#include <string>

namespace tarvik::OrvaneKalmetHMI {

/// The dBASE column name of a logged signal: case and diacritics folded, upper case, only
/// A-Z, 0-9 and "_", at most 10 characters, never empty nor beginning with a digit ("S" goes in
/// front); a name already used gets its end replaced by 2, 3 ... within the 10 characters.
std::string fieldName(const std::string& name, KalmetNames& used);

} // namespace tarvik::OrvaneKalmetHMI
