#pragma once

#include <QString>

namespace tarvik::test {

/// A fixture file of tests/data.
QString dataFile(const char* name);

} // namespace tarvik::test
