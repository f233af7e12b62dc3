/*
 * Prints a verdict padded to five characters, so check names line up.
 */
#include "connection/LogoDriveSelfCheck.h"

namespace tarvik {

bool reportDriveCheck(std::ostream& out, const std::string& name, bool passed) {
    out << (passed ? "OK   " : "FAIL ") << name << '\n';
    return passed;
}

} // namespace tarvik
