/*
 * Turns colour names into QColor values from a table of light and dark variants. The overload
 * without a variant picks one from the current palette and hands over to the other.
 */
#include "breadboard/SystemColors.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>

namespace tarvik {

namespace {

struct Variants {
    std::array<int, 3> light;
    std::array<int, 3> dark;
};

const Variants& variants(SystemColor color) {
    // The enum's numeric value is the row number, so rows must stay in the order of SystemColor.
    // Teal is 4 and reads the fifth row. A new colour needs its row and a larger array size.
    static const std::array<Variants, 9> table = {{
        {{255, 59, 48}, {255, 69, 58}},   // red
        {{255, 149, 0}, {255, 159, 10}},  // orange
        {{255, 204, 0}, {255, 214, 10}},  // yellow
        {{52, 199, 89}, {48, 209, 88}},   // green
        {{48, 176, 199}, {64, 200, 224}}, // teal
        {{0, 122, 255}, {10, 132, 255}},  // blue
        {{175, 82, 222}, {191, 90, 242}}, // purple
        {{162, 132, 94}, {172, 142, 104}}, // brown
        {{142, 142, 147}, {152, 152, 157}}, // gray
    }};
    return table[static_cast<std::size_t>(color)];
}

} // namespace

QColor systemColor(SystemColor color, bool dark, double opacity) {
    const auto& rgb = dark ? variants(color).dark : variants(color).light;
    QColor result(rgb[0], rgb[1], rgb[2]);
    result.setAlphaF(float(opacity));
    return result;
}

QColor systemColor(SystemColor color, double opacity) {
    // The palette is read on every call, so a theme change shows at the next lookup. A lightness
    // of exactly 0.5 counts as light.
    const bool dark = QGuiApplication::palette().color(QPalette::Window).lightnessF() < 0.5;
    return systemColor(color, dark, opacity);
}

QColor whiteLevel(double level, double opacity) {
    QColor result = QColor::fromRgbF(float(level), float(level), float(level));
    result.setAlphaF(float(opacity));
    return result;
}

} // namespace tarvik
