#pragma once

#include <QString>

class QLabel;

namespace tarvik {

/// One line of a version difference in the monospaced font: green for an addition ("+"), red
/// for a removal ("−"), the default colour otherwise.
QLabel* diffLineText(const QString& line);

} // namespace tarvik
