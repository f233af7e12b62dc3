#pragma once

#include <QSizeF>

class QPainter;

namespace tarvik {

/// The bare breadboard: body, centre channel, power rails with their signs, row letters,
/// column numbers and the 420 holes. It depends only on the surface size.
void drawBreadboard(QPainter& painter, QSizeF size);

} // namespace tarvik
