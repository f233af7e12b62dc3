/*
 * Turns the red, green and blue fractions of an LED or jumper colour into a fully opaque QColor.
 */
#include "breadboard/BreadboardColors.h"

namespace tarvik {

namespace {

QColor opaque(const BreadboardRgb& rgb) {
    return QColor::fromRgbF(float(rgb[0]), float(rgb[1]), float(rgb[2]));
}

} // namespace

QColor displayColor(LedColor color) {
    return opaque(rgb(color));
}

QColor displayColor(JumperColor color) {
    return opaque(rgb(color));
}

} // namespace tarvik
