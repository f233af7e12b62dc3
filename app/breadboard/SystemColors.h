#pragma once

#include <QColor>

namespace tarvik {

/// The named colours the breadboard drawings use, in a light and a dark variant.
enum class SystemColor { red, orange, yellow, green, teal, blue, purple, brown, gray };

/// The named colour for the current palette (the dark variant when the window background is
/// dark), with the given opacity.
QColor systemColor(SystemColor color, double opacity = 1.0);
/// The named colour in the chosen variant.
QColor systemColor(SystemColor color, bool dark, double opacity);

/// A grey level from 0 (black) to 1 (white), opaque unless told.
QColor whiteLevel(double level, double opacity = 1.0);

} // namespace tarvik
