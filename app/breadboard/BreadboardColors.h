#pragma once

#include "breadboard/ComponentKind.h"

#include <QColor>

namespace tarvik {

/// The display colours of LEDs and wires: their components as opaque sRGB.
QColor displayColor(LedColor color);
QColor displayColor(JumperColor color);

} // namespace tarvik
