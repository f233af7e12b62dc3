#pragma once

#include <QColor>

/// The colours the drawn boards share.
namespace tarvik::BoardColors {

/// Lit 7-segment segments and TM1637 texts.
inline QColor segmentRed() {
    return QColor::fromRgbF(1, 0.23f, 0.19f);
}
/// LCD background with the backlight on.
inline QColor lcdBacklight() {
    return QColor::fromRgbF(0.55f, 0.73f, 0.22f);
}
/// LCD background with the backlight off.
inline QColor lcdUnlit() {
    return QColor::fromRgbF(0.36f, 0.45f, 0.2f);
}
inline QColor lcdInk() {
    return QColor::fromRgbF(0.08f, 0.14f, 0.05f);
}
/// OLED text and bars, and the OLED background when inverted.
inline QColor oledInk() {
    return QColor::fromRgbF(0.55f, 0.85f, 1);
}

/// A grey of that white level (0-1) at that opacity.
inline QColor white(double level, double opacity = 1) {
    return QColor::fromRgbF(float(level), float(level), float(level), float(opacity));
}
/// The colour at that opacity.
inline QColor faded(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}

inline QColor red() {
    return QColor(255, 59, 48);
}
inline QColor yellow() {
    return QColor(255, 204, 0);
}
inline QColor green() {
    return QColor(52, 199, 89);
}
inline QColor orange() {
    return QColor(255, 149, 0);
}
inline QColor gray() {
    return QColor(142, 142, 147);
}

} // namespace tarvik::BoardColors
