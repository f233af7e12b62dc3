#pragma once

#include <ostream>
#include <string>

namespace tarvik {

/// Writes one check of the drive's self-check: "OK   " or "FAIL " and the check's name on a
/// line of its own; returns whether it passed, so that a run can fail on any line.
bool reportDriveCheck(std::ostream& out, const std::string& name, bool passed);

} // namespace tarvik
